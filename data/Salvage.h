#pragma once

#include <QList>
#include <QString>

class Database;

/// Rows of one table that a salvage could not carry over.
struct SalvageLoss
{
    QString table;
    /// How many rows were lost; -1 when the table could not be read at all, so the
    /// number is unknown.
    qint64 rows = 0;
};

/// Copies every row of source that can still be read, table by table, into a new
/// database file at target (which must not exist) made with the program's schema and
/// keyed with password. Tables, columns and saved queries of source that the schema
/// lacks are carried over too, as are the key counters. A row whose page is damaged
/// is skipped and counted; the rows on either side of it are still copied. The copy
/// is checked before it is kept. Returns the tables that lost rows (empty: nothing
/// lost). Reads source through its own connection, so the caller may hold a lock on
/// it. Throws DbException; the target is then removed.
QList<SalvageLoss> salvageDatabase(Database& source, const QString& target,
                                   const QString& password);
