#pragma once

// Where a test stops or races the upkeep's routines: included by those routines and
// the tests, never by the program around them.

#include <QString>

#include <functional>

/// Test hook: runs once in each of the repair, the restore and the backup while the
/// database is held: in the repair and the backup where the copy it makes of the
/// database stands, in the restore once the backup is open and before anything is
/// copied. An empty function ends it.
void SetUpkeepTestHook(std::function<void()> hook);
/// Test hook: runs in the restore right after the restored file has taken the
/// database's name, while the restore still holds it. An empty function ends it.
void SetRestoreSwapHook(std::function<void()> hook);
/// Test hook: runs in the repair, the restore and the backup just before the copy each
/// wrote takes its name, before the last check that the copy's name still holds it. An
/// empty function ends it.
void SetBeforeRenameHook(std::function<void()> hook);
/// Test hook: runs in the repair, the restore and the backup after that last check,
/// right before the rename itself: another program's exchange of the copy's name with
/// a file of its own there is seen only once the copy has taken its new name. An empty
/// function ends it.
void SetRenameGapHook(std::function<void()> hook);
/// Test hook: runs with the name of each copy the upkeep writes, once it is written and
/// before the engine opens it. An empty function ends it.
void SetCopyWrittenHook(std::function<void(const QString& copy)> hook);
/// Test hook: runs in the repair and the restore with the name of the copy each wrote,
/// once the engine holds it and the routine found it to be its own, before the engine
/// writes into it. An empty function ends it.
void SetCopyHeldHook(std::function<void(const QString& copy)> hook);
/// Test hook: runs while a repair keeps the backup, with the path of the copy it is
/// writing, before the copy takes its dated name. An empty function ends it.
void SetKeepingHook(std::function<void(const QString& copy)> hook);
