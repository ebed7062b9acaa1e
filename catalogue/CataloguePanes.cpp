/*
 * Fills the window's three panes from the database and keeps their sort order: the two name lists
 * (0 and 1) and the product tree (2). Each pane's sort is kept as a tag string in `w.m_tag`, read
 * and written through SortTag. A tag that cannot be read is reported, and the state SortTag hands
 * back is used anyway. DataUpdate reloads a pane, rebuilds `w.m_rowByKey` for products, and
 * selects a row again. SortList changes a name pane's tag and then calls DataUpdate. The refills
 * are bracketed by raising and lowering `w.m_programmatic`.
 */
#include "catalogue/CataloguePanes.h"

#include "catalogue/core/SortTag.h"
#include "catalogue/frmKonfiguratorEx.h"
#include "money/ShownPrice.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTreeWidget>

using namespace CatalogueStore;
using namespace KonfiguratorCommon;

namespace {

// Reports the failure's number and description, with the unreadable tag in the title.
void sortTagUnread(const QString& tag, const SortTag::Failure& why)
{
    Prompter::instance().message(
        S(52010) + CrLf + CrLf + QStringLiteral("[%1] %2").arg(why.number).arg(why.description) +
            CrLf + QStringLiteral("Linija koda: 1"),
        QStringLiteral("frmKonfigurator -> GetSortTagData(%1)").arg(tag), MsgIcon::Exclamation,
        MsgButtons::Ok, MsgResult::Ok);
}

} // namespace

void CataloguePanes::GetSortTagData(const QString& Tag, bool& Sorted, QString& SortField,
                                    QString& SortedHow)
{
    SortTag::State s;
    SortTag::Failure why;
    // The state is copied out even when parsing failed, after the report.
    if (!SortTag::parse(Tag, s, &why))
        sortTagUnread(Tag, why);
    Sorted = s.sorted;
    SortField = s.field;
    SortedHow = s.how;
}

QString CataloguePanes::TakeSortTag(const QString& stored, const QString& fallback)
{
    SortTag::Failure why;
    const QString tag = SortTag::accept(stored, fallback, &why);
    // A nonzero failure number is the only sign that `stored` was not read; the tag returned comes
    // from SortTag::accept either way.
    if (why.number != 0)
        sortTagUnread(stored, why);
    return tag;
}

void CataloguePanes::SetSortTagData(QString& Tag, bool Sorted, const QString& SortField,
                                    const QString& SortedHow)
{
    Tag = SortTag::build(Sorted, SortField, SortedHow);
}

