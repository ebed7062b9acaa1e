#include "services/core/ServiceSort.h"

namespace ServiceSort {

const QStringList& columnKeys()
{
    static const QStringList keys{QStringLiteral("ServiceStarted"),
                                  QStringLiteral("ServiceToBeFinished"),
                                  QStringLiteral("ServiceFinished"),
                                  QStringLiteral("Price"),
                                  QStringLiteral("Discount"),
                                  QStringLiteral("GST"),
                                  QStringLiteral("Paid")};
    return keys;
}

bool isColumnKey(const QString& key)
{
    return columnKeys().contains(key);
}

State guarded(bool sorted, const QString& field, const QString& order)
{
    if (!isColumnKey(field))
        return {};
    State s;
    s.sorted = sorted;
    s.field = field;
    s.order = order.trimmed().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
                  ? QStringLiteral("DESC")
                  : QStringLiteral("ASC");
    return s;
}

State afterHeaderClick(const State& state, const QString& key)
{
    if (!isColumnKey(key))
        return state;
    State s = guarded(state.sorted, state.field, state.order);
    if (key != s.field) {
        s.field = key;
        s.order = QStringLiteral("ASC");
    } else {
        s.order = s.ascending() ? QStringLiteral("DESC") : QStringLiteral("ASC");
    }
    s.sorted = true;
    return s;
}

QString orderBy(const State& state)
{
    const State s = guarded(state.sorted, state.field, state.order);
    if (!s.sorted)
        return {};
    return QStringLiteral(" ORDER BY ") + s.field + QLatin1Char(' ') + s.order;
}

QString baseQuery(const QString& querySuffix, qint64 machineId)
{
    QString suffix;
    for (QChar c : querySuffix)
        if (c.isDigit())
            suffix += c;
    return QStringLiteral("SELECT * FROM QDServices") + suffix +
           QStringLiteral(" WHERE MachineID=") + QString::number(machineId);
}

QString recordSource(const QString& base, const State& state)
{
    return withoutOrderBy(base) + orderBy(state);
}

QString withoutOrderBy(const QString& recordSource)
{
    QString s = recordSource;
    const qsizetype at = s.indexOf(QLatin1String("ORDER BY"));
    if (at >= 0)
        s.truncate(at);
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace ServiceSort
