/*
 * Carries out the catalogue's add, rename and delete commands for the two name panes (0 and 1) and
 * for the product pane (2), always through the window `w` the object was built with. Each command
 * first checks the focused control or the selection and asks or confirms through the Prompter or
 * msgBox. It then opens the database, writes through CatalogueStore, and brings the window's
 * lists, counts, search text and status line into line with what was written. Items added to or
 * removed from a list here are bracketed by raising and lowering `w.m_programmatic`. A caught
 * std::exception is reported with procedureError or errorText, with a step number naming the point
 * that failed.
 */
#include "catalogue/CatalogueMaintenance.h"

#include "catalogue/CatalogueParent.h"
#include "catalogue/KonfiguratorCommon.h"
#include "catalogue/core/CatalogueStore.h"
#include "catalogue/frmKonfigInput.h"
#include "catalogue/frmKonfiguratorEx.h"
#include "data/DbError.h"
#include "money/StoredAmount.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <optional>

using namespace CatalogueStore;
using namespace KonfiguratorCommon;

// Group and manufacturer maintenance

void CatalogueMaintenance::AddNewGrpMft()
{
    const int focus = w.focusedControl();
    if (focus != 0 && focus != 1 && focus != 10 && focus != 11)
        return;
    // Only focus values 0, 1, 10 and 11 get here, and `% 10` folds them onto panes 0 and 1: focus
    // 11 gives p = 1.
    const int p = focus % 10;
    const Pane pane = Pane(p);
    QListWidget* list = w.m_list[p];
    QString lastName;
    int lastRow = -1;
    // `line` holds the step reached, so the outer catch can report where a failure happened; a
    // failure in addName is reported with its own step 6 instead.
    int line = 0;
    try {
        line = 1;
        w.openDatabase();
        // Each pass asks for one name and adds it. The loop goes on while the person answers Yes
        // to adding another, and an empty name returns at once, skipping the final step.
        for (;;) {
            line = 2;
            QString prompt = S(52100 + p);
            if (MakeProperCase)
                prompt += CrLf + S(52131);
            QString name = Prompter::instance().input(prompt, S(52102 + p), {}).trimmed();
            if (name.isEmpty())
                return;
            // The name is looked up in the table now, so that a name another workstation
            // has just added counts too.
            line = 3;
            // A duplicate ends the whole command; names added in earlier passes stay, both in the
            // table and in the list.
            if (nameExists(w.m_db, pane, name)) {
                msgBox(S(52132), MsgIcon::Exclamation);
                return;
            }
            if (MakeProperCase)
                name = ChangeCase(name, 0);
            qint64 id = 0;
            try {
                // The id addName returns is stored on the item under KeyRole, so rename and delete
                // find the row by id rather than by its text.
                id = addName(w.m_db, pane, name);
            } catch (const std::exception& e) {
                msgBox(S(52104 + p) + QStringLiteral(" (ADDNEW deo):") + CrLf + CrLf +
                           procedureError(e, 6, QStringLiteral("DoGroupAddNew")),
                       MsgIcon::Exclamation);
                return;
            }
            line = 8;
            auto* item = new QListWidgetItem(name);
            item->setData(KeyRole, id);
            ++w.m_programmatic;
            list->addItem(item);
            --w.m_programmatic;
            // Only the latest addition is remembered: the final step selects that one, not every
            // name added in this run.
            lastRow = list->count() - 1;
            lastName = name;
            w.setCountText(p, list->count());
            line = 9;
            if (msgBox(S(52106 + p), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes) !=
                MsgResult::Yes)
                break;
        }
        // The final step, after No only.
        line = 10;
        bool sorted = false;
        QString field, how;
        w.GetSortTagData(w.m_tag[p], sorted, field, how);
        // A sorted pane is reloaded from the table with the last name selected, so the new entries
        // land in their sorted places. An unsorted pane keeps them at the end and just selects the
        // last row.
        if (sorted)
            w.DataUpdate(p, lastName, false);
        else
            w.selectRow(p, lastRow, false);
        if (list->isVisible())
            list->setFocus();
        w.List1_Click(p);
    } catch (const std::exception& e) {
        msgBox(S(52104 + p) + QStringLiteral(":") + CrLf + CrLf +
                   procedureError(e, line, QStringLiteral("AddNewGrpMft")),
               MsgIcon::Exclamation);
    }
}

