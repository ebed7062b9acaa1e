#pragma once

// The failed-requisition list: the rows a return of all requisitions could not
// return, in the order the list shows them, and the lines of its text file.

#include <QList>
#include <QString>
#include <QStringList>

namespace FailedList {

struct Item
{
    QString key;
    QString manufacturer, group, name, description;
    float price = 0;
    float quantity = 0;
    int itemType = 0; ///< 1 the product was missing; anything else the requisition row
    /// "jedan" (requisition row missing) or "dva" (product missing).
    QString mark() const;
};

/// The rows in the list's order: a row whose requisition row was missing goes to the
/// top, one whose product was missing to the bottom.
class List
{
public:
    void add(const Item& item);
    const QList<Item>& items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QList<Item> m_items;
};

/// The price column's heading: "Cena [DIN]" or "Cena [EUR]".
QString priceHeading(bool dinars);
/// The lines of the file, without line ends.
QStringList fileLines(const QList<Item>& items, const QString& priceHeading);

} // namespace FailedList
