#pragma once

#include "records/core/RecordSources.h"

#include <QString>
#include <QStringList>

/// The sort state of the services list and the services binding's record source.
/// The list is sorted by the database: the record source is the base query of the
/// selected computer followed, while sorted, by " ORDER BY <column key> <ASC|DESC>".
/// Only the seven column keys and the two orders ever reach that text (the rules of
/// Records::SortStateFromSettings, which reads the stored state).
namespace ServiceSort {

using State = Records::ServicesSort;

/// The column keys, in column order: the Services fields the columns show.
const QStringList& columnKeys();
bool isColumnKey(const QString& key);
bool ascending(const State& state);

/// The state with a field that is not a column key or an order other than "ASC" and
/// "DESC" replaced by the default.
State guarded(const State& state);

/// The state after a click on the header with key: another column sorts ascending,
/// the sorted column turns its order over. The result is always sorted. A key that is
/// not a column key leaves the state as it is.
State afterHeaderClick(const State& state, const QString& key);

/// " ORDER BY <field> <order>" while sorted, "" otherwise (guarded again).
QString orderBy(const State& state);

/// "SELECT * FROM QDServices<suffix> WHERE MachineID=<id>".
QString baseQuery(int querySuffix, qint64 machineId);

/// The record source text: base (cut at any ORDER BY) followed by the order.
QString recordSource(const QString& base, const State& state);

/// The text before the first "ORDER BY" (capitals, as the program writes it), with
/// trailing blanks removed.
QString withoutOrderBy(const QString& recordSource);

} // namespace ServiceSort
