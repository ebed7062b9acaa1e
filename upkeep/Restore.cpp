// The restore: the backup, checked through the one descriptor it was opened by, takes
// the database's place in one step, the database kept when it is damaged.

#include "data/Database.h"
#include "data/Salvage.h"
#include "files/FileIdentity.h"
#include "files/LockQuery.h"
#include "upkeep/EngineHold.h"
#include "upkeep/KeptCopies.h"
#include "upkeep/ReplacementCounters.h"
#include "upkeep/UpkeepFiles.h"
#include "upkeep/UpkeepLock.h"

#include <QDir>

#include <optional>

#include <sys/stat.h>

namespace Upkeep {

namespace {

/// restored: the backup stands in the database's place, whatever ErrText says of the
/// folder.
bool restoreBackup(const Context& context, QString& ErrText, bool& restored)
{
    restored = false;
    const QString tmp = tempPath(context);
    const QString bkp = backupPath(context);
    const QString& db = context.databasePath;

    // Anything but a plain file under the backup's name is refused at once, named.
    const QString notPlain = notPlainLine(bkp);
    if (!notPlain.isEmpty()) {
        ErrText = text(1037) + kCrLf + notPlain;
        return false;
    }
    if (!fileExists(bkp)) {
        ErrText = text(1035, {{QStringLiteral("%1"), bkp}});
        return false;
    }
    const QString failed = text(1037) + kCrLf;
    // Only ever over the database itself, never over whatever file the setting names.
    if (!hasDatabaseName(db)) {
        ErrText = failed + text(1003, {{QStringLiteral("%1"), db}});
        return false;
    }
    const QString unwritable = unwritableLine(replacedPaths(context));
    if (!unwritable.isEmpty()) {
        ErrText = failed + unwritable;
        return false;
    }
    UpkeepLock upkeep(context);
    QString lockRefused;
    if (!upkeep.take() || othersConnected(db, lockRefused)) {
        ErrText = failed + (lockRefused.isEmpty() ? upkeep.refusalLine() : lockRefused);
        return false;
    }
    // The backup is read through this one descriptor: whatever takes its name later
    // (a link to another file, say) is never what is checked or put in place.
    FileError error;
    Files::PlainFile backup;
    if (!openBackup(bkp, backup, error)) {
        ErrText = failed + error.line();
        return false;
    }

    EngineHold hold;
    if (fileExists(db)) {
        try {
            hold.take(context, db, OpenMode::Exclusive);
        } catch (const DbException& e) {
            // A file that does not open at all cannot be in use; any other refusal
            // (busy, locked, unreadable) leaves the database as it is.
            if (e.kind() != DbErrorKind::Damaged || Files::othersLock(db).others) {
                ErrText = failed + engineLines(e);
                return false;
            }
        }
    }
    runUpkeepTestHook();

    // The backup's copy beside the database, marked as being written until it has
    // taken the database's place (the start-up of another workstation leaves it alone
    // meanwhile), and held by the engine's exclusive lock from its check until the
    // restore is done: the lock stays with the file when it takes the database's
    // name, so no other program reads or writes the restored file before the restore
    // has let it go, and nothing of theirs is ever undone. The mark's descriptor is
    // closed only after the engine's connection: closing another descriptor of the
    // file would drop the engine's locks on it.
    // The copy has a name no other restore uses (another workstation's, say, with a
    // program folder of its own): each restore checks and puts in place its own.
    QString beside;
    Files::PlainFile besideMark;
    EngineHold copyHold;
    // The copy's name, and the engine's files of it, go only while the name still
    // holds the file written here: anything else put there is not the restore's.
    const auto dropCopy = [&] {
        copyHold.release();
        const bool own = besideMark.isOpen() && Files::stillNamed(besideMark.fd(), beside);
        if (own)
            killFile(beside);
        besideMark = Files::PlainFile();
        killFile(beside + QStringLiteral("-journal"));
        killFile(beside + QStringLiteral(".lck"));
    };
    const QString model = fileExists(db) ? db : bkp;
    if (!copyInto(backup.fd(), besideCopyStem(db), Files::permissionsOf(model), error, &besideMark,
                  &beside)) {
        ErrText = failed + error.line();
        return false;
    }
    Files::keepGroup(model, besideMark.fd());
    backup = Files::PlainFile();
    // The file the engine opened, and the one under the copy's name, must be the one
    // written here: a file put under that name meanwhile is refused, never put in the
    // database's place.
    const auto ownCopy = [&] {
        return Files::stillNamed(besideMark.fd(), beside) && engineHolds(besideMark.fd());
    };
    const auto notOwnCopy = [&] {
        dropCopy();
        ErrText = failed + QStringLiteral("[%1] ").arg(runtimeNumber(EEXIST)) +
                  text(1097, {{QStringLiteral("%1"), QDir::toNativeSeparators(beside)}});
        return false;
    };
    // A backup that fails its check would only put one damaged file in place of
    // another; with a wrong password it does not open, and the database stays too.
    try {
        copyHold.take(context, beside, OpenMode::Shared);
        if (!ownCopy())
            return notOwnCopy();
        requireSound(copyHold.db().integrityCheck());
    } catch (const DbException& e) {
        dropCopy();
        ErrText = failed + engineLines(e);
        return false;
    }

    if (!removeFile(tmp, error)) {
        dropCopy();
        ErrText = failed + error.line();
        return false;
    }
    // The document numbers the replaced file still shows; none from one that does not
    // open.
    DocumentCounters own;
    std::optional<bool> ownTable;
    bool sound = false;
    if (hold.held()) {
        own = readDocumentCounters(hold.db());
        ownTable = hasDocumentNumbers(hold.db());
        try {
            sound = hold.db().integrityCheck() == QStringLiteral("ok");
        } catch (const DbException&) {
        }
    }
    // A damaged database may hold the only copy of what was done since the backup: it
    // stays, under a name of its own, as a repair keeps it.
    Database* held = hold.held() ? &hold.db() : nullptr;
    if (fileExists(db) && !sound && keepDamaged(db, error, held).isEmpty()) {
        dropCopy();
        ErrText = failed + error.line();
        return false;
    }
    // The safety copy of the database: without it, nothing is touched. Read through
    // the held connection, so that its lock stays until the new file is in place.
    if (fileExists(db) && !(held ? copyDatabase(*held, tmp, Files::permissionsOf(db), error)
                                 : copyFile(db, tmp, db, error))) {
        dropCopy();
        ErrText = failed + error.line();
        return false;
    }
    // The backup's numbers never roll back those of the file it replaces.
    try {
        writeDocumentCounters(
            copyHold.db(), countersAfterReplacement(own, readDocumentCounters(copyHold.db()),
                                                    ownTable, hasDocumentNumbers(copyHold.db())));
    } catch (const DbException& e) {
        dropCopy();
        killFile(tmp);
        ErrText = failed + engineLines(e);
        return false;
    }
    const QString journal = db + QStringLiteral("-journal");
    if (!hold.held()) {
        // The damaged file's journal belongs to it alone; played into the restored
        // file it would damage that one too.
        killFile(journal);
    }
    // Anything else still standing under the journal's name (a folder, say, or a
    // journal that could not be removed) would keep the restored file from being read
    // in place, or be played into it. The held file's own journal, a plain file, is
    // no hot one: taking the hold rolled that back.
    const unsigned inTheWay = Files::typeAt(journal);
    if (inTheWay != 0 && (!hold.held() || !S_ISREG(inTheWay))) {
        dropCopy();
        killFile(tmp);
        ErrText = failed + QStringLiteral("[%1] ").arg(runtimeNumber(EEXIST)) +
                  text(1094, {{QStringLiteral("%1"), QDir::toNativeSeparators(journal)}});
        return false;
    }
    runBeforeRenameHook();
    if (!ownCopy()) {
        killFile(tmp);
        return notOwnCopy();
    }
    if (!renameOver(beside, db, error)) {
        dropCopy();
        killFile(tmp);
        ErrText = failed + error.line();
        return false;
    }
    restored = true;
    runRestoreSwapHook();
    std::optional<FileError> unsynced;
    if (!syncFolderOf(db, error))
        unsynced = error;
    // The replaced file's connection goes first, while the restored file is still
    // held: a journal another program began on the restored file would look hot to
    // that connection's last read.
    hold.release();
    copyHold.release();
    besideMark = Files::PlainFile();
    killFile(beside + QStringLiteral("-journal"));
    killFile(beside + QStringLiteral(".lck"));
    killFile(tmp);
    if (unsynced) {
        // Said as it is on disk: the backup is in place, the replaced file is gone.
        ErrText = text(1098) + kCrLf + unsynced->line();
        return false;
    }
    return true;
}

} // namespace

bool restoreBackupDatabase(const Context& context, QString& ErrText, bool& restored)
{
    restored = false;
    return guarded(ErrText, [&](QString& said) { return restoreBackup(context, said, restored); });
}

} // namespace Upkeep
