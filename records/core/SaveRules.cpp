/*
 * Turns a SaveContext, plus the outcome of each stage, into a SaveStep. saveStart decides whether
 * anything needs saving, and afterValidation chooses between asking and writing. afterAnswer and
 * afterWrite set the effect flags and the result, and afterRecordDeleted covers a record that
 * another workstation has removed. The functions keep no state: the caller feeds back each stage's
 * outcome and carries out the flags.
 */
#include "records/core/SaveRules.h"

#include "shell/core/modMain.h"

namespace Records {

namespace {

bool isSaveRecord(const SaveContext& ctx)
{
    return ctx.routine == SaveRoutine::SaveRecord;
}

// Only next and result are set; every effect flag keeps its default (off).
SaveStep returning(int result)
{
    SaveStep s;
    s.next = SaveStep::Next::Return;
    s.result = result;
    return s;
}

} // namespace

SaveStep saveStart(const SaveContext& ctx)
{
    // SaveRecord on the services tab always answers 1. SaveRecordOnSelect has no such exclusion
    // here.
    if (isSaveRecord(ctx) && ctx.tab == 3)
        return returning(1);
    if (!ctx.recordChanged && !ctx.addNewMode)
        return returning(1);
    SaveStep s;
    s.next = SaveStep::Next::Validate;
    return s;
}

SaveStep afterValidation(const SaveContext& ctx, const Validation& v)
{
    SaveStep s;
    if (!v.complete()) {
        s.next = SaveStep::Next::Ask;
        s.question = saveQuestionText(v.text);
        // A new record is not in the file yet; an edited one may be gone from it.
        s.lookUpBeforeAsking = !ctx.addNewMode;
        return s;
    }
    s.next = SaveStep::Next::Write;
    s.writeNew = ctx.addNewMode;
    // Only a new computer (tab 2) takes its owner from the customer picker.
    s.setOwnerFromCustomerPicker = ctx.addNewMode && ctx.tab == 2;
    return s;
}

SaveStep afterAnswer(const SaveContext& ctx, const Validation& v, bool yes)
{
    if (yes) {
        SaveStep s = returning(0);
        // Yes answers 0 so that the caller stays on the record. Only SaveRecordOnSelect puts the
        // picker back, because its picker already shows the entry just picked.
        s.restorePicker = !isSaveRecord(ctx);
        s.focusBox = v.firstMissing;
        return s;
    }
    SaveStep s = returning(1);
    s.discardChanges = true;
    s.clearChangeFlag = true;
    s.clearAddNewMode = ctx.addNewMode;
    s.clearStatus = true;
    if (isSaveRecord(ctx)) {
        // The pending new record is dropped here; the picker's caller moves on, which
        // drops it as well.
        s.cancelNewRecord = ctx.addNewMode;
        s.lockFieldsIfPickerEmpty = ctx.addNewMode;
        s.showBindingRecord = true;
        s.updateToolbar = true;
    }
    return s;
}

SaveStep afterWrite(const SaveContext& ctx, bool written, const QString& engineErrors)
{
    if (!written) {
        SaveStep s = returning(0);
        // 1043 reports a failed new record and 1044 a failed edit. The restore and toolbar flags
        // again depend on the routine.
        s.errorText = saveErrorText(ctx.addNewMode ? 1043 : 1044, ctx.tab, engineErrors);
        s.restorePicker = !isSaveRecord(ctx);
        s.updateToolbar = isSaveRecord(ctx);
        return s;
    }
    SaveStep s = returning(1);
    s.clearChangeFlag = true;
    s.clearAddNewMode = ctx.addNewMode;
    s.clearStatus = true;
    // A new record adds an entry; an edited one renames the entry of the record shown.
    s.entry = ctx.addNewMode ? EntryChange::Add : EntryChange::RenameShown;
    s.selectEntry = isSaveRecord(ctx);
    s.retitle = true;
    s.updateToolbar = isSaveRecord(ctx);
    return s;
}

SaveStep afterRecordDeleted(const SaveContext& ctx)
{
    SaveStep s = returning(1);
    s.clearChangeFlag = true;
    s.clearAddNewMode = ctx.addNewMode;
    s.showRecordsAsTheyAre = true;
    s.clearStatus = true;
    s.updateToolbar = true;
    return s;
}

QString saveErrorText(int stringId, int tab, const QString& engineErrors)
{
    return LoadResStringEx(stringId, {{QStringLiteral("%1"), tab}}) + QStringLiteral("\r\n") +
           engineErrors;
}

} // namespace Records
