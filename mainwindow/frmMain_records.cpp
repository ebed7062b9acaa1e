// The customer and computer tabs of the main window: the master-detail chain, the
// record pickers and their search boxes, change tracking, validation, saving,
// add-new mode, deletion and the two address buttons. The rules are the records
// core's (records/core); this window carries them out on its controls.

#include "mainwindow/frmMain.h"

#include "data/DbError.h"
#include "records/core/Links.h"
#include "records/core/RecordSources.h"
#include "records/core/Records.h"
#include "records/core/SaveRules.h"
#include "services/ServicesList.h"
#include "shell/core/Clock.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/DateBox.h"
#include "widgets/RecordPicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

namespace {

Records::RecordKind kindOf(int k)
{
    return k == 0 ? Records::RecordKind::Customer : Records::RecordKind::Computer;
}

QString keyField(int k)
{
    return Records::keyField(kindOf(k));
}

} // namespace

// --- Pickers.

qint64 frmMain::selectedKey(int k) const
{
    return Combo1[k]->currentKey();
}

bool frmMain::pickerHasEntries(int k) const
{
    return Combo1[k] && Combo1[k]->count() > 0;
}

bool frmMain::pickerHasSelection(int k) const
{
    return Combo1[k] && Combo1[k]->currentIndex() != -1;
}

qint64 frmMain::bindingKey(int k) const
{
    if (Data1[k]->noCurrentRow())
        return Records::NoKey;
    return Data1[k]->Recordset().field(keyField(k)).toLongLong();
}

QString frmMain::displayTextFromBoxes(int k) const
{
    if (k == 1)
        return boxText(19);
    return Records::customerDisplayText(Check1->isChecked(), boxText(6), boxText(0), boxText(1),
                                        boxText(2));
}

QString frmMain::displayTextOfRow(int k) const
{
    Recordset& rs = Data1[k]->Recordset();
    return Records::displayText(kindOf(k), [&rs](const QString& f) { return rs.field(f); });
}

void frmMain::fillPicker(int k, bool fromBindingRows)
{
    FillingControls = true;
    RecordPicker* c = Combo1[k];
    QString failure;
    try {
        if (fromBindingRows)
            c->setEntries(Records::pickerEntriesOfRows(kindOf(k), Data1[k]->Recordset()));
        else
            c->setEntries(Records::loadPickerEntries(Data1[k]->Database(), kindOf(k),
                                                     Data1[k]->RecordSource()));
    } catch (const std::exception& e) {
        failure = GetDAOErrors(e);
        c->clearEntries();
    }
    DbEngine::clearErrors();
    if (!failure.isEmpty()) {
        // The records could not be listed (the file held past the busy wait, say): said,
        // and the computers are read again at the next move to their tab.
        msgBox(failure, MsgIcon::Critical, MsgButtons::Ok);
        if (k == 1)
            Data1[1]->setRecordSource(
                Records::wholeQuerySource(Records::computersQueryName(QueryDefIndex)));
    }
    if (c->count() == 0) {
        setTabCaption(k + 1, LoadResStringEx(101 + k));
        LockFields(k + 1, true);
        ComboLastIndex[k] = -1;
        UpdateToolbarButtons();
        FillingControls = false;
        return;
    }
    // Listed records can be edited again after a fill of an empty table.
    LockFields(k + 1, false);
    qint64 key = Records::NoKey;
    try {
        Data1[k]->MoveFirst();
        key = bindingKey(k);
    } catch (const std::exception&) {
    }
    DbEngine::clearErrors();
    // The entry of the row the binding shows, found by its key: display texts need
    // not be unique.
    c->showKey(int(key));
    ComboLastIndex[k] = c->currentIndex();
    if (c->currentIndex() >= 0 && !c->currentText().isEmpty())
        setTabCaption(k + 1, c->currentText());
    UpdateToolbarButtons();
    FillingControls = false;
}

void frmMain::FillCustomersCombo()
{
    fillPicker(0);
}

void frmMain::FillComputersCombo()
{
    fillPicker(1);
}

