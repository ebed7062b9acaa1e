/*
 * Keeps the services list's sort state and turns it into the ORDER BY tail of that list's record
 * source. Each function that reads the state passes it through guarded first, so only column keys
 * and ASC or DESC reach the text. recordSource cuts any earlier tail with withoutOrderBy before it
 * appends the current one.
 */
#include "services/core/ServiceSort.h"

#include "shell/core/SettingsStore.h"

namespace ServiceSort {

const QStringList& columnKeys()
{
    return Records::servicesColumnKeys();
}

bool isColumnKey(const QString& key)
{
    return Records::isServicesColumnKey(key);
}

bool ascending(const State& state)
{
    return state.order == QLatin1String("ASC");
}

State guarded(const State& state)
{
    return Records::SortStateFromSettings(SettingsStore::boolText(state.sorted), state.field,
                                          state.order);
}

State afterHeaderClick(const State& state, const QString& key)
{
    if (!isColumnKey(key))
        return state;
    // The click is compared with the guarded field, so a stored field that is not a column key has
    // already been replaced by the default.
    State s = guarded(state);
    if (key != s.field) {
        s.field = key;
        s.order = QStringLiteral("ASC");
    } else {
        // The same column flips its order: ASC becomes DESC, and DESC or anything guarded to
        // something else becomes ASC.
        s.order = ascending(s) ? QStringLiteral("DESC") : QStringLiteral("ASC");
    }
    s.sorted = true;
    return s;
}

QString orderBy(const State& state)
{
    const State s = guarded(state);
    if (!s.sorted)
        return {};
    return QStringLiteral(" ORDER BY ") + s.field + QLatin1Char(' ') + s.order;
}

QString baseQuery(int querySuffix, qint64 machineId)
{
    // An empty State gives the query with no sort tail.
    return Records::servicesRecordSource(querySuffix, int(machineId), State{});
}

QString recordSource(const QString& base, const State& state)
{
    return withoutOrderBy(base) + orderBy(state);
}

QString withoutOrderBy(const QString& recordSource)
{
    QString s = recordSource;
    // Example: "SELECT * FROM T WHERE MachineID=3 ORDER BY Price DESC" is cut to "SELECT * FROM T
    // WHERE MachineID=3"; text without ORDER BY only loses trailing blanks.
    const qsizetype at = s.indexOf(QLatin1String("ORDER BY"));
    if (at >= 0)
        s.truncate(at);
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace ServiceSort
