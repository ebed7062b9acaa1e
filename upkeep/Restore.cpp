// The restore: the backup, checked through the one descriptor it was opened by, takes
// the database's place in one step, the database kept when it is damaged.

#include "data/Database.h"
#include "data/Salvage.h"
#include "files/FileIdentity.h"
#include "files/LockQuery.h"
#include "upkeep/EngineHold.h"
#include "upkeep/KeptCopies.h"
#include "upkeep/OwnCopy.h"
#include "upkeep/ReplacementCounters.h"
#include "upkeep/UpkeepFiles.h"
#include "upkeep/UpkeepLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace Upkeep {

namespace {

// Another instance at work on the database is no fault: said as the backup and the
// compact say it.
const QString kMultiUser = QStringLiteral(
    "Database is opened in multiuser environment and at least one user is on line thus it is "
    "impossible to restore backup database.");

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
        // A link there that leads nowhere is said as that.
        struct stat st = {};
        if (S_ISLNK(Files::typeAt(bkp)) && ::stat(QFile::encodeName(bkp).constData(), &st) != 0 &&
            errno == ENOENT)
            ErrText += kCrLf + QStringLiteral("[%1] ").arg(runtimeNumber(ENOENT)) +
                       text(1057, {{QStringLiteral("%2"),
                                    QDir::toNativeSeparators(QFileInfo(bkp).symLinkTarget())},
                                   {QStringLiteral("%1"), QDir::toNativeSeparators(bkp)}});
        return false;
    }
    const QString failed = text(1037) + kCrLf;
    // Only ever over the database itself, never over whatever file the setting names,
    // nor over anything there that is no database (a FIFO, a folder, a link that
    // leads nowhere): that is named, and stays.
    if (!hasDatabaseName(db)) {
        ErrText = failed + text(1003, {{QStringLiteral("%1"), db}});
        return false;
    }
    const QString notDatabase = notDatabaseLine(db);
    if (!notDatabase.isEmpty()) {
        ErrText = failed + notDatabase;
        return false;
    }
    const QString unwritable = unwritableLine(replacedPaths(context));
    if (!unwritable.isEmpty()) {
        ErrText = failed + unwritable;
        return false;
    }
    UpkeepLock upkeep(context);
    if (!upkeep.take()) {
        ErrText = upkeep.heldByAnother() ? kMultiUser : failed + upkeep.refusalLine();
        return false;
    }
    QString lockRefused;
    if (othersConnected(db, lockRefused)) {
        ErrText = lockRefused.isEmpty() ? kMultiUser : failed + lockRefused;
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
    OwnCopy copy(context);
    const QString model = fileExists(db) ? db : bkp;
    if (!copy.writeFrom(backup.fd(), besideCopyStem(db), Files::modeOfCopies(model), model,
                        error)) {
        ErrText = failed + error.line();
        return false;
    }
    backup = Files::PlainFile();
    // The file the engine opened, and the one under the copy's name, must be the one
    // written here: a file put under that name meanwhile is refused, never put in the
    // database's place.
    const auto notOwnCopy = [&] {
        ErrText = failed + copy.notOwnLine(1097);
        copy.drop();
        return false;
    };
    // A backup that fails its check would only put one damaged file in place of
    // another; with a wrong password it does not open, and the database stays too.
    try {
        copy.hold();
        if (!copy.own())
            return notOwnCopy();
        requireSound(copy.db().integrityCheck());
    } catch (const DbException& e) {
        if (!copy.own())
            return notOwnCopy();
        copy.drop();
        ErrText = failed + engineLines(e);
        return false;
    }
    runCopyHeldHook(copy.name());

    // Nothing is replaced: what the restore made goes, and the database stays as it
    // was; a second name the restore gave it goes too (a copy is said).
    QString kept;
    // The safety copy under the temporary name is the only copy left of a database a
    // beaten rename replaced, when it could not be given a name of its own.
    bool safetyStays = false;
    const auto fail = [&](const QString& said) {
        copy.drop();
        if (!safetyStays)
            killFile(tmp);
        ErrText = said;
        forgetKept(db, kept, ErrText);
        return false;
    };
    // What stands under the temporary name and is no plain file is named.
    const QString tmpInTheWay = notPlainLine(tmp);
    if (!tmpInTheWay.isEmpty()) {
        copy.drop();
        ErrText = failed + tmpInTheWay;
        return false;
    }
    if (!removeFile(tmp, error)) {
        copy.drop();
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
    const bool replacing = fileExists(db);
    if (replacing && !sound) {
        kept = keepDamaged(db, error, held);
        if (kept.isEmpty())
            return fail(failed + error.line());
    }
    // The safety copy of the database: without it, nothing is touched. Read through
    // the held connection, so that its lock stays until the new file is in place.
    Files::PlainFile safety;
    if (replacing && !(held ? copyDatabase(*held, tmp, Files::modeOfCopies(db), error, &safety)
                            : copyFile(db, tmp, db, error)))
        return fail(failed + error.line());
    // The backup's numbers never roll back those of the file it replaces.
    try {
        writeDocumentCounters(copy.db(),
                              countersAfterReplacement(own, readDocumentCounters(copy.db()),
                                                       ownTable, hasDocumentNumbers(copy.db())));
    } catch (const DbException& e) {
        // What changed under the engine was the copy, not the database.
        if (copy.taken())
            return fail(failed + copy.notOwnLine(1097));
        return fail(failed + engineLines(e));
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
    if (inTheWay != 0 && (!hold.held() || !S_ISREG(inTheWay)))
        return fail(failed + QStringLiteral("[%1] ").arg(runtimeNumber(EEXIST)) +
                    text(1094, {{QStringLiteral("%1"), QDir::toNativeSeparators(journal)}}));
    switch (copy.putInPlace(db, error)) {
    case OwnCopy::Placing::NotOwn:
        return fail(failed + copy.notOwnLine(1097));
    case OwnCopy::Placing::Failed:
        return fail(failed + error.line());
    case OwnCopy::Placing::Exchanged: {
        // Another's file stands in the database's place: the damaged database the
        // restore kept stays (fail() names it), and so does the backup. A sound one the
        // rename took the name from is left only in the safety copy, which keeps it
        // under a name of its own.
        QString said = failed + copy.exchanged(db).line();
        if (safety.isOpen() && kept.isEmpty()) {
            const QString shownDb = QDir::toNativeSeparators(db);
            const QString replaced = keepReplaced(context, safety, error);
            if (!replaced.isEmpty()) {
                said += kCrLf +
                        text(1064, {{QStringLiteral("%1"), shownDb},
                                    {QStringLiteral("%2"), QDir::toNativeSeparators(replaced)}});
            } else {
                safetyStays = Files::stillNamed(safety.fd(), tmp);
                const std::optional<QString> where = Files::nameOf(safety.fd());
                said +=
                    kCrLf + error.line() + kCrLf +
                    (where ? text(1066, {{QStringLiteral("%1"), shownDb},
                                         {QStringLiteral("%2"), QDir::toNativeSeparators(*where)}})
                           : text(1023));
            }
        }
        return fail(said + kCrLf + text(1052, {{QStringLiteral("%1"), shownBackupPath(context)}}));
    }
    case OwnCopy::Placing::Done:
        break;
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
    copy.release();
    killFile(tmp);
    if (unsynced) {
        // Said as it is on disk: the backup is in place, and the replaced file is gone
        // or kept as damaged.
        const QString inPlace = !kept.isEmpty() ? text(1031, {{QStringLiteral("%1"), kept}})
                                : replacing     ? text(1098)
                                                : text(1032);
        ErrText = inPlace + kCrLf + unsynced->line();
        return false;
    }
    return true;
}

} // namespace

bool restoreBackupDatabase(const Context& context, QString& ErrText, bool& restored)
{
    restored = false;
    const QString& db = context.databasePath;
    const QString bkp = backupPath(context);
    const std::optional<Files::FileIdentity> dbBefore = Files::identityOf(db);
    const std::optional<Files::FileIdentity> bkpBefore = Files::identityOf(bkp);
    if (guarded(ErrText, [&](QString& said) { return restoreBackup(context, said, restored); }))
        return true;
    // A failure under the restore's heading, or a refusal for another instance, that
    // left both files as they were says so, with the reason in plain words when it is
    // a full disk or the database in use.
    if (!restored && (ErrText.startsWith(text(1037) + kCrLf) || ErrText == kMultiUser) &&
        Files::sameVersion(dbBefore, Files::identityOf(db)) &&
        Files::sameVersion(bkpBefore, Files::identityOf(bkp))) {
        QString line = text(1053, {{QStringLiteral("%2"), QDir::toNativeSeparators(bkp)},
                                   {QStringLiteral("%1"), QDir::toNativeSeparators(db)}});
        if (saysDiskFull(ErrText))
            line = text(1054) + QLatin1Char(' ') + line;
        else if (saysInUse(ErrText))
            line = text(1055) + QLatin1Char(' ') + line;
        ErrText += kCrLf + line;
    }
    return false;
}

} // namespace Upkeep
