#include "data/DbError.h"

namespace {
QList<DbErrorEntry>& currentErrors()
{
    static QList<DbErrorEntry> errors;
    return errors;
}
} // namespace

DbException::DbException(DbErrorKind kind, QList<DbErrorEntry> entries)
    : m_kind(kind), m_entries(std::move(entries))
{
    if (m_entries.isEmpty())
        m_entries.append({0, QStringLiteral("Unknown database error.")});
    QStringList lines;
    for (const DbErrorEntry& e : std::as_const(m_entries))
        lines << QStringLiteral("[%1] %2").arg(e.number).arg(e.description);
    m_what = lines.join(QStringLiteral("\r\n")).toUtf8();
    // The engine's error collection always describes the latest failure.
    DbEngine::setErrors(m_entries);
}

DbException::DbException(DbErrorKind kind, int number, const QString& description)
    : DbException(kind, QList<DbErrorEntry>{{number, description}})
{}

int DbException::number() const
{
    return m_entries.first().number;
}

QString DbException::description() const
{
    return m_entries.first().description;
}

const char* DbException::what() const noexcept
{
    return m_what.constData();
}

namespace DbEngine {

const QList<DbErrorEntry>& errors()
{
    return currentErrors();
}

void setErrors(const QList<DbErrorEntry>& entries)
{
    currentErrors() = entries;
}

void clearErrors()
{
    currentErrors().clear();
}

void idle()
{
    // Every statement is reset or finalised before its call returns and no read
    // transaction stays open, so the next read already sees other workstations'
    // committed changes.
}

} // namespace DbEngine