void CataloguePanes::DataUpdate(int DataIndex, const QString& ItemToBeSelected, bool Unsort)
{
    // Any index outside 0–2 is ignored without a message.
    if (DataIndex < 0 || DataIndex > 2)
        return;
    int line = 0;
    try {
        // `line` names the step a failure report points at.
        line = 1;
        w.openDatabase();
        // The pane's stored sort.
        line = 3;
        bool sorted = false;
        QString field, how;
        GetSortTagData(w.m_tag[DataIndex], sorted, field, how);
        // The row selected now, selected again after the reload.
        line = 4;
        // For the name panes the selection is remembered by its text, for products by its key,
        // matching what ItemToBeSelected holds for each.
        QString before;
        if (DataIndex < 2)
            before = w.selectedText(DataIndex);
        else if (QTreeWidgetItem* item = w.selectedProduct())
            before = item->data(0, KeyRole).toString();
        // Unsorting also puts back the default sort by name.
        if (Unsort) {
            sorted = false;
            how = Asc;
            field = QStringLiteral("Naziv");
        }
        // With Unsort, this load uses sort by "Naziv" ascending and unsorted, but the pane's
        // stored tag is not rewritten here.
        const SortTag::State sort{sorted, field, how};
        // Read the rows, then fill the pane.
        line = 6;
        if (DataIndex < 2) {
            const auto rows = loadList(w.m_db, Pane(DataIndex), sort);
            DbEngine::idle();
            line = 7;
            // The list's own signals are blocked as well as flagged through `m_programmatic` while
            // it is cleared and refilled.
            const QSignalBlocker block(w.m_list[DataIndex]);
            ++w.m_programmatic;
            w.m_list[DataIndex]->clear();
            if (rows.empty()) {
                w.setCountText(DataIndex, 0);
            } else {
                w.setCountText(DataIndex, int(rows.size()));
                w.Picture1[5]->hide();
                w.ProgressBar1->setRange(0, int(rows.size()));
                w.ProgressBar1->setValue(0);
                w.ProgressBar1->show();
                w.SetStatusText(S(10508), false);
                QStringList names;
                names.reserve(qsizetype(rows.size()));
                for (const NamedRow& r : rows)
                    names << r.name;
                w.m_list[DataIndex]->setUpdatesEnabled(false);
                w.m_list[DataIndex]->addItems(names);
                // addItems keeps the order of `names`, so row r gets the id of `rows[r]`.
                for (int r = 0; r < int(rows.size()); ++r)
                    w.m_list[DataIndex]->item(r)->setData(KeyRole, rows[size_t(r)].id);
                w.m_list[DataIndex]->setUpdatesEnabled(true);
                // The bar is shown full, then reset and hidden, since the items were added in one
                // call.
                w.setProgressValue(int(rows.size()));
                w.SetStatusText({}, false);
                w.setProgressValue(0);
                w.ProgressBar1->hide();
                w.Picture1[5]->show();
            }
            --w.m_programmatic;
        } else {
            ProductFilter f;
            // Without a selected group the filter gets -1; without a selected manufacturer,
            // manufacturerId keeps its default.
            f.groupId = w.selectedRow(0) >= 0 ? w.selectedId(0) : -1;
            if (w.selectedRow(1) >= 0)
                f.manufacturerId = w.selectedId(1);
            f.allManufacturers = w.PrikaziSveProizvodjace;
            f.stockOnly = w.PrikaziStanjaVecaOdNule;
            f.sort = sort;
            f.priceFactor = Money::shownFactor(CeneDinarske, KursKupovni);
            // The header's arrow shows the sort this reload uses.
            for (int c = 0; c < ColumnCount; ++c)
                w.m_listView->headerItem()->setIcon(c, QIcon());
            // A field that is not a product column gives -1, and then no header shows an arrow.
            const int sortColumn = int(columnKeys().indexOf(field));
            if (sorted && sortColumn >= 0)
                w.m_listView->headerItem()->setIcon(sortColumn, w.image(how == Asc ? Asc : Desc));
            auto rows = loadProducts(w.m_db, f);
            DbEngine::idle();
            line = 7;
            ++w.m_programmatic;
            {
                // The old rows go without the view working out where their selection
                // was drawn: they are all gone a moment later.
                const QSignalBlocker quiet(w.m_listView->selectionModel());
                w.m_listView->clear();
            }
            // Cleared together with the tree, so the map never points at the deleted items.
            w.m_rowByKey.clear();
            if (rows.empty()) {
                w.setCountText(2, 0);
                w.NoteBox->clear();
            } else {
                w.setCountText(2, int(rows.size()));
                w.Picture1[5]->hide();
                w.ProgressBar1->setRange(0, int(rows.size()));
                w.ProgressBar1->setValue(0);
                w.ProgressBar1->show();
                w.SetStatusText(S(10508), false);
                const QIcon ok = w.image(QStringLiteral("stanjeok"));
                const QIcon none = w.image(QStringLiteral("stanjenula"));
                QList<QTreeWidgetItem*> items;
                items.reserve(qsizetype(rows.size()));
                w.m_rowByKey.reserve(qsizetype(rows.size()));
                // The bar advances with the rows but is drawn at most every 50 ms, so
                // a quick fill is not slowed down by drawing it.
                QElapsedTimer drawn;
                drawn.start();
                for (size_t r = 0; r < rows.size(); ++r) {
                    ProductRow& p = rows[r];
                    const qint64 id = p.id;
                    const bool inStock = p.stanje > 0;
                    // The row is moved into its item; `rows[r]` is not read again after this.
                    auto* item = new ProductItem(std::move(p), inStock ? ok : none);
                    w.m_rowByKey.insert(id, item);
                    items.append(item);
                    // The timer is checked only on every 64th row (r = 0, 64, 128, …), and the bar
                    // is moved only when 50 ms have passed since the last draw.
                    if ((r & 63) == 0 && drawn.elapsed() >= 50) {
                        w.ProgressBar1->setValue(int(r));
                        drawn.restart();
                    }
                }
                w.m_listView->setUpdatesEnabled(false);
                w.m_listView->addTopLevelItems(items);
                w.m_listView->setUpdatesEnabled(true);
                w.SetStatusText({}, false);
                w.setProgressValue(0);
                w.ProgressBar1->hide();
                w.Picture1[5]->show();
            }
            --w.m_programmatic;
        }
        // Select the row asked for, else the one selected before.
        line = 8;
        ++w.m_programmatic;
        if (DataIndex < 2) {
            QListWidget* list = w.m_list[DataIndex];
            const QString wanted = !ItemToBeSelected.isEmpty() ? ItemToBeSelected : before;
            int row = -1;
            if (!wanted.isEmpty()) {
                for (int r = 0; r < list->count(); ++r)
                    if (list->item(r)->text().startsWith(wanted, Qt::CaseInsensitive)) {
                        row = r;
                        break;
                    }
            } else if (list->count() > 0) {
                row = 0;
            }
            w.selectRow(DataIndex, row, true);
        } else {
            const QString wanted = !ItemToBeSelected.isEmpty() ? ItemToBeSelected : before;
            QTreeWidgetItem* pick = nullptr;
            if (!wanted.isEmpty()) {
                // A key no longer in the reloaded rows leaves `pick` null, so no product is
                // selected.
                if (ListItemExists(wanted))
                    pick = w.m_rowByKey.value(productKeyId(wanted));
            } else if (w.m_listView->topLevelItemCount() > 0) {
                pick = w.m_listView->topLevelItem(0);
            }
            w.selectProduct(pick);
        }
        --w.m_programmatic;
        // The note box follows the selected product.
        if (DataIndex == 2)
            w.ListView1_ItemClick(w.selectedProduct());
        w.ToolbarUpdate();
    } catch (const std::exception& e) {
        if (w.ProgressBar1->isVisible()) {
            w.ProgressBar1->hide();
            w.Picture1[5]->show();
            w.SetStatusText({}, false);
        }
        // A throw can leave the counter raised, so it is reset to 0 rather than lowered.
        w.m_programmatic = 0;
        Prompter::instance().message(S(52012) + CrLf + CrLf + errorText(e) + CrLf +
                                         QStringLiteral("Linija koda: %1").arg(line),
                                     QStringLiteral("frmKonfiguratorEx -> DataUpdate(%1, %2, %3)")
                                         .arg(DataIndex)
                                         .arg(ItemToBeSelected, SettingsStore::boolText(Unsort)),
                                     MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok);
    }
}

