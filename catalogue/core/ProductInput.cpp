/*
 * Holds the product dialog's checks that need no window: how a stored unit picks a list entry,
 * when saving is allowed and the text of the length hint.
 */
#include "catalogue/core/ProductInput.h"

#include "shell/core/Formats.h"

namespace ProductInput {

int unitIndex(const QStringList& units, const QString& unit, bool newProduct)
{
    // With the prefix rule an empty unit matches the first entry, since every text begins with "".
    const bool prefixRule = unit.isEmpty() || (newProduct && unit == DefaultUnit);
    for (int i = 0; i < units.size(); ++i) {
        const bool match = prefixRule ? units.at(i).startsWith(unit, Qt::CaseInsensitive)
                                      : units.at(i).compare(unit, Qt::CaseInsensitive) == 0;
        if (match)
            return i;
    }
    return -1;
}

bool canSave(const QString& name, const QString& stockText, bool unitChosen)
{
    double stock = 0;
    // The parsed stock is thrown away; only the success of the parse counts.
    return !name.trimmed().isEmpty() && Formats::parseNumber(stockText.trimmed(), stock) &&
           unitChosen;
}

QString counterHint(int limit, int length, const QString& hint)
{
    // If length exceeds limit, the remaining count shown is negative.
    return QStringLiteral("Max. %1 karaktera - jos je %2 preostalo. %3")
        .arg(limit)
        .arg(limit - length)
        .arg(hint);
}

} // namespace ProductInput