void CatalogueMaintenance::EditGrpMft()
{
    const int focus = w.focusedControl();
    // Unlike adding, renaming acts only on focus 0 or 1.
    if (focus != 0 && focus != 1)
        return;
    const int p = focus;
    const Pane pane = Pane(p);
    QListWidget* list = w.m_list[p];
    const int row = w.selectedRow(p);
    if (list->count() == 0 || row < 0)
        return;
    const QString oldName = list->item(row)->text();
    // The row is renamed by its id; the old text is kept only to rename its copies in the
    // requisitions below.
    const qint64 id = list->item(row)->data(KeyRole).toLongLong();
    QString prompt = S(52108 + p);
    if (MakeProperCase)
        prompt += CrLf + S(52131);
    QString newName = Prompter::instance().input(prompt, S(52102 + p), oldName).trimmed();
    if (newName.isEmpty())
        return;
    if (MakeProperCase)
        newName = ChangeCase(newName, 0);
    try {
        w.openDatabase();
        // renameRow reporting false leaves both the table and the pane as they were.
        if (!renameRow(w.m_db, pane, id, newName)) {
            msgBox(S(52112 + p), MsgIcon::Exclamation);
            return;
        }
    } catch (const std::exception& e) {
        msgBox(S(52110 + p) + QStringLiteral(" (EDIT deo):") + CrLf + CrLf +
                   procedureError(e, 6, QStringLiteral("EditGrpMft")),
               MsgIcon::Exclamation);
        return;
    }
    // The new name on screen.
    bool sorted = false;
    QString field, how;
    w.GetSortTagData(w.m_tag[p], sorted, field, how);
    if (sorted)
        w.DataUpdate(p, newName, false);
    else
        list->item(row)->setText(newName);
    // Product rows show the manufacturer's name.
    if (p == 1)
        w.DataUpdate(2, {}, false);
    // The search box shows the new name.
    w.setSearchText(p, newName);
    // LastListText records the pane's selection as it now reads, after any reload.
    w.LastListText[p] = w.selectedText(p);
    if (list->isVisible())
        list->setFocus();
    // Requisitioned parts keep a copy of the name: renamed too, all or none.
    int changed = 0;
    try {
        // This runs after the rename is already stored and shown. A failure here returns before
        // UpdateDATA and the count message, leaving the catalogue renamed.
        changed = renameInRequisitions(w.m_db, pane, oldName, newName);
    } catch (const std::exception& e) {
        msgBox(S(52110 + p) + QStringLiteral(" u tabeli trebovanih stavki. Greska je data kao:") +
                   CrLf + CrLf + procedureError(e, 10, QStringLiteral("EditGrpMft")),
               MsgIcon::Exclamation);
        return;
    }
    if (w.frmParent)
        w.frmParent->UpdateDATA();
    if (changed > 0)
        msgBox(LoadResStringEx(52133, {{QStringLiteral("|1"), changed}}));
}

