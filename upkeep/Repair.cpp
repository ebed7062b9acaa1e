// Repair and compact: every row that can be read goes into a new file of the program's
// schema, which takes the database's place in one step.

#include "data/Database.h"
#include "data/Salvage.h"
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

bool repairReplacing(const Context& context, QString& ErrText, bool& replaced)
{
    replaced = false;
    const QString& db = context.databasePath;
    const QString tmp = tempPath(context);
    const QString failed = text(1027) + kCrLf;

    // First the lock, then the temporary file: another instance's repair may be
    // writing it right now.
    UpkeepLock upkeep(context);
    if (!upkeep.take()) {
        ErrText = failed + upkeep.refusalLine();
        return false;
    }
    if (!fileExists(db)) {
        ErrText = text(1025, {{QStringLiteral("%1"), db}});
        return false;
    }
    const QString unwritable = unwritableLine(replacedPaths(context));
    if (!unwritable.isEmpty()) {
        ErrText = failed + unwritable;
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
        hold.take(context, db, OpenMode::Exclusive);
        ownsTemp = true;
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
        // a sound file that is the compact, for a damaged one the salvage.
        {
            PasswordCopy password(context);
            losses = salvageDatabase(hold.db(), tmp, password.text());
            if (!sound) {
                // The document numbers of a damaged file: what the salvage and the file
                // still show, never below the backup's; a counter lost is left unset.
                DocumentCounters own = readDocumentCounters(tmp, password.text());
                own.raiseTo(readDocumentCounters(hold.db()));
                writeDocumentCounters(
                    tmp, password.text(),
                    countersAfterReplacement(
                        own, readDocumentCounters(backupPath(context), password.text()),
                        hasDocumentNumbers(hold.db()),
                        hasDocumentNumbers(context, backupPath(context))));
            }
        }
        FileError error;
        if (!sound) {
            // The damaged original stays, under a name of its own, before anything
            // takes its place.
            kept = keepDamaged(db, error, &hold.db());
            if (kept.isEmpty()) {
                killFile(tmp);
                ErrText = failed + error.line();
                return false;
            }
        }
        // Rows lost here may still be in the backup, which the next backup would
        // replace: one that opens is kept as it stands before anything takes the
        // database's place.
        if (!losses.isEmpty() && opensWithPassword(context, backupPath(context))) {
            keptBackup = keepBackup(context, error);
            if (keptBackup.isEmpty()) {
                killFile(tmp);
                ErrText = failed + error.line();
                return false;
            }
        }
        runUpkeepTestHook();
        if (!replaceFile(tmp, db, error)) {
            killFile(tmp);
            ErrText = text(1026) + kCrLf + error.line();
            return false;
        }
        replaced = true;
        hold.release();
        if (!syncFolderOf(db, error))
            unsynced = error;
    } catch (const DbException& e) {
        if (ownsTemp)
            killFile(tmp);
        ErrText =
            failed + (passwordRefused(context, e, db)
                          ? QStringLiteral("[%1] ").arg(e.number()) + passwordText(context, db)
                          : engineLines(e));
        return false;
    }
    // The salvage is in place, but rows are gone (or its folder may not keep it): the
    // caller must hear of it (and may still prefer the backup).
    QStringList lines;
    for (const SalvageLoss& loss : losses) {
        lines << QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) +
                     (loss.rows < 0 ? text(1009, {{QStringLiteral("%1"), loss.table}})
                                    : text(1008, {{QStringLiteral("%1"), loss.table},
                                                  {QStringLiteral("%2"), loss.rows}}));
    }
    if (!losses.isEmpty())
        lines << QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) +
                     text(1010, {{QStringLiteral("%1"), kept}});
    if (!keptBackup.isEmpty())
        lines << QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) +
                     text(1099, {{QStringLiteral("%1"), QDir::toNativeSeparators(keptBackup)}});
    if (unsynced)
        lines << unsynced->line();
    if (lines.isEmpty())
        return true;
    ErrText = failed + lines.join(kCrLf);
    return false;
}

bool repairDatabase(const Context& context, QString& ErrText)
{
    bool replaced = false;
    return guarded(ErrText,
                   [&](QString& said) { return repairReplacing(context, said, replaced); });
}

} // namespace Upkeep
