// Repair and compact: every row that can be read goes into a new file of the program's
// schema, which takes the database's place in one step.

#include "data/Database.h"
#include "data/Salvage.h"
#include "shell/core/modMain.h"
#include "upkeep/BackupOffer.h"
#include "upkeep/EngineHold.h"
#include "upkeep/KeptCopies.h"
#include "upkeep/Leftovers.h"
#include "upkeep/ReplacementCounters.h"
#include "upkeep/UpkeepFiles.h"
#include "upkeep/UpkeepLock.h"

#include <QDir>

#include <optional>

namespace Upkeep {

bool repairDatabase(QString& ErrText, bool& replaced)
{
    replaced = false;
    const QString db = databasePath();
    const QString tmp = tempPath();
    const QString failed = LoadResStringEx(1027) + kCrLf;

    // A folder that cannot be written is named before its lock file is refused.
    const QString unwritable = unwritableLine(replacedPaths(db));
    if (!unwritable.isEmpty()) {
        ErrText = failed + unwritable;
        return false;
    }
    // First the lock, then the temporary file: another instance's repair may be
    // writing it right now.
    UpkeepLock upkeep;
    if (!upkeep.take()) {
        ErrText = failed + upkeep.refusalLine();
        return false;
    }
    if (!fileExists(db)) {
        ErrText = LoadResStringEx(1025, {{QStringLiteral("%1"), db}});
        return false;
    }

    QList<SalvageLoss> losses;
    QString kept;
    QString keptBackup;
    std::optional<FileError> unsynced;
    bool ownsTemp = false;
    try {
        // No other instance connected (presence) and no connection at all using the
        // file (the engine's lock) until the new file stands in its place; the
        // temporary file is touched only once both are held.
        EngineHold hold;
        hold.take(db, OpenMode::Exclusive);
        ownsTemp = true;
        removeDebris();
        bool sound = false;
        try {
            sound = hold.db().integrityCheck() == QStringLiteral("ok");
        } catch (const DbException& e) {
            // A page that fails its check can stop the check itself.
            if (e.kind() != DbErrorKind::Damaged && e.kind() != DbErrorKind::Io)
                throw;
        }
        // Every row that can be read goes into a new file of the program's schema: for
        // a sound file that is the compact, for a damaged one the salvage.
        {
            PasswordCopy password;
            losses = salvageDatabase(hold.db(), tmp, password.text());
            if (!sound) {
                // The document numbers of a damaged file: what the salvage and the file
                // still show, never below the backup's; a counter lost is left unset.
                DocumentCounters own = readDocumentCounters(tmp, password.text());
                own.raiseTo(readDocumentCounters(hold.db()));
                writeDocumentCounters(tmp, password.text(),
                                      countersAfterReplacement(
                                          own, readDocumentCounters(backupPath(), password.text()),
                                          hasDocumentNumbers(hold.db()),
                                          hasDocumentNumbers(backupPath())));
            }
        }
        FileError error;
        if (!sound) {
            // The damaged original stays, under a name of its own, before anything
            // takes its place.
            kept = keepDamaged(db, error, &hold.db());
            if (kept.isEmpty()) {
                KillFile(tmp);
                ErrText = failed + error.line();
                return false;
            }
        }
        // Rows lost here may still be in the backup, which the next backup would
        // replace: one that opens is kept as it stands before anything takes the
        // database's place.
        if (!losses.isEmpty() && opensWithPassword(backupPath())) {
            keptBackup = keepBackup(error);
            if (keptBackup.isEmpty()) {
                KillFile(tmp);
                ErrText = failed + error.line();
                return false;
            }
        }
        runUpkeepTestHook();
        if (!replaceFile(tmp, db, error)) {
            KillFile(tmp);
            ErrText = LoadResStringEx(1026) + kCrLf + error.line();
            return false;
        }
        replaced = true;
        hold.release();
        if (!syncFolderOf(db, error))
            unsynced = error;
    } catch (const DbException& e) {
        if (ownsTemp)
            KillFile(tmp);
        ErrText = failed + (DatabasePasswordRefused(e, db)
                                ? QStringLiteral("[%1] ").arg(e.number()) + DatabasePasswordText(db)
                                : GetDAOErrors(e));
        return false;
    }
    // The salvage is in place, but rows are gone (or its folder may not keep it): the
    // caller must hear of it (and may still prefer the backup).
    QStringList lines;
    for (const SalvageLoss& loss : losses) {
        lines << QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) +
                     (loss.rows < 0 ? LoadResStringEx(1009, {{QStringLiteral("%1"), loss.table}})
                                    : LoadResStringEx(1008, {{QStringLiteral("%1"), loss.table},
                                                             {QStringLiteral("%2"), loss.rows}}));
    }
    if (!losses.isEmpty())
        lines << QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) +
                     LoadResStringEx(1010, {{QStringLiteral("%1"), kept}});
    if (!keptBackup.isEmpty())
        lines << QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) +
                     LoadResStringEx(
                         1099, {{QStringLiteral("%1"), QDir::toNativeSeparators(keptBackup)}});
    if (unsynced)
        lines << unsynced->line();
    if (lines.isEmpty())
        return true;
    ErrText = failed + lines.join(kCrLf);
    return false;
}

} // namespace Upkeep

bool RepairDatabase(QString& ErrText)
{
    bool replaced = false;
    return Upkeep::guarded(
        ErrText, [&replaced](QString& text) { return Upkeep::repairDatabase(text, replaced); });
}
