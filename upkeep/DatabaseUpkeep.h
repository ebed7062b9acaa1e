#pragma once

// The database file's upkeep: the start-up check, repair and compact, the backup and
// its restore. Each routine reports every failure through ErrText and never raises one.

#include <QString>

#include <functional>

class DbException;

bool CheckDatabase(QString& ErrText);
bool RepairDatabase(QString& ErrText);
bool RestoreBackupDatabase(QString& ErrText);
/// RestoreBackupDatabase; restored tells whether the backup stands in the database's place, also
/// when the result is false because its folder could not be synced afterwards
/// (ErrText then says so).
bool RestoreBackupDatabaseEx(QString& ErrText, bool& restored);
/// Copies the database to Vamoris.bkp after the full integrity check; a file that
/// fails it never replaces the last good backup. openedThisSession: the caller's
/// session opened the database successfully (it chooses the heading of a refusal).
bool BackupDatabase(QString& ErrText, bool openedThisSession);
/// BackupDatabase with DatabaseOpenedThisSession().
bool BackupDatabase(QString& ErrText);
/// Deletes the file at path, if one stands there; a folder of that name is left alone.
void KillFile(const QString& path);
/// Test hook: runs once in each of RepairDatabase, RestoreBackupDatabase and
/// BackupDatabase while the database is held: in the repair and the backup where the
/// copy it makes of the database stands, in the restore once the backup is open and
/// before anything is copied.
/// An empty function ends it.
void SetUpkeepTestHook(std::function<void()> hook);
/// Test hook: runs in RestoreBackupDatabase right after the restored file has taken
/// the database's name, while the restore still holds it. An empty function ends it.
void SetRestoreSwapHook(std::function<void()> hook);
/// Test hook: runs in RestoreBackupDatabase just before its copy takes the database's
/// name. An empty function ends it.
void SetRestoreRenameHook(std::function<void()> hook);
/// The open of the database at path failed because the file does not open with the
/// password in the settings, nor does the backup (no repair can help it).
bool DatabasePasswordRefused(const DbException& e, const QString& path);
/// The message for that: the file does not open with the password in the settings.
QString DatabasePasswordText(const QString& path);
/// What became of a damaged database in RepairThenRestore.
enum class DamageRemedy
{
    Repaired,
    Restored,
    Failed
};
/// Repairs the database (RepairDatabase). When the repair put a repaired copy in place
/// but has something to say (rows lost, with where the damaged original and the last
/// backup are kept), says it under the heading that the database was repaired and
/// offers the backup, naming it and when it was made. Repaired: the repaired database
/// is in place (the person declined the backup, or it could not be put in place, which
/// was said). Restored: the backup is in place. Failed: nothing was replaced; ErrText
/// is the repair's text.
DamageRemedy RepairOfferingBackup(QString& ErrText);
/// Shows notice, then repairs the damaged database; when the repair fails and the
/// person takes the backup instead, restores it. Restored: the backup is in place and
/// must be opened again. Failed: ErrText says why, the person declining the backup or
/// the restore's heading, restoreBreak and the restore's own text.
DamageRemedy RepairThenRestore(const QString& notice, const QString& restoreBreak,
                               QString& ErrText);
/// Records that this process opened the database successfully; CheckDatabase's
/// test-open calls it. The backup routine never sets it.
void NoteDatabaseOpened();
bool DatabaseOpenedThisSession();
