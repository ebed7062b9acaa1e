/*
 * Keeps the items of a failed requisition return and turns them into the lines of its text file.
 */
#include "requisition/core/FailedList.h"

#include "resources/StringTable.h"
#include "shell/core/Formats.h"

namespace FailedList {

QString Item::mark() const
{
    return itemType == 1 ? QStringLiteral("dva") : QStringLiteral("jedan");
}

// Type 1 items go to the end and all others to the front, so adding A (type 0), B (type 1), C
// (type 0) leaves C, A, B.
void List::add(const Item& item)
{
    if (item.itemType == 1)
        m_items.append(item);
    else
        m_items.prepend(item);
}

QString priceHeading(bool dinars)
{
    return StringTable::text(dinars ? 53065 : 53066);
}

QStringList fileLines(const QList<Item>& items, const QString& heading)
{
    // Three heading texts and two blank lines, then four lines per item: manufacturer and group,
    // name and description, price times quantity, and a blank separator.
    QStringList lines{StringTable::text(53101), StringTable::text(53102), StringTable::text(53103),
                      QString(), QString()};
    for (const Item& i : items) {
        lines << i.manufacturer + QStringLiteral(" - ") + i.group +
                     StringTable::text(i.itemType == 1 ? 53105 : 53104);
        lines << i.name + QStringLiteral(" - ") + i.description;
        lines << heading + QStringLiteral(": ") + Formats::money(i.price) +
                     QStringLiteral("  x  ") + Formats::quantity(i.quantity) +
                     StringTable::text(53106);
        lines << QString();
    }
    return lines;
}

} // namespace FailedList
