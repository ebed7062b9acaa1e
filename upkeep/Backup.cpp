// The backup: the database copied within one read transaction beside the backup under
// a name of its own, that copy checked in full, then renamed over Vamoris.bkp.

#include "data/Database.h"
#include "files/CheckedFile.h"
#include "files/FileIdentity.h"
#include "upkeep/EngineHold.h"
#include "upkeep/KeptCopies.h"
#include "upkeep/OwnCopy.h"
#include "upkeep/UpkeepFiles.h"
#include "upkeep/UpkeepLock.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <optional>

namespace Upkeep {

namespace {

bool backup(const Context& context, QString& ErrText, bool openedThisSession)
{
    const QString bkp = backupPath(context);
    const QString& db = context.databasePath;

    // Anything but a plain file under the database's name is named, never copied.
    const QString notDatabase = notDatabaseLine(db);
    if (!notDatabase.isEmpty()) {
        ErrText = text(1002) + kCrLf + notDatabase;
        return false;
    }
    if (!fileExists(db)) {
        ErrText = text(1001, {{QStringLiteral("%1"), db}});
        return false;
    }
    // A link there (to a stick, say) is neither written through nor replaced by a
    // local file: either way the backup would not be where the person keeps it.
    if (QFileInfo(bkp).isSymLink()) {
        ErrText =
            text(1002) + kCrLf + FileError{runtimeNumber(ELOOP), Files::linkRefused(bkp)}.line();
        return false;
    }
    const QString multiUser = QStringLiteral(
        "Database is opened in multiuser environment and at least one user is on line thus it "
        "is impossible to create backup database.");
    QString lockRefused;
    if (othersConnected(db, lockRefused)) {
        ErrText = lockRefused.isEmpty() ? multiUser : text(1002) + kCrLf + lockRefused;
        return false;
    }
    UpkeepLock upkeep(context);
    if (!upkeep.take()) {
        ErrText = text(1002) + kCrLf + upkeep.refusalLine();
        return false;
    }

    // What an ended routine left under the temporary name goes (a folder there is no
    // obstacle: nothing is written under that name).
    killFile(tempPath(context));
    // The copy, under a name of its own beside the backup: only the file written here
    // is checked and becomes the backup.
    OwnCopy copy(context);
    FileError error;
    bool copied = false;
    // A session that never saw the database open says so: its backup is refused for
    // a reason the person may not expect. One that did finds the database damaged
    // since: said as that, with what is on disk and what mends it.
    const int heading = openedThisSession ? 1002 : 1005;
    const auto refuseDamaged = [&](const QString& line) {
        if (!openedThisSession)
            ErrText = text(1005) + kCrLf + line;
        else if (fileExists(bkp))
            ErrText = text(1033, {{QStringLiteral("%2"), QDir::toNativeSeparators(bkp)},
                                  {QStringLiteral("%1"), QDir::toNativeSeparators(db)}}) +
                      kCrLf + line;
        else
            ErrText =
                text(1034, {{QStringLiteral("%1"), QDir::toNativeSeparators(db)}}) + kCrLf + line;
        return false;
    };
    const auto damage = [](const DbException& e) {
        return e.kind() == DbErrorKind::Damaged || e.kind() == DbErrorKind::Io;
    };
    try {
        PasswordCopy password(context);
        Database reader = Database::open(db, password.text(), OpenMode::Shared);
        // The shared lock: no one writes into the middle of the copy.
        ReadTransaction lock(reader);
        copied =
            copy.writeFrom(reader, besideBackupStem(context), Files::modeOfCopies(db), db, error);
        runUpkeepTestHook();
        lock.end();
        reader.close();
    } catch (const DbException& e) {
        if (damage(e))
            return refuseDamaged(engineLines(e));
        ErrText = text(heading) + kCrLf + engineLines(e);
        return false;
    }
    if (!copied) {
        ErrText = text(1004) + kCrLf + error.line();
        return false;
    }
    // The copy is checked in full, as it will stand under the backup's name: a damaged
    // file must never take the place of the last good backup.
    try {
        copy.hold();
        if (!copy.own()) {
            ErrText = text(1004) + kCrLf + copy.notOwnLine(1039);
            return false;
        }
        const QString findings = copy.db().integrityCheck();
        if (findings != QStringLiteral("ok"))
            return refuseDamaged(integrityLine(findings));
    } catch (const DbException& e) {
        if (!copy.own()) {
            ErrText = text(1004) + kCrLf + copy.notOwnLine(1039);
            return false;
        }
        // The copy holds the database's bytes: what keeps it from being read is the
        // database's damage.
        if (damage(e))
            return refuseDamaged(engineLines(e));
        ErrText = text(heading) + kCrLf + engineLines(e);
        return false;
    }
    // Anything else under the backup's name that is no plain file (a folder, a FIFO)
    // is not the person's backup: it is refused, named, and stays as it is.
    const QString notPlain = notPlainLine(bkp);
    if (!notPlain.isEmpty()) {
        ErrText = text(1004) + kCrLf + notPlain;
        return false;
    }
    // The last backup keeps a second name until the new one stands in its place: a
    // rename another program beats puts that program's file there, and the last backup
    // would be gone.
    QString previous;
    Files::FileIdentity previousFile;
    if (fileExists(bkp)) {
        previous = keepPreviousBackup(context, error, previousFile);
        if (previous.isEmpty()) {
            ErrText = text(1004) + kCrLf + error.line();
            return false;
        }
    }
    switch (copy.putInPlace(bkp, error)) {
    case OwnCopy::Placing::NotOwn:
        forgetKeptBackup(previous, previousFile);
        ErrText = text(1004) + kCrLf + copy.notOwnLine(1039);
        return false;
    case OwnCopy::Placing::Failed:
        forgetKeptBackup(previous, previousFile);
        ErrText = text(1004) + kCrLf + error.line();
        return false;
    case OwnCopy::Placing::Exchanged:
        ErrText = text(1004) + kCrLf + copy.exchanged(bkp).line();
        if (!previous.isEmpty())
            ErrText +=
                kCrLf + text(1065, {{QStringLiteral("%1"), QDir::toNativeSeparators(bkp)},
                                    {QStringLiteral("%2"), QDir::toNativeSeparators(previous)}});
        return false;
    case OwnCopy::Placing::Done:
        break;
    }
    forgetKeptBackup(previous, previousFile);
    copy.release();
    if (!syncFolderOf(bkp, error)) {
        ErrText = text(1004) + kCrLf + error.line();
        return false;
    }
    return true;
}

} // namespace

bool backupDatabase(const Context& context, QString& ErrText, bool openedThisSession)
{
    const QString& db = context.databasePath;
    const QString bkp = backupPath(context);
    const std::optional<Files::FileIdentity> dbBefore = Files::identityOf(db);
    const std::optional<Files::FileIdentity> bkpBefore = Files::identityOf(bkp);
    if (guarded(ErrText, [&](QString& said) { return backup(context, said, openedThisSession); }))
        return true;
    // A full disk is said in plain words, with the database and the last backup as they
    // stand.
    if (saysDiskFull(ErrText) && Files::sameVersion(dbBefore, Files::identityOf(db)) &&
        Files::sameVersion(bkpBefore, Files::identityOf(bkp)))
        ErrText += kCrLf + text(1054) + QLatin1Char(' ') +
                   (bkpBefore ? text(1053, {{QStringLiteral("%2"), QDir::toNativeSeparators(bkp)},
                                            {QStringLiteral("%1"), QDir::toNativeSeparators(db)}})
                              : text(1056, {{QStringLiteral("%1"), QDir::toNativeSeparators(db)}}));
    return false;
}

} // namespace Upkeep
