#pragma once

#include <QList>
#include <QString>

#include <optional>

class Database;

/// Rows of one table that a salvage could not carry over.
struct SalvageLoss
{
    QString table;
    /// How many rows were lost; -1 when the table could not be read at all, so the
    /// number is unknown.
    qint64 rows = 0;
};

/// Copies every row of source that can still be read, table by table, into target, a
/// new database of the program's schema (fillNewDatabase). Tables, columns and saved
/// queries of source that the schema lacks are carried over too, as are the key
/// counters. A row whose page is damaged is skipped and counted; the rows on either
/// side of it are still copied. The copy is checked once it is written. Returns the
/// tables that lost rows (empty: nothing lost). Reads and writes through the callers'
/// connections, so each keeps the locks it holds and the file it opened. Throws
/// DbException; what target holds is then the caller's to drop.
QList<SalvageLoss> salvageDatabase(Database& source, Database& target);

/// The two document counters of table DocNumber (the last pro-forma invoice and the
/// last invoice); a counter that could not be read is empty.
struct DocumentCounters
{
    std::optional<qint64> proForma;
    std::optional<qint64> invoice;
    /// Each counter raised to other's where other's is higher.
    void raiseTo(const DocumentCounters& other);
};

/// The highest value of each counter that can be read from db (empty where the table,
/// its rows or the value cannot be read). Never throws.
DocumentCounters readDocumentCounters(Database& db);
/// The same for the keyed file at path, through a connection of its own that leaves
/// no trace (no presence lock); nothing when the file does not open.
DocumentCounters readDocumentCounters(const QString& path, const QString& password);
/// Makes counters the only row of DocNumber in the keyed file at path (creating the
/// table when it is missing). A counter that is empty is written as NULL: not set, so
/// no document of that kind is numbered until someone sets the number. Throws
/// DbException and then changes nothing.
void writeDocumentCounters(const QString& path, const QString& password,
                           const DocumentCounters& counters);
/// The same through db's own connection (which keeps whatever lock it holds), outside
/// any transaction of it.
void writeDocumentCounters(Database& db, const DocumentCounters& counters);