void CatalogueMaintenance::DeleteGrpMft()
{
    const int focus = w.focusedControl();
    if (focus != 0 && focus != 1)
        return;
    const int p = focus;
    QListWidget* list = w.m_list[p];
    const int row = w.selectedRow(p);
    if (list->count() == 0 || row < 0)
        return;
    // The default answer is Yes, and only an explicit No cancels; with AskBeforeDelete off there
    // is no question at all.
    if (AskBeforeDelete &&
        msgBox(S(52114 + p) + CrLf + S(52116 + p) + CrLf + CrLf + S(52130), MsgIcon::Exclamation,
               MsgButtons::YesNo, MsgResult::Yes) == MsgResult::No)
        return;
    const qint64 id = list->item(row)->data(KeyRole).toLongLong();
    bool deleted = false;
    try {
        w.openDatabase();
        // When deleteRow returns false or throws, the list is left untouched, but the count and
        // status lines below are still rewritten.
        if (deleteRow(w.m_db, Pane(p), id))
            deleted = true;
        else
            msgBox(S(52118 + p), MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        msgBox(S(52124 + p) + QStringLiteral(" (DELETE deo):") + CrLf + CrLf +
                   procedureError(e, 5, QStringLiteral("DeleteGrpMft")),
               MsgIcon::Exclamation);
    }
    if (deleted) {
        ++w.m_programmatic;
        // takeItem hands the item over, so it is deleted here.
        delete list->takeItem(row);
        --w.m_programmatic;
        bool reloaded = false;
        if (list->count() == 0) {
            w.selectRow(p, -1, false);
        } else {
            // The same index now holds the entry that followed the deleted one; deleting the last
            // row wraps to the first. With 5 rows, deleting row 4 leaves 4, and 4 is not below 4,
            // so row 0 is selected.
            w.selectRow(p, row < list->count() ? row : 0, false);
            reloaded = w.List1_Click(p);
        }
        // The cascade removed the entry's products: the product pane never goes on
        // listing them.
        if (!reloaded)
            w.DataUpdate(2, {}, false);
    }
    // `|1` takes the pane's count label and `|2` the rows left.
    w.m_countText[p] = LoadResStringEx(
        10510, {{QStringLiteral("|1"), w.countLabel(p)}, {QStringLiteral("|2"), list->count()}});
    w.SetStatusText(w.m_countText[p], true);
}

void CatalogueMaintenance::DeleteAllGrpMft()
{
    const int focus = w.focusedControl();
    if (focus != 0 && focus != 1 && focus != 10 && focus != 11)
        return;
    // Folds focus 10 and 11 onto panes 0 and 1, as in AddNewGrpMft.
    const int p = focus % 10;
    QListWidget* list = w.m_list[p];
    if (list->count() == 0)
        return;
    if (AskBeforeDelete &&
        msgBox(S(52120 + p) + CrLf + S(52122 + p) + CrLf + CrLf + S(52130), MsgIcon::Exclamation,
               MsgButtons::YesNo, MsgResult::Yes) == MsgResult::No)
        return;
    try {
        w.openDatabase();
        // If deleteAll throws, the command returns with the list as it was.
        deleteAll(w.m_db, Pane(p));
    } catch (const std::exception& e) {
        msgBox(S(52124 + p) + QStringLiteral(" (DELETE ALL deo):") + CrLf + CrLf +
                   procedureError(e, 3, QStringLiteral("DeleteAllGrpMft")),
               MsgIcon::Exclamation);
        return;
    }
    ++w.m_programmatic;
    list->clear();
    --w.m_programmatic;
    w.setCountText(p, 0);
    w.SetStatusText(w.m_countText[p], true);
    w.setSearchText(p, QString());
    w.LastListText[p].clear();
    // The product pane's filter reads the selections in panes 0 and 1, which are now empty, so it
    // is reloaded.
    w.DataUpdate(2, {}, false);
    if (list->isVisible())
        list->setFocus();
}

// ---------------------------------------------------------------------------------
// Product maintenance

void CatalogueMaintenance::AddNewProduct()
{
    // A product needs both a group and a manufacturer selected.
    if (w.selectedRow(0) < 0 || w.selectedRow(1) < 0)
        return;
    try {
        w.openDatabase();
    } catch (const std::exception& e) {
        msgBox(S(52140) + CrLf + CrLf + errorText(e) + QStringLiteral(" ; Code line: 2"),
               MsgIcon::Exclamation);
        return;
    }
    // The ids are read once: every product added in this run goes to this group and manufacturer,
    // even if the selection changes meanwhile.
    const qint64 groupId = w.selectedId(0), manufacturerId = w.selectedId(1);
    QString keyToSelect;
    std::optional<Pane> ownerGone;
    QString lostNaziv;
    bool again = true;
    // Each pass of this loop opens a new dialog, as long as the last one asked to continue input.
    while (again) {
        auto dlg = std::make_unique<frmKonfigInput>(&w);
        dlg->ParentForm(&w);
        dlg->setOpenMode(0);
        dlg->setProizvodjac(w.selectedText(1));
        dlg->setGrupa(w.selectedText(0));
        // The same dialog is shown again after a duplicate name (`continue`); any other outcome
        // leaves after one pass through the break at the end.
        for (;;) {
            Prompter::instance().execDialog(dlg.get());
            // ContinueInput is read before the cancel check, so the check after the inner loop is
            // what turns `again` off on Cancel.
            again = dlg->ContinueInput();
            if (dlg->Cancelled())
                break;
            try {
                if (productNameExists(w.m_db, dlg->Naziv())) {
                    msgBox(S(52132), MsgIcon::Exclamation);
                    continue;
                }
                const qint64 id = addProduct(w.m_db, groupId, manufacturerId,
                                             {dlg->Naziv(), dlg->Opis(), dlg->Stanje(), dlg->Cena(),
                                              dlg->Napomena(), dlg->JedinicaMere()});
                // An id of 0 means nothing was written. missingOwner tells which of the two panes
                // lost its row, or nothing if both rows are there again.
                if (id == 0) {
                    ownerGone = missingOwner(w.m_db, groupId, manufacturerId);
                    // Gone and back again meanwhile: told as the failure it was.
                    if (!ownerGone)
                        throw DbException(DbErrorKind::Other, DbErrorNumber::RecordDeleted,
                                          QStringLiteral("Record is deleted."));
                    lostNaziv = dlg->Naziv();
                    again = false;
                    break;
                }
                // Product keys are "K" followed by the id, which is how the product pane's keys
                // are read back (`mid(1)`): id 42 gives "K42".
                keyToSelect = QStringLiteral("K%1").arg(id);
            } catch (const std::exception& e) {
                // After this report the dialog is not shown again for the same input; the outer
                // loop opens a fresh one if `again` was set.
                msgBox(S(52141) + CrLf + CrLf + errorText(e) + QStringLiteral(" ; Code line: 7"),
                       MsgIcon::Exclamation);
            }
            break;
        }
        if (dlg->Cancelled())
            again = false;
    }
    if (ownerGone) {
        // The group or manufacturer was deleted at another workstation: nothing was
        // written, and the panes show what the file now holds.
        const int p = int(*ownerGone);
        // The row index is taken before the reloads below, so the entry that moved into it can be
        // selected.
        const int row = w.selectedRow(p);
        msgBox(LoadResStringEx(52154 + p, {{QStringLiteral("|1"), w.selectedText(p)},
                                           {QStringLiteral("|2"), lostNaziv}}),
               MsgIcon::Exclamation);
        w.DataUpdate(0, {}, false);
        w.DataUpdate(1, {}, false);
        // The entry that followed the deleted one takes its place.
        if (w.selectedRow(p) < 0 && w.m_list[p]->count() > 0)
            w.selectRow(p, std::min(row, w.m_list[p]->count() - 1), false);
        // The search boxes and LastListText of both panes follow the selections left by the
        // reloads.
        for (int i = 0; i < 2; ++i) {
            w.setSearchText(i, w.selectedText(i));
            w.LastListText[i] = w.selectedText(i);
        }
    }
    // Reloads the products with the last added one selected; with keyToSelect empty, DataUpdate
    // falls back to the product selected before.
    w.DataUpdate(2, keyToSelect, false);
    if (w.m_listView->isVisible())
        w.m_listView->setFocus();
}

namespace {

// The stock changed at another workstation while the dialog was open: what was found
// and what the save made of it.
void stockChangedMeanwhile(const QString& name, double read, const EditResult& saved)
{
    // Only a positive change gets a "+" added in front; zero and negative changes are shown as
    // Formats::quantity writes them.
    const QString change =
        (saved.change > 0 ? QStringLiteral("+") : QString()) + Formats::quantity(saved.change);
    msgBox(LoadResStringEx(52156, {{QStringLiteral("|1"), name},
                                   {QStringLiteral("|2"), Formats::quantity(read)},
                                   {QStringLiteral("|3"), Formats::quantity(saved.storedStock)},
                                   {QStringLiteral("|4"), change},
                                   {QStringLiteral("|5"), Formats::quantity(saved.stock)}}),
           MsgIcon::Information);
}

} // namespace

void CatalogueMaintenance::EditProduct()
{
    QTreeWidgetItem* item = w.selectedProduct();
    if (w.selectedRow(0) < 0 || w.selectedRow(1) < 0 || w.m_listView->topLevelItemCount() == 0 ||
        !item)
        return;
    const QString key = item->data(0, KeyRole).toString();
    // The key has the form "K<id>", so dropping the first character leaves the id: "K42" gives 42.
    const qint64 id = key.mid(1).toLongLong();
    try {
        w.openDatabase();
    } catch (const std::exception& e) {
        msgBox(S(52140) + CrLf + CrLf + errorText(e) + QStringLiteral(" ; Code line: 2"),
               MsgIcon::Exclamation);
        return;
    }
    const QString oldNaziv = item->text(1), oldOpis = item->text(2);
    double shownPrice = 0, shownStock = 0;
    // The price is read back from the text in column 3.
    Formats::parseNumber(item->text(3), shownPrice);
    // The stock as the row was read: the figure a change made elsewhere since is told by.
    if (const auto* product = dynamic_cast<const ProductItem*>(item))
        shownStock = product->row().stanje;
    else
        Formats::parseNumber(item->text(4), shownStock);
    if (CeneDinarske && KursKupovni != 0)
        shownPrice = Money::euroPrice(shownPrice, true, KursKupovni, 2);
    auto dlg = std::make_unique<frmKonfigInput>(&w);
    dlg->ParentForm(&w);
    dlg->setOpenMode(1);
    dlg->setProizvodjac(item->text(0));
    dlg->setGrupa(w.selectedText(0));
    dlg->setNaziv(oldNaziv);
    dlg->setOpis(oldOpis);
    dlg->setCena(Money::asSingle(shownPrice).value_or(0.0f));
    dlg->setNapomena(w.m_currentNote);
    dlg->setJedinicaMere(w.m_currentUnit);
    dlg->setStanje(Money::asSingle(shownStock).value_or(0.0f));
    Prompter::instance().execDialog(dlg.get());
    if (dlg->Cancelled())
        return;
    // Every exit after the dialog runs this: it reloads the products with the edited one selected
    // again and moves focus to the product pane.
    auto finish = [&] {
        w.DataUpdate(2, key, false);
        if (w.m_listView->isVisible())
            w.m_listView->setFocus();
    };
    try {
        // The edited product's own id is excluded from the name check. The question defaults to
        // No, and any answer but Yes ends without saving.
        if (productNameExists(w.m_db, dlg->Naziv(), id) &&
            msgBox(S(52142), MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::No) !=
                MsgResult::Yes) {
            finish();
            return;
        }
    } catch (const std::exception& e) {
        msgBox(S(52144) + CrLf + CrLf + procedureError(e, 5, QStringLiteral("EditProduct")),
               MsgIcon::Exclamation);
        finish();
        return;
    }
    // The stock is written only when the person changed it, and then as that change
    // applied to the stock stored at the save: a requisition or a delivery made
    // meanwhile on another workstation stays. The price only when changed: the dialog
    // shows it to the cent, and saving it unchanged would cut off the decimals stored.
    const bool stockChanged = dlg->Stanje() != Money::asSingle(shownStock).value_or(0.0f);
    const bool priceChanged = dlg->Cena() != Money::asSingle(shownPrice).value_or(0.0f);
    try {
        const EditResult saved = editProduct(
            w.m_db, id,
            {dlg->Naziv(), dlg->Opis(), dlg->Stanje(), dlg->Cena(), dlg->Napomena(),
             dlg->JedinicaMere()},
            stockChanged ? std::optional<double>(shownStock) : std::nullopt, priceChanged);
        // `found` false means the product row was no longer there, so nothing was saved.
        if (!saved.found) {
            msgBox(S(52143), MsgIcon::Exclamation);
            finish();
            return;
        }
        if (saved.movedMeanwhile)
            stockChangedMeanwhile(dlg->Naziv(), shownStock, saved);
    } catch (const std::exception& e) {
        msgBox(S(52144) + CrLf + CrLf + procedureError(e, 7, QStringLiteral("EditProduct")),
               MsgIcon::Exclamation);
        finish();
        return;
    }
    try {
        // Requisition rows are matched on the old name and description together. A failure here is
        // reported, but the product edit itself stays saved.
        const int changed =
            renameProductInRequisitions(w.m_db, oldNaziv, oldOpis, dlg->Naziv(), dlg->Opis());
        if (w.frmParent)
            w.frmParent->UpdateDATA();
        if (changed > 0)
            msgBox(LoadResStringEx(52133, {{QStringLiteral("|1"), changed}}));
    } catch (const std::exception& e) {
        msgBox(S(52145) + CrLf + CrLf + procedureError(e, 8, QStringLiteral("EditProduct")),
               MsgIcon::Exclamation);
    }
    finish();
}

void CatalogueMaintenance::DeleteProduct()
{
    QTreeWidgetItem* item = w.selectedProduct();
    if (w.m_listView->topLevelItemCount() == 0 || !item)
        return;
    if (AskBeforeDelete &&
        msgBox(S(52146), MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes) == MsgResult::No)
        return;
    const QString key = item->data(0, KeyRole).toString();
    // The position is taken before the item is removed, so the product that follows can be
    // selected.
    const int position = w.m_listView->indexOfTopLevelItem(item);
    try {
        w.openDatabase();
        if (!deleteProduct(w.m_db, key.mid(1).toLongLong())) {
            msgBox(S(52147), MsgIcon::Exclamation);
        } else {
            ++w.m_programmatic;
            // The map entry goes before the item is deleted, so `m_rowByKey` never holds a pointer
            // to a deleted item.
            w.m_rowByKey.remove(productKeyId(key));
            delete w.m_listView->takeTopLevelItem(position);
            --w.m_programmatic;
            if (w.m_listView->topLevelItemCount() == 0) {
                w.NoteBox->clear();
                w.ListView1_ItemClick(nullptr);
            } else {
                QTreeWidgetItem* next = w.m_listView->topLevelItem(
                    position < w.m_listView->topLevelItemCount() ? position : 0);
                w.selectProduct(next);
                w.ListView1_ItemClick(next);
            }
        }
    } catch (const std::exception& e) {
        msgBox(S(52148) + CrLf + CrLf + procedureError(e, 5, QStringLiteral("DeleteProduct")),
               MsgIcon::Exclamation);
    }
    // Rewritten even when the delete failed, from the rows the pane holds now.
    w.m_countText[2] =
        LoadResStringEx(10510, {{QStringLiteral("|1"), w.countLabel(2)},
                                {QStringLiteral("|2"), w.m_listView->topLevelItemCount()}});
    w.SetStatusText(w.m_countText[2], true);
}

void CatalogueMaintenance::DeleteAllProduct()
{
    if (w.m_listView->topLevelItemCount() == 0)
        return;
    // No scope means every product is deleted; a scope limits the delete to the selected group and
    // manufacturer ids.
    std::optional<std::pair<qint64, qint64>> scope;
    if (AskBeforeDelete) {
        // Yes deletes every product, No only those of the selected group and manufacturer, and
        // Cancel (the default) or any other answer nothing. With AskBeforeDelete off, everything
        // is deleted without a question.
        const MsgResult answer =
            msgBox(S(52149), MsgIcon::Exclamation, MsgButtons::YesNoCancel, MsgResult::Cancel);
        if (answer == MsgResult::No) {
            if (w.selectedRow(0) < 0 || w.selectedRow(1) < 0) {
                msgBox(S(52150), MsgIcon::Exclamation);
                return;
            }
            scope = std::pair{w.selectedId(0), w.selectedId(1)};
        } else if (answer != MsgResult::Yes) {
            return;
        }
    }
    int deleted = 0;
    try {
        w.openDatabase();
        deleted = deleteAllProducts(w.m_db, scope);
    } catch (const std::exception&) {
        // The report lists GetDAOErrors() rather than the text of the exception caught.
        msgBox(S(52151) + CrLf + CrLf + GetDAOErrors(), MsgIcon::Exclamation);
        return;
    }
    // The product pane is emptied whatever the scope was, and the count shown becomes 0.
    w.clearProducts();
    w.ListView1_ItemClick(nullptr);
    w.m_countText[2] = LoadResStringEx(
        10510, {{QStringLiteral("|1"), w.countLabel(2)}, {QStringLiteral("|2"), 0}});
    w.SetStatusText(w.m_countText[2], true);
    msgBox(LoadResStringEx(52152, {{QStringLiteral("|1"), deleted}}));
}
