#pragma once

#include <QTreeWidgetItem>

/// A list row that keeps what the fill read and makes its texts, icon, alignment and
/// own data only when the view (or a reader) asks for them, so that a fill of many rows
/// costs little more than reading them: the view asks only for the rows on screen.
/// A value set on the row later (setText, setIcon, setData) wins over the made one.
class OnDemandItem : public QTreeWidgetItem
{
public:
    QVariant data(int column, int role) const final
    {
        QVariant set = QTreeWidgetItem::data(column, role);
        if (set.isValid())
            return set;
        return made(column, role);
    }

protected:
    /// The value of the row as read, for a column and role nothing was set on.
    virtual QVariant made(int column, int role) const = 0;
};
