// Repair and compact: every row that can be read goes into a new file of the program's
// schema, written beside the database under a name of its own, which takes the
// database's place in one step.

#include "data/Database.h"
#include "data/Salvage.h"
#include "files/FileIdentity.h"
#include "upkeep/BackupOffer.h"
#include "upkeep/EngineHold.h"
#include "upkeep/KeptCopies.h"
#include "upkeep/Leftovers.h"
#include "upkeep/OwnCopy.h"
#include "upkeep/ReplacementCounters.h"
#include "upkeep/UpkeepFiles.h"
#include "upkeep/UpkeepLock.h"

#include <QDir>

#include <optional>

namespace Upkeep {

namespace {

bool repair(const Context& context, QString& ErrText, RepairOutcome& outcome)
{
    outcome = {};
    const QString& db = context.databasePath;
    const QString failed = text(1027) + kCrLf;

    // A folder that cannot be written is named before its lock file is refused.
    const QString unwritable = unwritableLine(replacedPaths(context));
    if (!unwritable.isEmpty()) {
        ErrText = failed + unwritable;
        return false;
    }
    // First the lock, then the files: another instance's repair may be writing them
    // right now.
    UpkeepLock upkeep(context);
    if (!upkeep.take()) {
        ErrText = failed + upkeep.refusalLine();
        return false;
    }
    // Anything but a plain file under the database's name is named, never repaired.
    const QString notDatabase = notDatabaseLine(db);
    if (!notDatabase.isEmpty()) {
        ErrText = failed + notDatabase;
        return false;
    }
    if (!fileExists(db)) {
        ErrText = text(1025, {{QStringLiteral("%1"), db}});
        return false;
    }
    // Another instance connected is no fault: said as the backup and the restore say
    // it. Where that cannot be told, the engine's exclusive open below names why.
    QString lockRefused;
    if (othersConnected(db, lockRefused) && lockRefused.isEmpty()) {
        ErrText = repairRefusedForOthers();
        return false;
    }

    QList<SalvageLoss> losses;
    QString kept;
    QString keptBackup;
    Files::FileIdentity keptBackupFile;
    std::optional<FileError> unsynced;
    // The new file, written here and checked to be so before anything is done with it.
    OwnCopy copy(context);
    // Nothing replaced: the damaged database stays where it was, so a second name the
    // repair gave it goes (a copy is said), and so does the backup it kept.
    const auto fail = [&](const QString& said) {
        ErrText = said;
        forgetKept(db, kept, ErrText);
        forgetKeptBackup(keptBackup, keptBackupFile);
        return false;
    };
    const auto notOwnCopy = [&] {
        const QString said = failed + copy.notOwnLine(1038);
        copy.drop();
        return fail(said);
    };
    try {
        // No other instance connected (presence) and no connection at all using the
        // file (the engine's lock) until the new file stands in its place; the files of
        // the program folder are touched only once both are held.
        EngineHold hold;
        hold.take(context, db, OpenMode::Exclusive);
        removeDebris(context);
        bool sound = false;
        try {
            sound = hold.db().integrityCheck() == QStringLiteral("ok");
        } catch (const DbException& e) {
            // A page that fails its check can stop the check itself.
            if (e.kind() != DbErrorKind::Damaged && e.kind() != DbErrorKind::Io)
                throw;
        }
        // Every row that can be read goes into a new file of the program's schema: for
        // a sound file that is the compact, for a damaged one the salvage. The file is
        // made beside the database (so that it takes its place by a rename), with its
        // permissions and group from the start, under a name no one else writes; the
        // engine's connection that fills it must hold that very file.
        FileError error;
        if (!copy.writeEmpty(besideCopyStem(db), Files::modeOfCopies(db), db, error)) {
            ErrText = failed + error.line();
            return false;
        }
        {
            PasswordCopy password(context);
            if (!copy.fillEmpty(password.text()))
                return notOwnCopy();
        }
        copy.hold();
        if (!copy.own())
            return notOwnCopy();
        runCopyHeldHook(copy.name());
        losses = salvageDatabase(hold.db(), copy.db());
        if (!sound) {
            // The document numbers of a damaged file: what the salvage and the file
            // still show, never below the backup's; a counter lost is left unset.
            PasswordCopy password(context);
            DocumentCounters own = readDocumentCounters(copy.db());
            own.raiseTo(readDocumentCounters(hold.db()));
            writeDocumentCounters(
                copy.db(), countersAfterReplacement(
                               own, readDocumentCounters(backupPath(context), password.text()),
                               hasDocumentNumbers(hold.db()),
                               hasDocumentNumbers(context, backupPath(context))));
        }
        if (!copy.own())
            return notOwnCopy();
        // Rows lost here may still be in the backup, which the next backup would
        // replace: one that opens is kept as it stands before anything takes the
        // database's place.
        if (!losses.isEmpty() && opensWithPassword(context, backupPath(context))) {
            keptBackup = keepBackup(context, error, keptBackupFile);
            if (keptBackup.isEmpty())
                return fail(failed + error.line());
        }
        if (!sound) {
            // The damaged original stays, under a name of its own, before anything
            // takes its place.
            kept = keepDamaged(db, error, &hold.db());
            if (kept.isEmpty())
                return fail(failed + error.line());
        }
        runUpkeepTestHook();
        switch (copy.putInPlace(db, error)) {
        case OwnCopy::Placing::NotOwn:
            return notOwnCopy();
        case OwnCopy::Placing::Failed:
            return fail(text(1026) + kCrLf + error.line());
        case OwnCopy::Placing::Exchanged: {
            // Another's file stands in the database's place: what the repair kept
            // stays, and is named, with where the repaired copy went.
            QStringList lines{failed + copy.exchanged(db).line()};
            if (!kept.isEmpty())
                lines << text(1010, {{QStringLiteral("%1"), kept}});
            if (!keptBackup.isEmpty())
                lines << text(1024, {{QStringLiteral("%1"), QDir::toNativeSeparators(keptBackup)}});
            ErrText = lines.join(kCrLf);
            return false;
        }
        case OwnCopy::Placing::Done:
            break;
        }
        outcome.replaced = true;
        hold.release();
        copy.release();
        if (!syncFolderOf(db, error))
            unsynced = error;
    } catch (const DbException& e) {
        // The engine met another's file under the copy's name (one that does not open,
        // or one put there once the engine held the copy): said as that.
        if (copy.taken())
            return notOwnCopy();
        return fail(failed +
                    (passwordRefused(context, e, db)
                         ? QStringLiteral("[%1] ").arg(e.number()) + passwordText(context, db)
                         : engineLines(e)));
    }
    // The salvage is in place, but rows are gone (or its folder may not keep it): the
    // caller must hear of it (and may still prefer the backup). Only what failed is
    // numbered; where the copies were kept is told as it is.
    outcome.rowsLost = !losses.isEmpty();
    QStringList lines;
    for (const SalvageLoss& loss : losses) {
        lines << QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) +
                     (loss.rows < 0 ? text(1009, {{QStringLiteral("%1"), loss.table}})
                                    : text(1008, {{QStringLiteral("%1"), loss.table},
                                                  {QStringLiteral("%2"), loss.rows}}));
    }
    if (!losses.isEmpty())
        lines << text(1010, {{QStringLiteral("%1"), kept}});
    if (!keptBackup.isEmpty())
        lines << text(1099, {{QStringLiteral("%1"), QDir::toNativeSeparators(keptBackup)}});
    if (unsynced)
        lines << unsynced->line();
    if (lines.isEmpty())
        return true;
    ErrText = failed + lines.join(kCrLf);
    return false;
}

} // namespace

bool repairReplacing(const Context& context, QString& ErrText, RepairOutcome& outcome)
{
    const QString& db = context.databasePath;
    const std::optional<Files::FileIdentity> before = Files::identityOf(db);
    if (repair(context, ErrText, outcome))
        return true;
    // A full disk is said in plain words, with the database as it stands.
    if (!outcome.replaced && ErrText.startsWith(text(1027) + kCrLf) && saysDiskFull(ErrText) &&
        Files::sameVersion(before, Files::identityOf(db)))
        ErrText += kCrLf + text(1054) + QLatin1Char(' ') +
                   text(1056, {{QStringLiteral("%1"), QDir::toNativeSeparators(db)}});
    return false;
}

QString repairRefusedForOthers()
{
    return QStringLiteral("Database is opened in multiuser environment and at least one user is "
                          "on line thus it is impossible to repair database.");
}

bool repairDatabase(const Context& context, QString& ErrText)
{
    RepairOutcome outcome;
    return guarded(ErrText, [&](QString& said) { return repairReplacing(context, said, outcome); });
}

} // namespace Upkeep