void frmMain::Combo1_Click(int Index)
{
    RecordPicker* c = Combo1[Index];
    if (c->currentIndex() == -1)
        return;
    const int picked = c->currentKey();
    if (!AddNewMode && picked == c->shownKey())
        return;
    if (SaveRecordOnSelect(Index) == 0)
        return;
    bool found = false;
    try {
        FillingControls = true;
        found =
            Data1[Index]->FindFirst(keyField(Index) + QLatin1Char('=') + QString::number(picked));
        FillingControls = false;
    } catch (const std::exception& e) {
        FillingControls = false;
        if (RecordBinding::rowDeletedElsewhere(e)) {
            // The record left is gone, and what was typed into it with it: the picked
            // one is shown among the records as they now are.
            recordDeletedElsewhere(Index, picked);
            return;
        }
        const QString failure = GetDAOErrors(e);
        DbEngine::clearErrors();
        c->restoreShown();
        msgBox(failure, MsgIcon::Critical, MsgButtons::Ok);
        return;
    }
    for (bool& f : RecordChanged)
        f = false;
    if (!found) {
        const int row = c->rowOfKey(picked);
        const QString text = row >= 0 ? c->itemText(row) : QStringLiteral("selected item");
        if (recordGone(Index, picked)) {
            // Deleted at another workstation: said so, and the records shown as they now
            // are, with the one that followed the deleted entry.
            AddNewMode = false;
            showRecordsAsTheyAre(Index, picked, Records::NoKey, Records::goneElsewhereText(text));
            return;
        }
        msgBox(Records::notFoundText(text), MsgIcon::Exclamation, MsgButtons::Ok);
        // The entry names a record that is gone: drop it and stay on the record shown.
        c->removeKey(picked);
        c->restoreShown();
        ComboLastIndex[Index] = c->currentIndex();
        UpdateToolbarButtons();
        return;
    }
    c->showKey(picked);
    ComboLastIndex[Index] = c->currentIndex();
    setTabCaption(Index + 1, c->currentText());
    if (Index == 0)
        setTabCaption(2, LoadResStringEx(102));
    try {
        UpdateComboItemText();
    } catch (...) {
    }
    UpdateToolbarButtons();
}

void frmMain::Text2_Change(int Index)
{
    // Selecting by prefix acts as the person's choice: the click handler runs.
    Combo1[Index]->selectPrefix(Text2[Index]->text());
}

void frmMain::UpdateComboItemText()
{
    const int t = selectedTab();
    if (t == 3)
        return;
    const int k = t - 1;
    RecordPicker* c = Combo1[k];
    if (c->currentIndex() < 0)
        return;
    const QString text = displayTextFromBoxes(k);
    if (text != c->currentText()) {
        ReplaceComboItem(k, text, c->currentIndex());
        setTabCaption(t, text);
    }
}

// --- Change tracking and locking.

void frmMain::Text1_Change(int Index)
{
    if (FillingControls)
        return;
    const int k = Index <= 18 ? 0 : (Index <= 36 || Index == 39 || Index == 40) ? 1 : 2;
    RecordChanged[k] = k < 2 && Data1[k]->DataChanged(Text1[Index]);
    UpdateToolbarButtons();
}

void frmMain::Check1_Click()
{
    if (FillingControls)
        return;
    RecordChanged[0] = Data1[0]->DataChanged(Check1);
    UpdateToolbarButtons();
}

void frmMain::LockFields(int TabIndex, bool Lock)
{
    for (QWidget* w : Text1) {
        if (!w || w->parentWidget() != Picture1[TabIndex - 1])
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(Lock);
        else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            e->setReadOnly(Lock);
    }
    if (TabIndex == 1) {
        for (DateBox* d : DTPicker1)
            d->setEnabled(!Lock);
        Check1->setEnabled(!Lock);
    }
}

// --- Validation and saving.

QString frmMain::ValidateRecord(qint16& FirstMissing, int RecordKind) const
{
    FirstMissing = -1;
    if (RecordKind != 0 && RecordKind != 1)
        return {};
    const Records::Validation v =
        Records::validateRecord(kindOf(RecordKind), [this](int b) { return boxText(b); });
    FirstMissing = qint16(v.firstMissing);
    return v.text;
}

