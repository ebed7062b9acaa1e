#pragma once

#include "catalogue/KonfiguratorCommon.h"
#include "catalogue/core/CatalogueStore.h"
#include "money/Decimal.h"
#include "shell/core/Formats.h"
#include "widgets/OnDemandItem.h"

#include <QIcon>
#include <QString>

class frmKonfiguratorEx;

/// A product row of the list. It keeps the row as read and makes its texts when the
/// view asks for them (only the rows on screen), so a fill of thousands of products
/// costs little more than reading them. A value set on the row later wins.
class ProductItem : public OnDemandItem
{
public:
    ProductItem(CatalogueStore::ProductRow&& row, const QIcon& icon)
        : m_row(std::move(row)), m_icon(icon)
    {}

    qint64 id() const { return m_row.id; }
    const CatalogueStore::ProductRow& row() const { return m_row; }

protected:
    QVariant made(int column, int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (column) {
            case 0:
                return m_row.proizvodjac;
            case 1:
                return m_row.naziv;
            case 2:
                return m_row.opis;
            case 3:
                return Formats::money(m_row.cena1);
            case 4:
                return Formats::single(Money::asSingle(m_row.stanje).value_or(0.0f));
            default:
                return {};
            }
        case Qt::DecorationRole:
            return column == 0 ? QVariant(m_icon) : QVariant();
        case Qt::TextAlignmentRole:
            return column == 3 || column == 4 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                              : QVariant();
        case KonfiguratorCommon::KeyRole:
            return column == 0 ? QVariant(QLatin1Char('K') + QString::number(m_row.id))
                               : QVariant();
        case KonfiguratorCommon::TagRole:
            return column == 0 ? QVariant(m_row.napomena + QLatin1Char('|') + m_row.jm)
                               : QVariant();
        default:
            return {};
        }
    }

private:
    CatalogueStore::ProductRow m_row;
    QIcon m_icon;
};

/// The fill of the catalogue's three panes (groups, manufacturers, the products of the
/// selected group and manufacturer) from the database, their sort tags and sorting.
/// The window owns one and forwards its reloads to it.
class CataloguePanes
{
public:
    explicit CataloguePanes(frmKonfiguratorEx& window) : w(window) {}

    /// Reloads pane 0 (groups), 1 (manufacturers) or 2 (products) and selects
    /// ItemToBeSelected (a name prefix, or a product key "K" & ID).
    void DataUpdate(int DataIndex, const QString& ItemToBeSelected = {}, bool Unsort = false);
    void GetSortTagData(const QString& Tag, bool& Sorted, QString& SortField, QString& SortedHow);
    /// The sort tag a pane takes from the settings: stored when it reads, else fallback
    /// (not sorted), after the message GetSortTagData gives for it, once.
    QString TakeSortTag(const QString& stored, const QString& fallback);
    void SetSortTagData(QString& Tag, bool Sorted, const QString& SortField,
                        const QString& SortedHow);
    /// Sorts the focused list: 1 ascending, 2 descending, 3 unsorted, 0 again as it is.
    void SortList(int action, bool force);
    /// Splits a product row's tag (note, "|", unit) at its last "|", so that a note
    /// holding "|" comes back whole; a tag without one gives two empty texts.
    static void SplitItemTag(const QString& tag, QString& note, QString& unit);
    bool ListItemExists(const QString& key) const;

private:
    frmKonfiguratorEx& w;
};
