#pragma once

#include "data/Database.h"
#include "data/Recordset.h"

#include <QList>
#include <QString>
#include <QVariant>

/// One unit of measure of the pick list (table JM).
struct Unit
{
    QVariant id; ///< AID
    QString name;
    bool operator==(const Unit&) const = default;
};

enum class UnitsOrder
{
    Table,     ///< as stored
    Ascending, ///< by name, letter case ignored
    Descending
};

/// The units of measure as the units editor reads and changes them. Changes are
/// written at once; names compare without regard to letter case (Serbian letters
/// included) over the whole table, also the units another workstation added since the
/// list was read. Every failure throws DbException and leaves no change pending.
class UnitsStore
{
public:
    enum class Result
    {
        Done,
        Exists, ///< a unit of that name exists (in any letter case)
        Missing ///< the unit is gone (another workstation removed it)
    };

    /// Opens the file at path, unless it is the one already open.
    void open(const QString& path, const QString& password);
    void close();
    /// Reads the units in the order asked; the changes below need a read first.
    QList<Unit> read(UnitsOrder order);
    /// Adds a unit; id gets its number. An empty name (after trimming) adds nothing.
    Result add(const QString& name, QVariant* id = nullptr);
    /// Renames the unit; its own name counts as existing too.
    Result rename(const QVariant& id, const QString& name);
    Result remove(const QVariant& id);
    /// Removes every unit, all or nothing.
    void removeAll();
    bool nameExists(const QString& name);

private:
    void requireRead() const;
    /// Runs a change; a failure drops what it left pending.
    template <typename F> auto guarded(F&& change) -> decltype(change());

    Database m_db;
    Recordset m_rs;
};
