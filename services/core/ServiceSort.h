#pragma once

#include <QString>
#include <QStringList>

/// The sort state of the services list and the services binding's record source.
/// The list is sorted by the database: the record source is the base query of the
/// selected computer followed, while sorted, by " ORDER BY <column key> <ASC|DESC>".
/// Only the seven column keys and the two orders ever reach that text.
namespace ServiceSort {

/// The column keys, in column order: the Services fields the columns show.
const QStringList& columnKeys();
bool isColumnKey(const QString& key);

struct State
{
    bool sorted = false;
    QString field = QStringLiteral("ServiceStarted");
    QString order = QStringLiteral("ASC"); ///< "ASC" or "DESC"

    bool ascending() const { return order == QLatin1String("ASC"); }
    bool operator==(const State&) const = default;
};

/// A sort state from stored texts: a field that is not a column key gives the
/// unsorted default state; an order other than "DESC" (any letter case) is "ASC".
State guarded(bool sorted, const QString& field, const QString& order);

/// The state after a click on the header with key: another column sorts ascending,
/// the sorted column turns its order over. The result is always sorted. A key that is
/// not a column key leaves the state as it is.
State afterHeaderClick(const State& state, const QString& key);

/// " ORDER BY <field> <order>" while sorted, "" otherwise (guarded again).
QString orderBy(const State& state);

/// "SELECT * FROM QDServices<suffix> WHERE MachineID=<id>".
QString baseQuery(const QString& querySuffix, qint64 machineId);

/// The record source text: base followed by the order.
QString recordSource(const QString& base, const State& state);

/// The text before the first "ORDER BY" (capitals, as the program writes it), with
/// trailing blanks removed.
QString withoutOrderBy(const QString& recordSource);

} // namespace ServiceSort
