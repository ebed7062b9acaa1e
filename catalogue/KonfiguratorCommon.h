#pragma once

#include "catalogue/core/SortTag.h"
#include "data/Database.h"
#include "shell/core/modMain.h"
#include "widgets/PopupMenu.h"

#include <QString>

#include <exception>

/// What the catalogue window and the components it hosts share: the data roles of the
/// rows, the string table and the window's error texts.
namespace KonfiguratorCommon {

inline const QString CrLf = QStringLiteral("\r\n");
inline const QString FormText = QStringLiteral(" of Form frmKonfiguratorEx");
constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
/// The window's settings section.
inline const QString Section = QStringLiteral("frmKonfiguratorEx");
inline const QString Asc = QStringLiteral("ASC");
inline const QString Desc = QStringLiteral("DESC");
constexpr int ColumnCount = 5;

inline QStringList columnKeys()
{
    return SortTag::productFields();
}

inline QString S(int id)
{
    return LoadResStringEx(id);
}

inline int errorNumber(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbException*>(&e))
        return db->number();
    if (const auto* pm = dynamic_cast<const PopupMenuError*>(&e))
        return pm->number();
    return 0;
}

inline QString errorDescription(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbException*>(&e))
        return db->description();
    return QString::fromUtf8(e.what());
}

/// "[number] description"
inline QString errorText(const std::exception& e)
{
    return QStringLiteral("[%1] %2").arg(errorNumber(e)).arg(errorDescription(e));
}

/// The catalogue's error form: "[n] d ; Code line no.: L", a line break and the
/// procedure that failed.
inline QString procedureError(const std::exception& e, int line, const QString& procedure)
{
    return errorText(e) + QStringLiteral(" ; Code line no.: %1").arg(line) + CrLf +
           QStringLiteral("Occured in procedure ") + procedure + FormText;
}

/// The product of a row key ("K" and the decimal ID, exactly), or -1.
inline qint64 productKeyId(const QString& key)
{
    if (key.size() < 2 || key.at(0) != QLatin1Char('K'))
        return -1;
    bool ok = false;
    const qint64 id = QStringView(key).mid(1).toLongLong(&ok);
    if (!ok || QLatin1Char('K') + QString::number(id) != key)
        return -1;
    return id;
}

} // namespace KonfiguratorCommon
