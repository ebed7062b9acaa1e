// The customer and computer tabs of the main window: the master-detail chain, the
// record pickers and their search boxes, change tracking, validation, saving,
// add-new mode, deletion and the two address buttons.

#include "mainwindow/frmMain.h"

#include "data/DbError.h"
#include "widgets/DataControl.h"
#include "widgets/DateBox.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Joins message lines in the save and validation texts.
const QString CRLF = QStringLiteral("\r\n");

// Kind 0 is the customer binding and any other kind the computer one. The field builds FindFirst
// criteria and reads keys.
QString keyField(int k)
{
    return k == 0 ? QStringLiteral("CustID") : QStringLiteral("MachineID");
}

/// The display text of a customer from its parts (the same rule for a stored row and
/// for the boxes).
QString customerText(bool firmAddress, const QString& firm, const QString& surname,
                     const QString& given, const QString& nick)
{
    // trimmed() strips all whitespace, not only spaces, so a firm name of tabs alone also counts
    // as blank here.
    if (firmAddress && !firm.trimmed().isEmpty())
        return firm.trimmed();
    QString t = surname + QStringLiteral(", ") + given;
    if (!nick.isEmpty())
        t += QStringLiteral(" - ") + nick;
    return t;
}

bool lessText(const QString& a, const QString& b)
{
    // A case-insensitive order, which pickerAdd and pickerFill both keep.
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

QString engineLines()
{
    return GetDAOErrors();
}

} // namespace

// --- Pickers.

int frmMain::pickerCount(int k) const
{
    return Combo1[k]->count();
}

int frmMain::pickerCurrent(int k) const
{
    return Combo1[k]->currentIndex();
}

qint64 frmMain::pickerKey(int k, int pos) const
{
    // The key is stored in the item's data (Qt::UserRole, as pickerFill sets it).
    return Combo1[k]->itemData(pos).toLongLong();
}

QString frmMain::pickerText(int k, int pos) const
{
    return Combo1[k]->itemText(pos);
}

void frmMain::pickerSelect(int k, int pos)
{
    // Signals are blocked, so a selection made by code triggers none of the handlers connected to
    // the picker.
    const QSignalBlocker block(Combo1[k]);
    Combo1[k]->setCurrentIndex(pos);
}

int frmMain::pickerFindKey(int k, qint64 key) const
{
    // Searches the Qt::UserRole data that pickerFill and pickerAdd set. It gives -1 when no entry
    // has the key.
    return Combo1[k]->findData(key);
}