void CataloguePanes::SortList(int action, bool force)
{
    const int focus = w.focusedControl();
    if (focus != 0 && focus != 1)
        return;
    const int i = focus;
    // The selected name, selected again after the reload.
    const QString remembered = w.selectedText(i);
    bool sorted = false;
    QString field, how;
    GetSortTagData(w.m_tag[i], sorted, field, how);
    // Action 3 clears the sort, 1 sorts ascending and 2 descending; any other value rewrites the
    // tag as it was read.
    switch (action) {
    case 3:
        w.m_list[i]->setToolTip(QString());
        sorted = false;
        break;
    case 1:
        // Asking again for the order already in force only shows a message, unless `force` is set,
        // in which case the pane is reloaded anyway.
        if (sorted && how == Asc && !force) {
            msgBox(S(52004), MsgIcon::Information);
            return;
        }
        sorted = true;
        how = Asc;
        w.m_list[i]->setToolTip(S(52002));
        break;
    case 2:
        if (sorted && how == Desc && !force) {
            msgBox(S(52005), MsgIcon::Information);
            return;
        }
        sorted = true;
        how = Desc;
        w.m_list[i]->setToolTip(S(52006));
        break;
    default:
        break;
    }
    // Groups and manufacturers always sort by name.
    field = nameField(Pane(i));
    SetSortTagData(w.m_tag[i], sorted, field, how);
    // `remembered` selects the same name again after the reload; only action 3 passes Unsort.
    DataUpdate(i, remembered, action == 3);
    if (w.m_list[i]->isVisible())
        w.m_list[i]->setFocus();
}

void CataloguePanes::SplitItemTag(const QString& tag, QString& note, QString& unit)
{
    note.clear();
    unit.clear();
    // A note may hold "|" itself: the unit is what follows the last one.
    const qsizetype bar = tag.lastIndexOf(QLatin1Char('|'));
    if (bar < 0)
        return;
    note = tag.left(bar);
    unit = tag.mid(bar + 1);
}

bool CataloguePanes::ListItemExists(const QString& key) const
{
    // The key is looked up by the id productKeyId takes from it, in the map rebuilt on each
    // product reload.
    return w.m_rowByKey.contains(productKeyId(key));
}

// ---------------------------------------------------------------------------------
// Selections and focus
