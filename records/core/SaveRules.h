#pragma once

// The decisions of SaveRecord (the Save command, the tab strip, reopen and repair) and
// SaveRecordOnSelect (the pickers and their search boxes): what to check, what to ask,
// what each answer and each write leads to. The main window carries the steps out
// (boxes, binding, picker, captions, messages) and asks again at the next stage:
//
//     SaveStep s = saveStart(ctx);
//     if (s.next == Validate) s = afterValidation(ctx, v = validateRecord(...));
//     if (s.next == Ask && s.lookUpBeforeAsking && gone) s = afterRecordDeleted(ctx);
//     if (s.next == Ask)      s = afterAnswer(ctx, v, prompter.ask(s.question) == Yes);
//     if (s.next == Write)    s = afterWrite(ctx, written, GetDAOErrors());
//     apply(s); return s.result;
//
// Writes come first: the change flag, add-new mode and the picker entry change only
// after the record was written; a failed write keeps everything typed and answers 0,
// so the caller stays on the record. A record deleted at another workstation cannot be
// written at all: afterRecordDeleted drops what was typed and goes on.

#include "records/core/Records.h"

#include <QString>

namespace Records {

enum class SaveRoutine
{
    SaveRecord,
    SaveRecordOnSelect
};

struct SaveContext
{
    SaveRoutine routine = SaveRoutine::SaveRecord;
    /// The tab of the record: SaveRecord's TabIndex (1 to 3), SaveRecordOnSelect's
    /// Index + 1.
    int tab = 1;
    bool recordChanged = false; ///< RecordChanged(tab - 1)
    bool addNewMode = false;    ///< AddNewMode
};

/// What becomes of the record's picker entry.
enum class EntryChange
{
    None,
    /// Add an entry with the new record's display text and key (sorted in).
    Add,
    /// Give the entry of the record shown (the record being left) the display text
    /// built from the boxes, at its place and with its key, when the texts differ
    /// (letter case and every character counting).
    RenameShown
};

struct SaveStep
{
    enum class Next
    {
        Return,   ///< apply the effects below and return result
        Validate, ///< run validateRecord and call afterValidation
        Ask,      ///< ask question (exclamation, Yes/No, Yes the default), call afterAnswer
        Write     ///< write the record (UpdateRecord), call afterWrite
    };
    Next next = Next::Return;
    int result = 1; ///< 1: the caller may go on; 0: stay on the record

    QString question; ///< Ask: string 126 with the missing fields
    /// Ask about an edited record: look it up first. Deleted at another workstation, it
    /// can be neither fixed nor saved: afterRecordDeleted instead of the question.
    bool lookUpBeforeAsking = false;

    // Write
    bool writeNew = false; ///< a new record (AddNew); otherwise the edited one
    /// A new computer: set its CustID to the key of the customer selected in Combo1(0).
    bool setOwnerFromCustomerPicker = false;

    // Effects, in this order.
    /// UpdateControls: the boxes drop their changes and show the stored record.
    bool discardChanges = false;
    bool clearChangeFlag = false; ///< RecordChanged(tab - 1) = false
    bool clearAddNewMode = false;
    /// CancelUpdate of the pending new record; a failure is shown as
    /// saveErrorText(1045, tab, engine errors), and the routine goes on.
    bool cancelNewRecord = false;
    /// When the picker is then empty: LockFields(tab, true).
    bool lockFieldsIfPickerEmpty = false;
    /// Select the picker entry of the record the binding now shows (by key) and make
    /// it the record shown; caption of the tab from it, or string 101/102 when the
    /// picker is empty.
    bool showBindingRecord = false;
    EntryChange entry = EntryChange::None;
    /// Select the added or renamed entry (SaveRecord) or leave the selection alone
    /// (SaveRecordOnSelect: the picker shows the entry the user picked).
    bool selectEntry = false;
    /// Caption of the tab = the entry's display text (after Add or RenameShown).
    bool retitle = false;
    /// Put the picker back on the entry of the record shown (none while adding).
    bool restorePicker = false;
    /// The record was deleted at another workstation: say so (deletedElsewhereText) and
    /// show the records as they now are, its picker read again.
    bool showRecordsAsTheyAre = false;
    int focusBox = -1;        ///< move the focus to Text1(focusBox)
    bool clearStatus = false; ///< SetStatusText("")
    bool updateToolbar = false;
    /// A failed write: show this text (critical icon, OK) before returning.
    QString errorText;
};

/// Step 1: a record without change and not being added needs nothing (1); so does
/// SaveRecord on the services tab.
SaveStep saveStart(const SaveContext& ctx);
/// After ValidateRecord: ask when a required field is missing, else write.
SaveStep afterValidation(const SaveContext& ctx, const Validation& v);
/// After the question: Yes stays on the record (0), No drops the change (1).
SaveStep afterAnswer(const SaveContext& ctx, const Validation& v, bool yes);
/// After the write: on success the flags clear and the entry follows (1); on failure
/// string 1043 (new) or 1044 (edited) with the engine's lines, nothing else changes
/// and the caller stays (0).
SaveStep afterWrite(const SaveContext& ctx, bool written, const QString& engineErrors);

/// The record turned out to be deleted at another workstation (its write or its reload
/// found it gone): what was typed into it is dropped, and the caller goes on (1) with
/// the records as they now are. Said once: the records are read again.
SaveStep afterRecordDeleted(const SaveContext& ctx);

/// String id (1043, 1044, 1045) with "%1" the tab number, CR LF and the engine's
/// error lines ("[n] description").
QString saveErrorText(int stringId, int tab, const QString& engineErrors);

} // namespace Records
