#pragma once

// The names, the error lines and the file steps the upkeep routines share.

#include "data/DbError.h"
#include "files/FileCopy.h"
#include "upkeep/DatabaseUpkeep.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

class Database;

namespace Upkeep {

inline const QString kCrLf = QStringLiteral("\r\n");

/// A failed file operation: the run-time error number and the system's description
/// (or the text that names the file when it is no plain file).
struct FileError
{
    int number = 0;
    QString description;

    QString line() const { return QStringLiteral("[%1] %2").arg(number).arg(description); }
};

/// The run-time error number the program reports for a system error.
int runtimeNumber(int err);
FileError systemError(int err);
/// A failure of the file layer as the upkeep reports it.
FileError fileError(const Files::FileFailure& failure);

/// Text id of the string table, its placeholders replaced pair after pair.
QString text(int id, std::initializer_list<std::pair<QString, QVariant>> pairs = {});
/// The engine's errors of e as "[n] description" lines joined by CR LF.
QString engineLines(const DbException& e);

/// The program folder's temporary file, Vamoris.$$1.
QString tempPath(const Context& context);
/// The backup, Vamoris.bkp in the program folder.
QString backupPath(const Context& context);
/// The one name earlier versions gave the copy written beside the database before it
/// was renamed over it: what they left there is still cleared away.
QString besideDatabase(const QString& dbPath);
/// What the repair's and the restore's copies beside the database are named: this stem
/// and six letters or digits of their own, so that restores of several workstations (each with its
/// own program folder) never work on one copy.
QString besideCopyStem(const QString& dbPath);
/// The names of copies under names of their own that begin with stem (its file name),
/// and of the engine's files of them.
QRegularExpression copyNames(const QString& stem);
/// The repair's and the restore's copies beside the database, and the engine's files
/// of them.
QRegularExpression besideCopyNames();
/// What the copies beside the backup (a new backup, the backup kept before a repair)
/// are named until they take their own name: this stem and six letters or digits.
QString besideBackupStem(const Context& context);
/// The file is named Vamoris.mdb.
bool hasDatabaseName(const QString& path);
/// A file (not a folder) stands at path.
bool fileExists(const QString& path);
/// The message that refuses what stands at path when it is neither missing nor a plain
/// file (a FIFO, a folder, a socket, a device), naming it and what it is; "" otherwise.
QString notPlainLine(const QString& path);
/// The same for the database's path, which may be a link to the database: what the
/// link leads to when it is no plain file, or the link itself when it leads nowhere.
QString notDatabaseLine(const QString& path);

/// Syncs the folder of file to disk once a file was put in place there: until then a
/// power failure may still bring back the old name. False with the reason.
bool syncFolderOf(const QString& file, FileError& error);
/// Copies the file open at source into a new file at target (Files::copyInto).
bool copyInto(int source, const QString& target, unsigned mode, FileError& error,
              Files::PlainFile* held = nullptr, QString* made = nullptr);
/// Copies the database that db has open into a new file at target, as
/// Files::writeCopy() makes it, through the descriptor the engine already holds:
/// opening and closing the file once more would drop every lock this process holds on
/// it, and another program could then write into a file that is about to be copied or
/// replaced.
bool copyDatabase(Database& db, const QString& target, unsigned mode, FileError& error,
                  Files::PlainFile* held = nullptr, QString* made = nullptr);
/// Copies source to target; the copy takes the permission bits of the file at model.
bool copyFile(const QString& source, const QString& target, const QString& model, FileError& error);
/// Deletes the file at path when one stands there; false with the system's error when
/// it stays (a folder of that name, or a file that may not be deleted).
bool removeFile(const QString& path, FileError& error);
/// Renames from over to; false with the system's error.
bool renameOver(const QString& from, const QString& to, FileError& error);

/// "[n] <path> cannot be written (reason) ..." for the first of paths (folders or
/// files) that this process may not write; empty when it may write them all.
QString unwritableLine(const QStringList& paths);
/// What a replacement of the database writes: the program folder, the database's
/// folder and the file.
QStringList replacedPaths(const Context& context);
/// "[n] description" for another running instance that holds the database open.
QString othersConnectedLine();
/// Another instance of the program is connected to db; refused names a lock file that
/// cannot be looked at (no plain file), which counts as in use.
bool othersConnected(const QString& db, QString& refused);

/// One of lines (the upkeep's "[n] description" lines) says the disk is full: the
/// run-time error 61 (no space, no quota left) or the engine's 13 (SQLITE_FULL).
bool saysDiskFull(const QString& lines);
/// One of lines says the database is in use elsewhere: the engine's busy (5) or locked
/// (6), or the data layer's in use (3356).
bool saysInUse(const QString& lines);

/// The backup as the restore's questions show it.
QString shownBackupPath(const Context& context);

/// Test hooks (DatabaseUpkeep.h).
void runUpkeepTestHook();
void runBeforeRenameHook();
void runRenameGapHook();
void runCopyWrittenHook(const QString& copy);
void runCopyHeldHook(const QString& copy);
void runRestoreSwapHook();
void runKeepingHook(const QString& copy);

/// The routines report every failure through ErrText and never raise one.
template <typename Routine> bool guarded(QString& ErrText, Routine routine)
{
    ErrText.clear();
    try {
        return routine(ErrText);
    } catch (const DbException& e) {
        ErrText = engineLines(e);
    } catch (const std::exception& e) {
        ErrText = QString::fromLocal8Bit(e.what());
    } catch (...) {
        ErrText = QStringLiteral("[75] Unexpected error");
    }
    return false;
}

} // namespace Upkeep