int frmMain::pickerFindPrefix(int k, const QString& text) const
{
    // Returns the first entry whose text starts with the typed text, ignoring case. Empty text
    // matches entry 0. Example: "sm" finds "Smith, Ann".
    for (int i = 0; i < Combo1[k]->count(); ++i)
        if (Combo1[k]->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

int frmMain::pickerAdd(int k, const QString& text, qint64 key)
{
    int pos = 0;
    const int n = Combo1[k]->count();
    // Skips every entry that is not greater than text, so an equal text goes after the entries
    // already there. Example: with "Ann", "bob", "Cy", adding "Bob" stops before "Cy" at position
    // 2.
    while (pos < n && !lessText(text, Combo1[k]->itemText(pos)))
        ++pos;
    const QSignalBlocker block(Combo1[k]);
    const int current = Combo1[k]->currentIndex();
    Combo1[k]->insertItem(pos, text, key);
    // An insert at or before the selected entry shifts it by one, so the same entry stays
    // selected. A selection of -1 stays -1.
    Combo1[k]->setCurrentIndex(current >= pos ? current + 1 : current);
    return pos;
}

void frmMain::pickerRemove(int k, int pos)
{
    const QSignalBlocker block(Combo1[k]);
    Combo1[k]->removeItem(pos);
}

void frmMain::pickerFill(int k, QList<std::pair<QString, qint64>> entries)
{
    // The stable sort keeps the read order for texts that are equal ignoring case. Keys are not
    // compared.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return lessText(a.first, b.first); });
    const QSignalBlocker block(Combo1[k]);
    Combo1[k]->clear();
    auto* model = new QStandardItemModel(Combo1[k]);
    QList<QStandardItem*> items;
    items.reserve(entries.size());
    for (const auto& e : entries) {
        auto* item = new QStandardItem(e.first);
        item->setData(e.second, Qt::UserRole);
        items << item;
    }
    // An empty list is not appended, so the model simply has no rows.
    if (!items.isEmpty())
        model->appendColumn(items);
    // The combo box deletes the model it owned before.
    Combo1[k]->setModel(model);
    // A fill leaves nothing selected; the caller selects the entry it wants.
    Combo1[k]->setCurrentIndex(-1);
}

void frmMain::pickerBackToShown(int k)
{
    // While adding, no entry is selected, since the new record has none. Otherwise the shown
    // record's entry is selected, or none if it is gone.
    pickerSelect(k, AddNewMode ? -1 : pickerFindKey(k, m_shownKey[k]));
}

qint64 frmMain::selectedKey(int k) const
{
    const int p = pickerCurrent(k);
    // Gives -1 when nothing is selected, the same value the record sources use for no key.
    return p < 0 ? -1 : pickerKey(k, p);
}

bool frmMain::pickerHasEntries(int k) const
{
    // Guards against a picker that has not been created yet.
    return Combo1[k] && pickerCount(k) > 0;
}

bool frmMain::pickerHasSelection(int k) const
{
    return Combo1[k] && pickerCurrent(k) != -1;
}

// --- Display texts.

QString frmMain::displayTextFromBoxes(int k) const
{
    // Box 19 is MachineName. A customer's text is built from Check1 and boxes 6, 0, 1 and 2
    // (FirmName, Surname, GivenName, NickName), by the same rule as a stored row.
    if (k == 1)
        return boxText(19);
    return customerText(Check1->isChecked(), boxText(6), boxText(0), boxText(1), boxText(2));
}

QString frmMain::displayTextOfRow(int k) const
{
    Recordset& rs = Data1[k]->Recordset();
    // Reads the binding's current row. A Null FirmAddress reads as false.
    auto f = [&](const char* name) { return rs.field(QString::fromLatin1(name)).toString(); };
    if (k == 1)
        return f("MachineName");
    return customerText(rs.field(QStringLiteral("FirmAddress")).toBool(), f("FirmName"),
                        f("Surname"), f("GivenName"), f("NickName"));
}

void frmMain::fillPicker(int k)
{
    // While this is set, Text1_Change and Check1_Click ignore the box updates that the moves
    // cause.
    FillingControls = true;
    QList<std::pair<QString, qint64>> entries;
    try {
        Recordset& rs = Data1[k]->Recordset();
        if (rs.isOpen()) {
            // The bookmark is saved and set back, so reading every row leaves the binding on its
            // row. A read failure is swallowed, and the entries read before it still fill the
            // picker.
            const Bookmark shown = Data1[k]->bookmark();
            rs.moveFirst();
            while (!rs.eof()) {
                entries.emplace_back(displayTextOfRow(k), rs.field(keyField(k)).toLongLong());
                rs.moveNext();
            }
            if (shown != NoBookmark)
                rs.setBookmark(shown);
        }
    } catch (const std::exception&) {
    }
    // Clears the errors that a swallowed failure left in the engine.
    DbEngine::clearErrors();
    pickerFill(k, entries);
    // With no rows, the tab shows placeholder 101 or 102, its fields lock, and no record counts as
    // shown.
    if (entries.isEmpty()) {
        setTabCaption(k + 1, LoadResStringEx(101 + k));
        LockFields(k + 1, true);
        ComboLastIndex[k] = -1;
        m_shownKey[k] = -1;
        UpdateToolbarButtons();
        FillingControls = false;
        return;
    }
    try {
        // The binding's first row, in source order, becomes the record shown. It need not be the
        // picker's first entry, because the picker is sorted by text.
        Data1[k]->MoveFirst();
        m_shownKey[k] = Data1[k]->Recordset().field(keyField(k)).toLongLong();
    } catch (const std::exception&) {
        m_shownKey[k] = -1;
    }
    DbEngine::clearErrors();
    // The entry of the row the binding shows, found by its key (display texts need
    // not be unique).
    const int pos = pickerFindKey(k, m_shownKey[k]);
    pickerSelect(k, pos);
    ComboLastIndex[k] = pos;
    // An empty display text leaves the tab caption as it was.
    if (pos >= 0 && !pickerText(k, pos).isEmpty())
        setTabCaption(k + 1, pickerText(k, pos));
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
    // -1 means the picker was cleared. Picking the record already shown does nothing unless a
    // record is being added; then any pick leaves the new record.
    const int p = pickerCurrent(Index);
    if (p == -1)
        return;
    const qint64 picked = pickerKey(Index, p);
    if (!AddNewMode && picked == m_shownKey[Index])
        return;
    // On 0, SaveRecordOnSelect has already put the picker back, and the user stays on the record.
    if (SaveRecordOnSelect(Index) == 0)
        return;
    bool found = false;
    try {
        // The criteria read like "CustID=42". If the search throws, the picker returns to the
        // record shown.
        found =
            Data1[Index]->FindFirst(keyField(Index) + QLatin1Char('=') + QString::number(picked));
    } catch (const std::exception&) {
        DbEngine::clearErrors();
        pickerBackToShown(Index);
        return;
    }
    const int at = pickerFindKey(Index, picked);
    // The record is gone from the file: message 118 names its entry, or "selected item" when the
    // key has no entry.
    if (!found) {
        const QString text = at >= 0 ? pickerText(Index, at) : QStringLiteral("selected item");
        msgBox(LoadResStringEx(118, {{QStringLiteral("%1"), text}}), MsgIcon::Exclamation,
               MsgButtons::Ok);
        // The entry names a record that is gone: drop it, stay on the record shown.
        if (at >= 0)
            pickerRemove(Index, at);
        pickerBackToShown(Index);
        ComboLastIndex[Index] = pickerCurrent(Index);
        UpdateToolbarButtons();
        return;
    }
    m_shownKey[Index] = picked;
    ComboLastIndex[Index] = at;
    pickerSelect(Index, at);
    setTabCaption(Index + 1, pickerText(Index, at));
    // A new customer leaves tab 2's caption at placeholder 102 until the tab is opened and the
    // computers are read.
    if (Index == 0)
        setTabCaption(2, LoadResStringEx(102));
    try {
        // A failure while renaming the entry is ignored; the move itself has already happened.
        UpdateComboItemText();
    } catch (...) {
    }
    UpdateToolbarButtons();
}

void frmMain::Text2_Change(int Index)
{
    // Typing selects the first entry with that prefix, then acts as a click on it. A text with no
    // match, or a match already selected, does nothing.
    const int found = pickerFindPrefix(Index, Text2[Index]->text());
    if (found < 0 || found == pickerCurrent(Index))
        return;
    pickerSelect(Index, found);
    Combo1_Click(Index);
}

void frmMain::UpdateComboItemText()
{
    // The services tab has no picker. On the other tabs, the selected entry takes the text built
    // from the boxes when the text differs in any character.
    const int t = selectedTab();
    if (t == 3)
        return;
    const int k = t - 1;
    const int pos = pickerCurrent(k);
    if (pos < 0)
        return;
    const QString text = displayTextFromBoxes(k);
    if (text != pickerText(k, pos)) {
        ReplaceComboItem(k, text, pos);
        pickerSelect(k, pickerFindKey(k, m_shownKey[k]));
        setTabCaption(t, text);
    }
}

// --- Change tracking and locking.

void frmMain::Text1_Change(int Index)
{
    if (FillingControls)
        return;
    // Boxes 0 to 18 are customer boxes; boxes 19 to 36, 39 and 40 are computer boxes; any other
    // box is a services box. Example: box 39 gives 1 and box 37 gives 2. For k 2 the flag is set
    // false, and DataChanged is not called.
    const int k = Index <= 18 ? 0 : (Index <= 36 || Index == 39 || Index == 40) ? 1 : 2;
    RecordChanged[k] = k < 2 && Data1[k]->DataChanged(Text1[Index]);
    UpdateToolbarButtons();
}

void frmMain::Check1_Click()
{
    if (FillingControls)
        return;
    // Check1 exists only on the customer tab.
    RecordChanged[0] = Data1[0]->DataChanged(Check1);
    UpdateToolbarButtons();
}

void frmMain::LockFields(int TabIndex, bool Lock)
{
    // Only boxes on this tab's panel change; null slots in Text1 are skipped.
    for (QWidget* w : Text1) {
        if (!w || w->parentWidget() != Picture1[TabIndex - 1])
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(Lock);
        else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            e->setReadOnly(Lock);
    }
    // The date pickers and the check box belong to the customer tab only.
    if (TabIndex == 1) {
        for (DateBox* d : DTPicker1)
            d->setEnabled(!Lock);
        Check1->setEnabled(!Lock);
    }
}

// --- Validation and saving.

QString frmMain::ValidateRecord(qint16& FirstMissing, int RecordKind) const
{
    struct Required
    {
        int box;
        int text;
    };
    // Each pair is a Text1 box and its message id: the same boxes and messages as
    // Records::requiredFields.
    static const QList<Required> customer{{0, 119}, {1, 120},  {7, 121},
                                          {8, 122}, {10, 123}, {11, 124}};
    static const QList<Required> computer{{19, 125}};
    FirstMissing = -1;
    // A kind other than 0 or 1 answers "" with FirstMissing -1, so the record counts as complete.
    if (RecordKind != 0 && RecordKind != 1)
        return {};
    QString result, sep;
    for (const Required& r : RecordKind == 0 ? customer : computer) {
        // trimmed() also drops tabs and line breaks, so a box holding only those counts as empty
        // here.
        if (!boxText(r.box).trimmed().isEmpty())
            continue;
        if (FirstMissing < 0)
            FirstMissing = qint16(r.box);
        // The first message has no separator; each later one is preceded by CR LF.
        result += sep + LoadResStringEx(r.text);
        sep = CRLF;
    }
    return result;
}

void frmMain::ReplaceComboItem(int ComboIndex, const QString& Text, int ItemIndex)
{
    // Only the text changes; the entry keeps its key and its position, and nothing is re-sorted.
    const QSignalBlocker block(Combo1[ComboIndex]);
    Combo1[ComboIndex]->setItemText(ItemIndex, Text);
}

void frmMain::reportSaveFailure(int textId, int tab)
{
    // "%1" becomes the tab number, followed by the engine's error lines. The errors are then
    // cleared so that they do not reach the next report.
    msgBox(LoadResStringEx(textId, {{QStringLiteral("%1"), tab}}) + CRLF + engineLines(),
           MsgIcon::Critical, MsgButtons::Ok);
    DbEngine::clearErrors();
}

qint32 frmMain::SaveRecord(int TabIndex)
{
    // The services tab, and a TabIndex below 1, have no record to save here.
    if (TabIndex == 3 || TabIndex < 1)
        return 1;
    const int k = TabIndex - 1;
    if (!RecordChanged[k] && !AddNewMode)
        return 1;
    qint16 FirstMissing = -1;
    const QString missing = ValidateRecord(FirstMissing, k);
    // Yes keeps the user on the record (0), with the focus on the first missing box. No drops the
    // edits and lets the caller go on (1).
    if (!missing.isEmpty()) {
        if (msgBox(LoadResStringEx(126, {{QStringLiteral("%1"), missing}}), MsgIcon::Exclamation,
                   MsgButtons::YesNo, MsgResult::Yes) == MsgResult::Yes) {
            if (FirstMissing >= 0)
                Text1[FirstMissing]->setFocus();
            return 0;
        }
        try {
            // Reloads the boxes from the stored row. A failure is ignored, because the edits are
            // being dropped anyway.
            Data1[k]->UpdateControls();
        } catch (const std::exception&) {
        }
        RecordChanged[k] = false;
        // Cancelling the pending new record may fail; message 1045 reports it, and the routine
        // still goes on.
        if (AddNewMode) {
            AddNewMode = false;
            try {
                Data1[k]->CancelUpdate();
            } catch (const std::exception&) {
                reportSaveFailure(1045, TabIndex);
            }
            if (pickerCount(k) == 0)
                LockFields(TabIndex, true);
        }
        DbEngine::clearErrors();
        // Picker, ComboLastIndex and caption go back to the record shown, or to placeholder 101 or
        // 102 when there is none.
        const int pos = pickerFindKey(k, m_shownKey[k]);
        pickerSelect(k, pos);
        ComboLastIndex[k] = pos;
        setTabCaption(TabIndex, pickerCount(k) == 0 || pos < 0 ? LoadResStringEx(101 + k)
                                                               : pickerText(k, pos));
        SetStatusText(QString());
        UpdateToolbarButtons();
        return 1;
    }

    if (AddNewMode) {
        // Written first; only a successful write leaves add-new mode.
        try {
            // A new computer is owned by the selected customer; with none selected, CustID is -1.
            if (k == 1)
                Data1[1]->Recordset().setField(QStringLiteral("CustID"), selectedKey(0));
            Data1[k]->UpdateRecord();
            // Moving to lastModified puts the binding on the row just written, so its text and key
            // can be read.
            Data1[k]->setBookmark(Data1[k]->Recordset().lastModified());
        } catch (const std::exception&) {
            reportSaveFailure(1043, TabIndex);
            return 0;
        }
        AddNewMode = false;
        RecordChanged[k] = false;
        SetStatusText(QString());
        QString text;
        qint64 key = -1;
        try {
            // If the new row cannot be read, the entry is added with text "" and key -1.
            text = displayTextOfRow(k);
            key = Data1[k]->Recordset().field(keyField(k)).toLongLong();
        } catch (const std::exception&) {
            DbEngine::clearErrors();
        }
        // The new entry goes to its sorted place and becomes the selected, shown record.
        const int pos = pickerAdd(k, text, key);
        pickerSelect(k, pos);
        ComboLastIndex[k] = pos;
        m_shownKey[k] = key;
        setTabCaption(TabIndex, text);
        UpdateToolbarButtons();
        return 1;
    }

    try {
        Data1[k]->UpdateRecord();
    } catch (const std::exception&) {
        reportSaveFailure(1044, TabIndex);
        return 0;
    }
    RecordChanged[k] = false;
    // An edited record keeps its entry; the entry is renamed only when the display text differs,
    // letter case included.
    const int pos = pickerFindKey(k, m_shownKey[k]);
    const QString text = displayTextFromBoxes(k);
    if (pos >= 0 && pickerText(k, pos) != text) {
        ReplaceComboItem(k, text, pos);
        pickerSelect(k, pos);
        setTabCaption(TabIndex, text);
    }
    SetStatusText(QString());
    UpdateToolbarButtons();
    return 1;
}

qint32 frmMain::SaveRecordOnSelect(int Index)
{
    // Index is the record kind (0 or 1). picked is the entry the user has just chosen, taken
    // before anything moves the selection.
    if (!RecordChanged[Index] && !AddNewMode)
        return 1;
    const qint64 picked = selectedKey(Index);
    // Finds the picked entry again by key, because inserting or renaming entries can shift
    // positions.
    auto backToPicked = [&] { pickerSelect(Index, pickerFindKey(Index, picked)); };
    qint16 FirstMissing = -1;
    const QString missing = ValidateRecord(FirstMissing, Index);
    if (!missing.isEmpty()) {
        if (msgBox(LoadResStringEx(126, {{QStringLiteral("%1"), missing}}), MsgIcon::Exclamation,
                   MsgButtons::YesNo, MsgResult::Yes) == MsgResult::Yes) {
            // Yes: the picker leaves the picked entry and shows the record still being edited.
            pickerBackToShown(Index);
            if (FirstMissing >= 0)
                Text1[FirstMissing]->setFocus();
            return 0;
        }
        // No: the edits are dropped and 1 is returned, so Combo1_Click goes on to the picked
        // record.
        try {
            Data1[Index]->UpdateControls();
        } catch (const std::exception&) {
        }
        DbEngine::clearErrors();
        RecordChanged[Index] = false;
        AddNewMode = false;
        SetStatusText(QString());
        return 1;
    }

    if (AddNewMode) {
        try {
            if (Index == 1)
                Data1[1]->Recordset().setField(QStringLiteral("CustID"), selectedKey(0));
            Data1[Index]->UpdateRecord();
            Data1[Index]->setBookmark(Data1[Index]->Recordset().lastModified());
        } catch (const std::exception&) {
            // The picker is put back before the message, so it names the record still being
            // edited.
            pickerBackToShown(Index);
            reportSaveFailure(1043, Index + 1);
            return 0;
        }
        AddNewMode = false;
        RecordChanged[Index] = false;
        SetStatusText(QString());
        QString text;
        qint64 key = -1;
        try {
            text = displayTextOfRow(Index);
            key = Data1[Index]->Recordset().field(keyField(Index)).toLongLong();
        } catch (const std::exception&) {
            DbEngine::clearErrors();
        }
        // The new entry is sorted in, but the selection stays on the entry the user picked.
        pickerAdd(Index, text, key);
        m_shownKey[Index] = key;
        backToPicked();
        setTabCaption(Index + 1, text);
        return 1;
    }

    // The edited record is written here, before the move, so that a failed write
    // keeps the person on the record with what they typed.
    try {
        Data1[Index]->UpdateRecord();
    } catch (const std::exception&) {
        pickerBackToShown(Index);
        reportSaveFailure(1044, Index + 1);
        return 0;
    }
    RecordChanged[Index] = false;
    // left is the entry of the record being left; it is renamed when its display text changed.
    const int left = pickerFindKey(Index, m_shownKey[Index]);
    const QString text = displayTextFromBoxes(Index);
    if (left >= 0 && pickerText(Index, left) != text) {
        ReplaceComboItem(Index, text, left);
        backToPicked();
        setTabCaption(Index + 1, text);
    }
    SetStatusText(QString());
    return 1;
}

// --- Adding and deleting.

void frmMain::EnterAddNewMode()
{
    if (AddNewMode) {
        // Message 129 is shown when add-new mode is already on.
        msgBox(LoadResStringEx(129), MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    SetStatusText(QStringLiteral("Add new mode..."));
    const int t = selectedTab();
    try {
        if (t == 3) {
            // On the services tab the work goes to ShowServiceDetails(0), and AddNewMode is not
            // set.
            ShowServiceDetails(0);
            SetStatusText(QString());
        } else {
            const int k = t - 1;
            LockFields(t, false);
            // The picker clears and the captions show placeholders. Tab 2's caption shows
            // placeholder 102 whichever kind is being added.
            pickerSelect(k, -1);
            ComboLastIndex[k] = -1;
            if (t == 1)
                setTabCaption(1, LoadResStringEx(101));
            setTabCaption(2, LoadResStringEx(102));
            // The boxes cleared by AddNew do not set a change flag. The flag is reset before the
            // exception is passed on.
            FillingControls = true;
            try {
                Data1[k]->AddNew();
            } catch (...) {
                FillingControls = false;
                throw;
            }
            FillingControls = false;
            AddNewMode = true;
        }
        UpdateToolbarButtons();
    } catch (const std::exception& e) {
        SetStatusText(QString());
        AddNewMode = false;
        // A DbException gives its number and description; any other exception gives 0 and its
        // what() text.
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
        // Message 148 refuses a delete during add-new mode.
        msgBox(LoadResStringEx(148), MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    if (RecordKind < 0 || RecordKind > 2)
        return;
    // The services list is empty when it has no items; a record tab is empty when it has no
    // current row or no picker entries. Either case gives message 127.
    const bool empty = RecordKind == 2
                           ? ListView1->topLevelItemCount() == 0
                           : (Data1[RecordKind]->noCurrentRow() || pickerCount(RecordKind) == 0);
    if (empty) {
        msgBox(LoadResStringEx(127), MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    // The delete question defaults to No.
    if (msgBox(LoadResStringEx(128), MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::No) !=
        MsgResult::Yes)
        return;
    if (RecordKind == 2) {
        DeleteSelectedService();
        return;
    }
    const int k = RecordKind;
    try {
        Data1[k]->Delete();
    } catch (const std::exception&) {
        // Nothing was deleted: picker, caption and fields stay on the record.
        msgBox(engineLines(), MsgIcon::Critical, MsgButtons::Ok);
        DbEngine::clearErrors();
        return;
    }
    RecordChanged[k] = false;
    // The entry is found by the shown key and removed. p then marks the entry that followed, or 0
    // when the last entry was removed. Example: with four entries, deleting position 3 leaves
    // three, so p becomes 0.
    int p = pickerFindKey(k, m_shownKey[k]);
    if (p >= 0)
        pickerRemove(k, p);
    if (pickerCount(k) == 0) {
        LockFields(k + 1, true);
        setTabCaption(k + 1, LoadResStringEx(101 + k));
        pickerSelect(k, -1);
        ComboLastIndex[k] = -1;
        m_shownKey[k] = -1;
        try {
            // The binding moves to no row; a failure is ignored.
            Data1[k]->MoveFirst();
        } catch (const std::exception&) {
        }
        DbEngine::clearErrors();
    } else {
        if (p < 0 || p >= pickerCount(k))
            p = 0;
        const qint64 key = pickerKey(k, p);
        // The binding follows the entry now selected, so picker, caption and fields
        // name one record.
        FillingControls = true;
        // The boxes reloading on FindFirst must not set a change flag; a failed search is ignored.
        try {
            Data1[k]->FindFirst(keyField(k) + QLatin1Char('=') + QString::number(key));
        } catch (const std::exception&) {
        }
        FillingControls = false;
        DbEngine::clearErrors();
        pickerSelect(k, p);
        ComboLastIndex[k] = p;
        m_shownKey[k] = key;
        setTabCaption(k + 1, pickerText(k, p));
    }
    // A deleted customer leaves tab 2's caption at placeholder 102.
    if (k == 0)
        setTabCaption(2, LoadResStringEx(102));
    UpdateToolbarButtons();
}

// --- Links.

void frmMain::Command1_Click(int Index)
{
    // Index 0 opens box 15 as a mail address; any other Index opens box Index + 15 as a web
    // address.
    OpenLink(boxText(Index + 15), Index != 0);
}

void frmMain::OpenLink(const QString& Target, bool IsWeb)
{
    QString t = Target.trimmed();
    if (t.isEmpty())
        return;
    const bool hasWeb = t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                        t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const bool hasMail = t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    // Any other scheme ("file:", "javascript:" ...) is refused: only web and mail
    // addresses leave the program.
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    const qsizetype firstSep = [&] {
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] == QLatin1Char('/') || t[i] == QLatin1Char('@') || t[i] == QLatin1Char('.'))
                return i;
        return t.size();
    }();
    const bool otherScheme = !hasWeb && !hasMail && colon > 0 && colon < firstSep;
    if (IsWeb) {
        if (!t.contains(QLatin1Char('.')) || hasMail || otherScheme) {
            msgBox(LoadResStringEx(130), MsgIcon::Exclamation, MsgButtons::Ok);
            Text1[16]->setFocus();
            return;
        }
        if (!hasWeb)
            t.prepend(QStringLiteral("http://"));
    } else {
        // A mail address needs an '@', and neither a web scheme nor another scheme; otherwise
        // message 131 is shown and the focus moves to box 15.
        if (!t.contains(QLatin1Char('@')) || hasWeb || otherScheme) {
            msgBox(LoadResStringEx(131), MsgIcon::Exclamation, MsgButtons::Ok);
            Text1[15]->setFocus();
            return;
        }
        if (!hasMail)
            t.prepend(QStringLiteral("mailto:"));
    }
    ShellOpen(this, t);
}

// --- Tabs and the master-detail chain.

QString frmMain::computersQuery() const
{
    // The saved query's suffix is QueryDefIndex. The key is -1 when no customer is selected.
    QString q = QStringLiteral("SELECT * FROM QDComputers") + QString::number(QueryDefIndex);
    const qint64 k = pickerHasSelection(0) ? selectedKey(0) : -1;
    return q + QStringLiteral(" WHERE CustID=") + QString::number(k);
}

QString frmMain::servicesQuery() const
{
    QString q = QStringLiteral("SELECT * FROM QDServices") + QString::number(QueryDefIndex);
    const qint64 k = pickerHasSelection(1) ? selectedKey(1) : -1;
    q += QStringLiteral(" WHERE MachineID=") + QString::number(k);
    // The ORDER BY clause is added only when the services list is sorted.
    if (LVWSorted)
        q += QStringLiteral(" ORDER BY ") + LVWSortField + QLatin1Char(' ') + LVWSortOrder;
    return q;
}

void frmMain::refreshBinding(int k, const QString& source)
{
    // A change the flags do not track (a date) is written before the rows are read
    // again, as a move would write it.
    if (Data1[k]->anyDataChanged() && !Data1[k]->noCurrentRow())
        Data1[k]->UpdateRecord();
    Data1[k]->setRecordSource(source);
    DbEngine::idle();
    // The boxes refreshing must not set a change flag; the flag is reset before an exception is
    // passed on.
    FillingControls = true;
    try {
        Data1[k]->Refresh();
    } catch (...) {
        FillingControls = false;
        throw;
    }
    FillingControls = false;
}

void frmMain::TabStrip1_Click()
{
    const int now = selectedTab();
    const int old = CurrentTab;
    // Reselecting the tab already current does nothing.
    if (now == old)
        return;
    if (SaveRecord(old) == 0) {
        // A record that could not be saved keeps its tab. Signals are blocked, so moving the tab
        // back does not run this handler again.
        const QSignalBlocker block(m_tabBar);
        m_tabBar->setCurrentIndex(old - 1);
        return;
    }
    QString pending;
    // Each stage runs on its own: an exception is caught and turned into text, and the later
    // stages still run. Only the last error is kept and shown, once, at the end.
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
        // The old tab's image key gets an 'X' appended, and the new tab's key loses its last
        // character. Each tab's key is also stored in the tab bar property "imageKeyN".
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

    // Tab 2's caption is the selected computer's text, or placeholder 102 when none is selected or
    // its text is empty.
    auto retitleTab2 = [&] {
        const QString t = pickerHasSelection(1) ? pickerText(1, pickerCurrent(1)) : QString();
        setTabCaption(2, t.isEmpty() ? LoadResStringEx(102) : t);
    };
    // Only forward moves read rows again: 1 to 2 reads computers, 2 to 3 reads services, and 1 to
    // 3 reads both. A source equal to the current one, ignoring case, is not read again.
    if (now == old + 1 && old == 1) {
        step([&] {
            const QString q = computersQuery();
            retitleTab2();
            if (q.compare(Data1[1]->RecordSource(), Qt::CaseInsensitive) == 0)
                return;
            SetStatusText(QStringLiteral("Working... Please Wait..."));
            refreshBinding(1, q);
            FillComputersCombo();
            SetStatusText(QString());
        });
    } else if (now == old + 1 && old == 2) {
        step([&] {
            const QString q = servicesQuery();
            if (q.compare(Data1[2]->RecordSource(), Qt::CaseInsensitive) == 0)
                return;
            SetStatusText(QStringLiteral("Working... Please Wait..."));
            refreshBinding(2, q);
            FillServicesListView(QString());
            UpdateServiceButtons();
            SetStatusText(QString());
        });
    } else if (now == old + 2) {
        step([&] {
            const QString q = computersQuery();
            retitleTab2();
            if (q.compare(Data1[1]->RecordSource(), Qt::CaseInsensitive) == 0)
                return;
            SetStatusText(QStringLiteral("Working... Please Wait..."));
            refreshBinding(1, q);
            FillComputersCombo();
            const QString s = servicesQuery();
            // When the services source is unchanged, the move stops after the computers are read.
            if (s.compare(Data1[2]->RecordSource(), Qt::CaseInsensitive) == 0) {
                SetStatusText(QString());
                return;
            }
            refreshBinding(2, s);
            FillServicesListView(QString());
            UpdateServiceButtons();
            SetStatusText(QString());
        });
    }
    // CurrentTab follows the tab strip even when a stage failed.
    CurrentTab = now;
    if (!pending.isEmpty()) {
        SetStatusText(QString());
        msgBox(QStringLiteral("An unexpected error has occured - ") + pending, MsgIcon::Exclamation,
               MsgButtons::Ok);
        DbEngine::clearErrors();
    }
}