void frmMain::ReplaceComboItem(int ComboIndex, const QString& Text, int ItemIndex)
{
    Combo1[ComboIndex]->renameEntry(Combo1[ComboIndex]->keyAt(ItemIndex), Text);
}

bool frmMain::customerDatesRead()
{
    for (DateBox* d : DTPicker1) {
        if (!d->isMistyped())
            continue;
        // The field is named as its label names it, without the access key and colon.
        QString field;
        for (QLabel* l : Label1)
            if (l && l->buddy() == d)
                field = l->text().remove(QRegularExpression(QStringLiteral("&(?!&)")));
        if (field.endsWith(QLatin1Char(':')))
            field.chop(1);
        msgBox(LoadResStringEx(1050, {{QStringLiteral("%1"), field},
                                      {QStringLiteral("%2"), d->text()},
                                      {QStringLiteral("%3"), Formats::dateText(Clock::today())}}),
               MsgIcon::Exclamation, MsgButtons::Ok);
        d->setFocus();
        d->selectAll();
        return false;
    }
    return true;
}

qint32 frmMain::runSave(bool onSelect, int tab)
{
    using Next = Records::SaveStep::Next;
    const int k = tab - 1;
    // A date typed wrong is neither stored as no date nor dropped: the person stays on
    // the record to correct or empty it. The date flags no change, so this comes first.
    if (k == 0 && !customerDatesRead()) {
        if (onSelect)
            Combo1[0]->restoreShown();
        return 0;
    }
    Records::SaveContext ctx;
    ctx.routine =
        onSelect ? Records::SaveRoutine::SaveRecordOnSelect : Records::SaveRoutine::SaveRecord;
    ctx.tab = tab;
    ctx.recordChanged = tab >= 1 && tab <= 3 && RecordChanged[k];
    ctx.addNewMode = AddNewMode;
    Records::SaveStep s = Records::saveStart(ctx);
    Records::Validation v;
    if (s.next == Next::Validate) {
        v = Records::validateRecord(kindOf(k), [this](int b) { return boxText(b); });
        s = Records::afterValidation(ctx, v);
    }
    // Not asked to fix a record another workstation has deleted: said gone instead, over
    // the records as they now are.
    if (s.next == Next::Ask && s.lookUpBeforeAsking && recordGone(k, Combo1[k]->shownKey()))
        s = Records::afterRecordDeleted(ctx);
    if (s.next == Next::Ask) {
        const bool yes = msgBox(s.question, MsgIcon::Exclamation, MsgButtons::YesNo,
                                MsgResult::Yes) == MsgResult::Yes;
        s = Records::afterAnswer(ctx, v, yes);
    }
    if (s.next == Next::Write) {
        bool written = true;
        bool gone = false;
        bool ownerGone = false;
        DbEngine::clearErrors();
        try {
            if (s.setOwnerFromCustomerPicker)
                Data1[1]->Recordset().setField(QStringLiteral("CustID"), Combo1[0]->currentKey());
            Data1[k]->UpdateRecord();
            if (s.writeNew)
                Data1[k]->setBookmark(Data1[k]->Recordset().lastModified());
        } catch (const std::exception& e) {
            written = false;
            gone = RecordBinding::rowDeletedElsewhere(e);
            // A new computer's customer may have gone meanwhile, and its computers with it.
            ownerGone = !gone && s.setOwnerFromCustomerPicker && shownCustomerGone();
        }
        if (ownerGone) {
            DbEngine::clearErrors();
            newComputerOwnerGone();
            // A pick stays where the records now stand; any other caller goes on.
            return onSelect ? 0 : 1;
        }
        if (written && !s.writeNew) {
            // Shown as stored: another workstation may have changed its other fields
            // meanwhile. Not read again, it stays shown as written.
            try {
                Data1[k]->UpdateControls();
            } catch (const std::exception& e) {
                gone = RecordBinding::rowDeletedElsewhere(e);
            }
            DbEngine::clearErrors();
        }
        s = gone ? Records::afterRecordDeleted(ctx)
                 : Records::afterWrite(ctx, written, GetDAOErrors());
        DbEngine::clearErrors();
    }
    // The services tab has no picker and nothing of its own to save.
    if (k > 1)
        return s.result;

    RecordPicker* c = Combo1[k];
    if (s.discardChanges) {
        try {
            Data1[k]->UpdateControls();
        } catch (const std::exception& e) {
            // Reloaded, the record turns out to be gone.
            if (RecordBinding::rowDeletedElsewhere(e))
                s = Records::afterRecordDeleted(ctx);
        }
        DbEngine::clearErrors();
    }
    if (s.clearChangeFlag)
        RecordChanged[k] = false;
    if (s.clearAddNewMode)
        AddNewMode = false;
    if (s.cancelNewRecord) {
        try {
            Data1[k]->CancelUpdate();
        } catch (const std::exception& e) {
            // The record shown before the new one is gone.
            if (RecordBinding::rowDeletedElsewhere(e))
                s = Records::afterRecordDeleted(ctx);
            else
                msgBox(Records::saveErrorText(1045, tab, GetDAOErrors()), MsgIcon::Critical,
                       MsgButtons::Ok);
        }
        DbEngine::clearErrors();
    }
    if (s.lockFieldsIfPickerEmpty && c->count() == 0)
        LockFields(tab, true);
    if (s.showBindingRecord) {
        if (!c->showKey(int(bindingKey(k))))
            c->clearSelection();
        ComboLastIndex[k] = c->currentIndex();
        setTabCaption(tab, c->count() == 0 || c->currentIndex() < 0 ? LoadResStringEx(101 + k)
                                                                    : c->currentText());
    }
    QString entryText;
    bool entryChanged = false;
    if (s.entry == Records::EntryChange::Add) {
        const int key = int(bindingKey(k));
        try {
            entryText = displayTextOfRow(k);
        } catch (const std::exception&) {
            // Written as the boxes show it.
            entryText = displayTextFromBoxes(k);
            DbEngine::clearErrors();
        }
        c->addEntry(key, entryText);
        entryChanged = true;
        if (s.selectEntry) {
            c->showKey(key);
            ComboLastIndex[k] = c->currentIndex();
        } else {
            // The binding now stands on the new record; the caller moves on from it.
            c->setShownKey(key);
        }
    } else if (s.entry == Records::EntryChange::RenameShown) {
        entryText = displayTextFromBoxes(k);
        const int row = c->rowOfKey(c->shownKey());
        if (row >= 0 && c->itemText(row) != entryText) {
            ReplaceComboItem(k, entryText, row);
            entryChanged = true;
            if (s.selectEntry)
                c->selectKey(c->shownKey());
        }
    }
    if (s.retitle && entryChanged)
        setTabCaption(tab, entryText);
    if (s.restorePicker)
        c->restoreShown();
    if (s.showRecordsAsTheyAre)
        recordDeletedElsewhere(k, onSelect ? c->currentKey() : Records::NoKey);
    if (s.focusBox >= 0 && s.focusBox < 41 && Text1[s.focusBox])
        Text1[s.focusBox]->setFocus();
    if (!s.errorText.isEmpty())
        msgBox(s.errorText, MsgIcon::Critical, MsgButtons::Ok);
    if (s.clearStatus)
        SetStatusText(QString());
    if (s.updateToolbar)
        UpdateToolbarButtons();
    return s.result;
}

