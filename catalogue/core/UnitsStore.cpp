/*
 * Keeps the unit list: one database and one recordset that the changes work through. open must
 * come first and read must come before add, rename or remove, or these raise error 3420. Each
 * change runs inside guarded, which cancels a pending edit and then rethrows. Name checks query
 * the whole table rather than the read list.
 */
#include "catalogue/core/UnitsStore.h"

#include <QFileInfo>

namespace {

/// The store was never opened or its list never read. Raised through the engine's
/// error list, as the data layer's own failures are, so GetDAOErrors reports it.
[[noreturn]] void notRead()
{
    // Because the function is noreturn, callers never continue after this call.
    DbEngine::raise(
        DbException(DbErrorKind::Other, 3420, QStringLiteral("Object invalid or no longer set.")));
}

} // namespace

void UnitsStore::open(const QString& path, const QString& password)
{
    // Paths compare in absolute form, so a relative and an absolute path to the same file count as
    // one; the password is not compared.
    if (m_db.isOpen() &&
        QFileInfo(m_db.path()).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return;
    // The recordset is closed before the database it reads from.
    m_rs.close();
    m_rs = {};
    m_db.close();
    m_db = Database::open(path, password);
}

void UnitsStore::close()
{
    m_rs.close();
    m_rs = {};
    m_db.close();
}

QList<Unit> UnitsStore::read(UnitsOrder order)
{
    // UnitsOrder::Table adds no ORDER BY.
    QString sql = QStringLiteral("SELECT * FROM JM");
    if (order == UnitsOrder::Ascending)
        sql += QStringLiteral(" ORDER BY Naziv COLLATE UNOCASE ASC");
    else if (order == UnitsOrder::Descending)
        sql += QStringLiteral(" ORDER BY Naziv COLLATE UNOCASE DESC");
    // The old recordset is dropped first: if the database is not open, none stays open, and later
    // changes fail in requireRead.
    m_rs.close();
    m_rs = {};
    if (!m_db.isOpen())
        notRead();
    m_rs = m_db.openRecordset(sql, RecordsetType::Dynaset);
    DbEngine::idle();
    QList<Unit> units;
    // An empty table returns no units and leaves the recordset open, so changes still work.
    if (m_rs.bof() && m_rs.eof())
        return units;
    for (m_rs.moveFirst(); !m_rs.eof(); m_rs.moveNext())
        units << Unit{m_rs.field(QStringLiteral("AID")),
                      m_rs.field(QStringLiteral("Naziv")).toString()};
    // The cursor goes back to the first row once the list is read.
    m_rs.moveFirst();
    return units;
}

void UnitsStore::requireRead() const
{
    // The list was never read from the database (its opening failed).
    if (!m_rs.isOpen())
        notRead();
}

template <typename F> auto UnitsStore::guarded(F&& change) -> decltype(change())
{
    try {
        // A failure while cancelling is swallowed, so the caller always gets the original
        // exception.
        return change();
    } catch (...) {
        // The pending change is dropped so that the recordset stays usable.
        try {
            if (m_rs.isOpen() && m_rs.editMode() != EditMode::None)
                m_rs.cancelUpdate();
        } catch (...) {
        }
        throw;
    }
}

bool UnitsStore::nameExists(const QString& name)
{
    // The name is trimmed and compared with COLLATE UNOCASE; any matching row makes it exist.
    return !m_db.scalar(
                    QStringLiteral("SELECT AID FROM JM WHERE Naziv = ? COLLATE UNOCASE LIMIT 1"),
                    {name.trimmed()})
                .isNull();
}

UnitsStore::Result UnitsStore::add(const QString& name, QVariant* id)
{
    const QString n = name.trimmed();
    // A blank name returns Done without touching the database.
    if (n.isEmpty())
        return Result::Done;
    return guarded([&] {
        requireRead();
        if (nameExists(n))
            return Result::Exists;
        m_rs.addNew();
        m_rs.setField(QStringLiteral("Naziv"), n);
        m_rs.update();
        // The cursor moves to the new row so that its AID is read.
        m_rs.setBookmark(m_rs.lastModified());
        DbEngine::idle();
        if (id)
            *id = m_rs.field(QStringLiteral("AID"));
        return Result::Done;
    });
}

UnitsStore::Result UnitsStore::rename(const QVariant& id, const QString& name)
{
    const QString n = name.trimmed();
    return guarded([&] {
        requireRead();
        // Looked up again: another workstation may have removed it.
        if (!m_rs.findFirst(QStringLiteral("AID"), id))
            return Result::Missing;
        // The position is saved and restored around the name check; renaming a unit to its own
        // name gives Exists.
        const Bookmark unit = m_rs.bookmark();
        if (nameExists(n))
            return Result::Exists;
        m_rs.setBookmark(unit);
        m_rs.edit();
        m_rs.setField(QStringLiteral("Naziv"), n);
        m_rs.update();
        m_rs.setBookmark(m_rs.lastModified());
        DbEngine::idle();
        return Result::Done;
    });
}

UnitsStore::Result UnitsStore::remove(const QVariant& id)
{
    return guarded([&] {
        requireRead();
        if (!m_rs.findFirst(QStringLiteral("AID"), id))
            return Result::Missing;
        // The row is deleted from the recordset, where it was found by AID.
        m_rs.deleteCurrent();
        DbEngine::idle();
        return Result::Done;
    });
}

void UnitsStore::removeAll()
{
    if (!m_db.isOpen())
        notRead();
    // The table is emptied by a single DELETE inside a transaction; the recordset is not re-read
    // here.
    Transaction trans(m_db);
    m_db.execute(QStringLiteral("DELETE FROM JM"));
    trans.commit();
    DbEngine::idle();
}
