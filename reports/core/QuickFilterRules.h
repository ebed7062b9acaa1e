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

/// The keys a filter matched, and how many runs of equal consecutive values each kind
/// had (with the fixed row order, the number of different records).
struct FilterKeys
{
    QList<qint64> customers, computers, services;
    int customerCount = 0, computerCount = 0, serviceCount = 0;
    bool empty() const { return services.isEmpty(); }
};

/// Runs filter index on db. Throws DbException on failure.
FilterKeys runFilter(Database& db, int index, int dueDays, const QDate& today);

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
/// "SELECT * FROM Customers WHERE CustID IN (7,9);" and so on (keys in ascending order).
QString filteredSql(Kind kind, const QList<qint64>& keys);

/// "Filtering the database suceeded. Returned:" with the three counts.
QString statisticsText(const FilterKeys& keys);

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
