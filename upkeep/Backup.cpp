// The backup: the database, after the full integrity check, copied within one read
// transaction and renamed over Vamoris.bkp.

#include "data/Database.h"
#include "files/CheckedFile.h"
#include "upkeep/EngineHold.h"
#include "upkeep/UpkeepFiles.h"
#include "upkeep/UpkeepLock.h"

#include <QFileInfo>

#include <cerrno>

namespace Upkeep {

namespace {

bool backup(const Context& context, QString& ErrText, bool openedThisSession)
{
    const QString tmp = tempPath(context);
    const QString bkp = backupPath(context);
    const QString& db = context.databasePath;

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

    FileError error;
    if (!removeFile(tmp, error)) {
        ErrText = text(1002) + kCrLf + error.line();
        return false;
    }

    bool copied = false;
    // A session that never saw the database open says so: its backup is refused for
    // a reason the person may not expect.
    const int heading = openedThisSession ? 1002 : 1005;
    try {
        PasswordCopy password(context);
        Database reader = Database::open(db, password.text(), OpenMode::Shared);
        // The shared lock: no one writes into the middle of the copy.
        ReadTransaction lock(reader);
        // A damaged file must never take the place of the last good backup.
        const QString findings = reader.integrityCheck();
        if (findings != QStringLiteral("ok")) {
            ErrText = text(heading) + kCrLf + integrityLine(findings);
            return false;
        }
        // The bytes just checked, within the same read transaction.
        copied = copyDatabase(reader, tmp, Files::permissionsOf(db), error);
        runUpkeepTestHook();
        lock.end();
        reader.close();
    } catch (const DbException& e) {
        killFile(tmp);
        ErrText = text(heading) + kCrLf + engineLines(e);
        return false;
    }
    if (!copied) {
        ErrText = text(1004) + kCrLf + error.line();
        return false;
    }
    // Anything else under the backup's name that is no plain file (a folder, a FIFO)
    // is not the person's backup: it is refused, named, and stays as it is.
    const QString notPlain = notPlainLine(bkp);
    if (!notPlain.isEmpty()) {
        killFile(tmp);
        ErrText = text(1004) + kCrLf + notPlain;
        return false;
    }
    if (!renameOver(tmp, bkp, error)) {
        killFile(tmp);
        ErrText = text(1004) + kCrLf + error.line();
        return false;
    }
    if (!syncFolderOf(bkp, error)) {
        ErrText = text(1004) + kCrLf + error.line();
        return false;
    }
    return true;
}

} // namespace

bool backupDatabase(const Context& context, QString& ErrText, bool openedThisSession)
{
    return guarded(ErrText,
                   [&](QString& said) { return backup(context, said, openedThisSession); });
}

} // namespace Upkeep