qint32 frmMain::SaveRecord(int TabIndex)
{
    if (TabIndex < 1 || TabIndex > 3)
        return 1;
    return runSave(false, TabIndex);
}

qint32 frmMain::SaveRecordOnSelect(int Index)
{
    if (Index < 0 || Index > 1)
        return 1;
    return runSave(true, Index + 1);
}

// --- Adding and deleting.

void frmMain::EnterAddNewMode()
{
    if (AddNewMode) {
        msgBox(LoadResStringEx(129), MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    // The new row replaces the customer shown, which is written first.
    if (selectedTab() == 1 && !customerDatesRead())
        return;
    SetStatusText(QStringLiteral("Add new mode..."));
    const int t = selectedTab();
    const auto startNewRow = [this, t] {
        const int k = t - 1;
        LockFields(t, false);
        Combo1[k]->clearSelection();
        ComboLastIndex[k] = -1;
        if (t == 1)
            setTabCaption(1, LoadResStringEx(101));
        setTabCaption(2, LoadResStringEx(102));
        FillingControls = true;
        try {
            Data1[k]->AddNew();
        } catch (...) {
            FillingControls = false;
            throw;
        }
        FillingControls = false;
        // The record shown until now is left (and written) only once the add is on.
        Combo1[k]->setShownKey(Records::NoKey);
        AddNewMode = true;
    };
    try {
        if (t == 3) {
            ShowServiceDetails(0);
            SetStatusText(QString());
        } else {
            // Nothing typed here writes the record shown, so only a look finds it deleted
            // elsewhere: the picker is then read again before the new record starts. A
            // computer gone with its customer is left to the save, which says so.
            if (!RecordChanged[t - 1] && !Data1[t - 1]->anyDataChanged() &&
                recordGone(t - 1, Combo1[t - 1]->shownKey()) && (t == 1 || !shownCustomerGone()))
                recordDeletedElsewhere(t - 1, Records::NoKey,
                                       Records::goneElsewhereText(shownRecordText(t - 1)));
            try {
                startNewRow();
            } catch (const std::exception& e) {
                if (!RecordBinding::rowDeletedElsewhere(e))
                    throw;
                // The record shown, whose change the add writes first, is gone: once that
                // is said, the add goes on from the records as they now are, so that what
                // is typed next makes a new record and never lands in another one.
                recordDeletedElsewhere(t - 1);
                startNewRow();
            }
        }
        UpdateToolbarButtons();
    } catch (const std::exception& e) {
        SetStatusText(QString());
        AddNewMode = false;
        const auto* db = dynamic_cast<const DbException*>(&e);
        msgBox(LoadResStringEx(169) +
                   QStringLiteral("\r\n\r\n[%1] %2")
                       .arg(db ? db->number() : 0)
                       .arg(db ? db->description() : QString::fromUtf8(e.what())),
               MsgIcon::Critical, MsgButtons::Ok);
        DbEngine::clearErrors();
    }
}

void frmMain::DeleteRecord(int RecordKind)
{
    if (AddNewMode) {
        msgBox(LoadResStringEx(148), MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    if (RecordKind < 0 || RecordKind > 2)
        return;
    const bool empty =
        RecordKind == 2 ? ListView1->topLevelItemCount() == 0
                        : (Data1[RecordKind]->noCurrentRow() || Combo1[RecordKind]->count() == 0);
    if (empty) {
        msgBox(LoadResStringEx(127), MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    if (msgBox(LoadResStringEx(128), MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::No) !=
        MsgResult::Yes)
        return;
    if (RecordKind == 2) {
        DeleteSelectedService();
        return;
    }
    const int k = RecordKind;
    RecordPicker* c = Combo1[k];
    const int deleted = int(bindingKey(k));
    // The entry that follows the deleted one (or the first) takes its place.
    const int following = followingEntry(k, deleted);
    DbEngine::clearErrors();
    try {
        Data1[k]->Delete();
    } catch (const std::exception& e) {
        if (RecordBinding::rowDeletedElsewhere(e)) {
            // Another workstation was first: the record is gone all the same.
            recordDeletedElsewhere(k);
            return;
        }
        // Nothing was deleted: picker, caption and fields stay on the record.
        msgBox(GetDAOErrors(e), MsgIcon::Critical, MsgButtons::Ok);
        DbEngine::clearErrors();
        return;
    }
    RecordChanged[k] = false;
    c->removeKey(deleted);
    // The records are read again, so that picker, caption and fields name one record
    // that exists: another workstation may have deleted the one that follows, which is
    // then said as a pick of it would say it, and the one after it shown.
    if (following != Records::NoKey && recordGone(k, following))
        showRecordsAsTheyAre(k, following, Records::NoKey,
                             Records::goneElsewhereText(c->itemText(c->rowOfKey(following))));
    else
        showRecordsAsTheyAre(k, Records::NoKey, following, QString());
}

// --- Records deleted at another workstation.

QString frmMain::shownRecordText(int k) const
{
    const RecordPicker* c = Combo1[k];
    const int row = c->rowOfKey(c->shownKey());
    if (row >= 0)
        return c->itemText(row);
    const QString boxes = displayTextFromBoxes(k);
    return boxes.isEmpty() ? QStringLiteral("selected item") : boxes;
}

void frmMain::recordDeletedElsewhere(int k, int wantedKey, const QString& message)
{
    showRecordsAsTheyAre(k, Combo1[k]->shownKey(), wantedKey,
                         message.isEmpty() ? Records::deletedElsewhereText(shownRecordText(k))
                                           : message);
}

void frmMain::showRecordsAsTheyAre(int k, int lostKey, int wantedKey, const QString& message)
{
    DbEngine::clearErrors();
    // The entry that followed the lost one takes its place, as after a delete here.
    const int followingKey = followingEntry(k, lostKey);
    RecordChanged[k] = false;
    readPickerAgain(k, wantedKey, followingKey);
    // Another customer: the computers follow at the next move to their tab.
    if (k == 0)
        setTabCaption(2, LoadResStringEx(102));
    UpdateToolbarButtons();
    // Said over the records as they now are: nothing of the lost one stays behind it.
    if (!message.isEmpty())
        msgBox(message, MsgIcon::Exclamation, MsgButtons::Ok);
}

int frmMain::followingEntry(int k, int key) const
{
    const RecordPicker* c = Combo1[k];
    const int row = c->rowOfKey(key);
    if (row < 0 || c->count() < 2)
        return Records::NoKey;
    return c->keyAt(row + 1 < c->count() ? row + 1 : 0);
}

bool frmMain::recordGone(int k, qint64 key)
{
    if (key == Records::NoKey)
        return false;
    const DbEngine::ErrorsKept kept;
    try {
        ::Database& db = Data1[k]->Database();
        return k == 0 ? !Records::customerExists(db, key) : !Records::computerExists(db, key);
    } catch (const std::exception&) {
        return false; // not known: the record is taken as it is listed
    }
}

void frmMain::readPickerAgain(int k, int wantedKey, int followingKey)
{
    RecordChanged[k] = false;
    FillingControls = true;
    try {
        Data1[k]->Refresh(RefreshMode::DiscardChanges);
    } catch (const std::exception& e) {
        // Not read again (the file is busy, say): the binding stands on no row, so
        // the next pick or refresh reads on.
        FillingControls = false;
        const QString failure = GetDAOErrors(e);
        DbEngine::clearErrors();
        msgBox(failure, MsgIcon::Critical, MsgButtons::Ok);
        UpdateToolbarButtons();
        return;
    }
    FillingControls = false;
    fillPicker(k);
    showListedRecord(k, Combo1[k]->rowOfKey(wantedKey) >= 0 ? wantedKey : followingKey);
}

void frmMain::showListedRecord(int k, int key)
{
    RecordPicker* c = Combo1[k];
    if (c->count() == 0 || c->rowOfKey(key) < 0 || key == bindingKey(k))
        return;
    FillingControls = true;
    try {
        Data1[k]->FindFirst(keyField(k) + QLatin1Char('=') + QString::number(key));
    } catch (const std::exception&) {
        // Stays on the row the fill has shown.
    }
    FillingControls = false;
    DbEngine::clearErrors();
    if (c->showKey(int(bindingKey(k))))
        setTabCaption(k + 1, c->currentText());
    ComboLastIndex[k] = c->currentIndex();
}

void frmMain::newComputerOwnerGone()
{
    RecordChanged[1] = false;
    AddNewMode = false;
    SetStatusText(QString());
    const QString message = Records::ownerDeletedElsewhereText(shownRecordText(0));
    showRecordsAsTheyAre(0, Combo1[0]->shownKey(), Records::NoKey, QString());
    try {
        Data1[1]->CancelUpdate();
    } catch (const std::exception&) {
        // The computer shown before the new one went with the customer.
    }
    DbEngine::clearErrors();
    // The computers are those of the customer now shown, so that the next new computer
    // is saved for the customer the person sees.
    readComputersAgain();
    UpdateToolbarButtons();
    // Said once the new computer is dropped and the records are shown as they now are.
    msgBox(message, MsgIcon::Exclamation, MsgButtons::Ok);
}

bool frmMain::shownCustomerGone()
{
    if (Combo1[0]->currentKey() == Records::NoKey)
        return false;
    const DbEngine::ErrorsKept kept;
    try {
        return !Records::customerExists(Data1[0]->Database(), Combo1[0]->currentKey());
    } catch (const std::exception&) {
        return false; // not known: the failure that asked is reported as it is
    }
}

void frmMain::readComputersAgain()
{
    try {
        refreshBinding(1, computersQuery());
        fillPicker(1, true);
    } catch (const std::exception& e) {
        const QString failure = GetDAOErrors(e);
        DbEngine::clearErrors();
        msgBox(failure, MsgIcon::Critical, MsgButtons::Ok);
    }
}

// --- Links.

void frmMain::Command1_Click(int Index)
{
    OpenLink(boxText(Index + 15), Index != 0);
}

void frmMain::OpenLink(const QString& Target, bool IsWeb)
{
    const Records::LinkKind kind = IsWeb ? Records::LinkKind::Web : Records::LinkKind::Mail;
    const Records::LinkTarget t = Records::linkTarget(kind, Target);
    switch (t.outcome) {
    case Records::LinkTarget::Outcome::Nothing:
        return;
    case Records::LinkTarget::Outcome::Refuse:
        msgBox(LoadResStringEx(t.messageId), MsgIcon::Exclamation, MsgButtons::Ok);
        Text1[Records::linkBox(kind)]->setFocus();
        return;
    case Records::LinkTarget::Outcome::Open:
        ShellOpen(this, t.address);
        return;
    }
}

// --- Tabs and the master-detail chain.

QString frmMain::computersQuery() const
{
    return computersQueryOf(Combo1[0]->currentKey());
}

QString frmMain::servicesQuery() const
{
    return servicesQueryOf(Combo1[1]->currentKey());
}

QString frmMain::computersQueryOf(qint64 custKey) const
{
    return Records::computersRecordSource(QueryDefIndex, int(custKey));
}

QString frmMain::servicesQueryOf(qint64 machineKey) const
{
    return Records::servicesRecordSource(
        QueryDefIndex, int(machineKey),
        Records::ServicesSort{LVWSorted, LVWSortField, LVWSortOrder});
}

void frmMain::refreshBinding(int k, const QString& source)
{
    // A change the flags do not track (a date) is written before the rows are read
    // again, as a move would write it.
    QString gone;
    if (Data1[k]->anyDataChanged() && !Data1[k]->noCurrentRow()) {
        try {
            Data1[k]->UpdateRecord();
        } catch (const std::exception& e) {
            if (k > 1 || !RecordBinding::rowDeletedElsewhere(e))
                throw;
            // Its record is gone; the rows are read again below, and then it is said.
            DbEngine::clearErrors();
            gone = Records::deletedElsewhereText(shownRecordText(k));
        }
    }
    const auto sayGone = [&gone] {
        if (!gone.isEmpty())
            msgBox(gone, MsgIcon::Exclamation, MsgButtons::Ok);
    };
    const QString previous = Data1[k]->RecordSource();
    Data1[k]->setRecordSource(source);
    DbEngine::idle();
    FillingControls = true;
    try {
        Data1[k]->Refresh();
    } catch (...) {
        FillingControls = false;
        // Not read (the file held elsewhere, say): the source names the rows still held,
        // so that the next move to the tab reads them again.
        Data1[k]->setRecordSource(previous);
        sayGone();
        throw;
    }
    FillingControls = false;
    sayGone();
}

QString frmMain::readComputersOfPicked()
{
    const QString q = computersQuery();
    RecordPicker* c = Combo1[1];
    // The same customer's computers: the one shown stays shown, or, gone meanwhile, is
    // said to be and the one that followed it shown.
    const bool same = q.compare(Data1[1]->RecordSource(), Qt::CaseInsensitive) == 0;
    const int shown = same ? c->shownKey() : Records::NoKey;
    const QString shownText = shown != Records::NoKey ? shownRecordText(1) : QString();
    const int following = followingEntry(1, shown);
    refreshBinding(1, q);
    // The picker lists the rows the binding now holds, each read once as it is listed
    // (the binding has read only their keys).
    fillPicker(1, true);
    if (shown == Records::NoKey)
        return {};
    const bool listed = c->rowOfKey(shown) >= 0;
    showListedRecord(1, listed ? shown : following);
    return listed ? QString() : Records::goneElsewhereText(shownText);
}

void frmMain::rebuildChain(int to)
{
    // Every move, left or right, looks up the customer shown and reads again the
    // computers and services up to the tab it goes to, whichever tab it starts from,
    // for the same customer or computer too: another workstation may have added or
    // deleted them. A customer deleted elsewhere has no computers to show: the
    // customers are read again, and the computers are those of the customer that
    // followed it. A computer deleted elsewhere is found by the reading of its
    // customer's computers, which shows the one that followed it. Either is said once,
    // when the tab moved to shows the records as they now are.
    SetStatusText(QStringLiteral("Working... Please Wait..."));
    QString gone;
    if (shownCustomerGone()) {
        gone = Records::goneElsewhereText(shownRecordText(0));
        showRecordsAsTheyAre(0, Combo1[0]->shownKey(), Records::NoKey, QString());
    }
    const auto sayGone = [&gone] {
        if (!gone.isEmpty())
            msgBox(gone, MsgIcon::Exclamation, MsgButtons::Ok);
    };
    try {
        if (to >= 2) {
            const QString computerGone = readComputersOfPicked();
            if (gone.isEmpty())
                gone = computerGone;
        }
        if (to == 3) {
            const QString s = servicesQuery();
            // The same computer's services keep the row selected.
            const QString selected = s.compare(Data1[2]->RecordSource(), Qt::CaseInsensitive) == 0
                                         ? m_services->SelectedKey()
                                         : QString();
            refreshBinding(2, s);
            FillServicesListView(selected);
            UpdateServiceButtons();
        }
    } catch (...) {
        sayGone();
        throw;
    }
    SetStatusText(QString());
    sayGone();
}

void frmMain::TabStrip1_Click()
{
    const int now = selectedTab();
    const int old = CurrentTab;
    if (now == old)
        return;
    if (SaveRecord(old) == 0) {
        const QSignalBlocker block(m_tabBar);
        m_tabBar->setCurrentIndex(old - 1);
        return;
    }
    QString pending;
    auto step = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const DbException& e) {
            pending = QStringLiteral("[%1] %2").arg(e.number()).arg(e.description());
        } catch (const std::exception& e) {
            pending = QStringLiteral("[0] ") + QString::fromUtf8(e.what());
        }
    };
    step([&] { UpdateServiceButtons(); });
    step([&] {
        if (TabImagesMissing)
            return;
        const QString oldKey = tabImageKey(old) + QLatin1Char('X');
        QString newKey = tabImageKey(now);
        newKey.chop(1);
        for (auto [tab, key] : {std::pair{old, oldKey}, std::pair{now, newKey}}) {
            m_tabBar->setTabIcon(tab - 1, ImageList1[0].icon(key));
            m_tabBar->setProperty(QStringLiteral("imageKey%1").arg(tab - 1).toLatin1().constData(),
                                  key);
        }
    });
    Picture1[old - 1]->hide();
    Picture1[now - 1]->show();
    step([&] { UpdateToolbarButtons(); });

    // Every move rebuilds the chain up to the tab moved to: the customer shown is looked
    // up, and the computers of the customer shown and, on the services tab, the
    // services of the computer shown are read again.
    step([&] { rebuildChain(now); });
    CurrentTab = now;
    if (!pending.isEmpty()) {
        SetStatusText(QString());
        msgBox(QStringLiteral("An unexpected error has occured - ") + pending, MsgIcon::Exclamation,
               MsgButtons::Ok);
        DbEngine::clearErrors();
    }
}
