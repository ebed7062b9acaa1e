#pragma once

// The quick filters over services and the saved queries they rewrite. GUI-free: the
// main window's filter component (reports/QuickFilters) drives these.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

namespace QuickFilterRules {

/// The five filters, by index: FNP, NFNP, NFP, NFNPDD, NFPDD.
constexpr int FilterCount = 5;

/// The key of the toolbar's drop-down entry of filter index ("" outside 0 to 4).
QString filterKey(int index);
/// The text of the status bar's "Filter" panel ("" outside 0 to 4).
QString filterCaption(int index);

/// The statement of filter index: one row (CustID, MachineID, ID) per matching service,
/// in customer, computer and service key order. Its "?" marks take filterParams().
QString filterStatement(int index);
/// The values of the statement's marks: for the due-date filters the first day that is
/// no longer within dueDays calendar days of today.
QVariantList filterParams(int index, int dueDays, const QDate& today);

/// How many customers, computers and services a filter matched.
struct FilterCounts
{
    int customers = 0, computers = 0, services = 0;
    bool empty() const { return services == 0; }
};

/// The three saved queries of an instance, in the order customers, computers, services.
enum class Kind
{
    Customers,
    Computers,
    Services
};
constexpr Kind AllKinds[] = {Kind::Customers, Kind::Computers, Kind::Services};

/// "QDCustomers" + n, and so on.
QString queryName(Kind kind, int n);
/// "SELECT * FROM Customers", and so on.
QString wholeTableSql(Kind kind);

/// The connection's own tables that hold the keys a filter of instance n matched, one
/// for each kind. Each instance has two sets (0 and 1): a new filter fills one while
/// the saved queries still read the other.
struct KeyTables
{
    int n = 0;
    int set = 0;
    /// "QDCustomers" + n + "Keys" + set, and so on.
    QString name(Kind kind) const;
};

/// Fills the key tables with what filter index matches (what they held is dropped):
/// the matching services whose computer and customer exist, those computers and their
/// customers, all read from one state of the file (the caller's transaction, or else a
/// ReadTransaction of its own). Throws DbException; the tables may then be left half
/// filled.
FilterCounts fillKeyTables(Database& db, const KeyTables& tables, int index, int dueDays,
                           const QDate& today);
/// Drops the key tables that exist.
void dropKeyTables(Database& db, const KeyTables& tables);
/// "SELECT * FROM Customers WHERE CustID IN (SELECT CustID FROM temp.<key table>)" and
/// so on: a saved query's text while a filter is in force, as long whatever the number
/// of matches.
QString filteredSql(Kind kind, const KeyTables& tables);
/// Makes the instance's saved query of kind one of the connection's own (temporary)
/// queries, with the same text, when it is kept in the file: only those can read the
/// key tables.
void makeQueryTemporary(Database& db, Kind kind, int n);

/// "Filtering the database suceeded. Returned:" with the three counts.
QString statisticsText(const FilterCounts& counts);

/// The record sources of the three bindings. customerId/computerId -1: none selected.
QString customersSource(int n);
QString computersSource(int n, qint64 customerId);
/// No computer selected: no services (MachineID=-1), never every service.
QString servicesSource(int n, qint64 computerId, const QString& orderBy);
/// " ORDER BY field order" for a sorted list whose field is a column of Services and
/// whose order is ASC or DESC; "" otherwise.
QString servicesOrderBy(bool sorted, const QString& field, const QString& order);

/// The SQL of the instance's three saved queries as they stand.
QStringList savedQueries(Database& db, int n);
/// Puts the three saved queries' SQL back (in kind order); throws on failure.
void restoreQueries(Database& db, int n, const QStringList& sql);

} // namespace QuickFilterRules
