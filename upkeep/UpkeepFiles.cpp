/*
 * Shared helpers of the upkeep routines: paths of the temporary, backup and beside-database
 * copies, checks of what stands under a path, and copying, removing and renaming files with each
 * failure turned into a FileError numbered like a runtime error. Lines built from these start with
 * "[n] ", which saysDiskFull and saysInUse later match. The hooks are process-wide std::function
 * objects that stay empty until a Set... function assigns one, and each run... function calls its
 * hook only when one is set.
 */
#include "upkeep/UpkeepFiles.h"

#include "data/Database.h"
#include "files/CheckedFile.h"
#include "files/WritingMark.h"
#include "resources/StringTable.h"
#include "upkeep/UpkeepTestHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <sys/stat.h>

namespace Upkeep {

namespace {

// hasDatabaseName compares against this name case-insensitively, so "VAMORIS.MDB" matches too.
const QString kDatabaseName = QStringLiteral("Vamoris.mdb");

// Each hook is a function-local static, made on first use, so a Set... call before any run... call
// reaches the same object.
std::function<void()>& upkeepTestHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& beforeRenameHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& renameGapHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(const QString&)>& copyWrittenHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<void(const QString&)>& copyHeldHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<void(const QString&)>& keepingHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<void()>& restoreSwapHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

// Several errno values share one number, e.g. EROFS and EBUSY both give 70; any value not listed,
// EINVAL among them, gives 75.
int runtimeNumber(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return 53; // File not found
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
        return 70; // Permission denied
    case EEXIST:
    case ENOTEMPTY:
        return 58; // File already exists
    case ENOSPC:
    case EDQUOT:
        return 61; // Disk full
    case EIO:
        return 57; // Device I/O error
    default:
        return 75; // Path/File access error
    }
}

FileError systemError(int err)
{
    return {runtimeNumber(err), Files::systemText(err)};
}

FileError fileError(const Files::FileFailure& failure)
{
    return {runtimeNumber(failure.error), failure.text};
}

// Looks up string id and substitutes each pair's placeholder with its value, e.g. {"%1", path}.
QString text(int id, std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    return StringTable::fill(StringTable::text(id), pairs, StringTable::plainText);
}

QString engineLines(const DbException& e)
{
    return DbEngine::errorLines(e.entries());
}

QString tempPath(const Context& context)
{
    return context.file(QStringLiteral("Vamoris.$$1"));
}

QString backupPath(const Context& context)
{
    return context.file(QStringLiteral("Vamoris.bkp"));
}

QString besideDatabase(const QString& dbPath)
{
    return QFileInfo(dbPath).dir().filePath(QStringLiteral("Vamoris.$$2"));
}

// A dot-led stem ending in Files::kTemporaryMark; the copies made from it carry six more letters
// or digits, the form copyNames matches.
QString besideCopyStem(const QString& dbPath)
{
    return QFileInfo(dbPath).dir().filePath(QStringLiteral(".Vamoris.$$2") + Files::kTemporaryMark);
}

QString besideBackupStem(const Context& context)
{
    return context.file(QStringLiteral(".Vamoris.bkp") + Files::kTemporaryMark);
}

// Anchored to the whole file name: the stem's file name taken literally, six ASCII letters or
// digits, then optionally "-journal" or ".lck". For stem "X", "Xab12Cd" and "Xab12Cd-journal"
// match, but "Xab12C" does not.
QRegularExpression copyNames(const QString& stem)
{
    return QRegularExpression(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(QFileInfo(stem).fileName()) +
                                            QStringLiteral("[A-Za-z0-9]{6}(-journal|\\.lck)?")));
}

QRegularExpression besideCopyNames()
{
    // Built once and reused, since the stem never changes.
    static const QRegularExpression names =
        copyNames(QStringLiteral(".Vamoris.$$2") + Files::kTemporaryMark);
    return names;
}

bool hasDatabaseName(const QString& path)
{
    // The text after the last separator, whichever the path uses.
    const QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    return name.compare(kDatabaseName, Qt::CaseInsensitive) == 0;
}

bool fileExists(const QString& path)
{
    // An empty path is false without consulting QFileInfo; isFile follows links, so a link to a
    // plain file counts as existing.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString notPlainLine(const QString& path)
{
    const unsigned type = Files::typeAt(path);
    // Nothing there (type 0), a plain file or a link gives an empty string; anything else gives a
    // "[75] " line, since EINVAL falls to runtimeNumber's default.
    if (type == 0 || S_ISREG(type) || S_ISLNK(type))
        return {};
    return QStringLiteral("[%1] ").arg(runtimeNumber(EINVAL)) + Files::notPlainFile(path, type);
}

QString notDatabaseLine(const QString& path)
{
    // Unlike notPlainLine, a link is followed: it passes only when it ends at a plain file, a
    // dangling one (ENOENT) names its target, and any other stat failure gives the system's own
    // line.
    if (!S_ISLNK(Files::typeAt(path)))
        return notPlainLine(path);
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode) ? QString()
                                   : QStringLiteral("[%1] ").arg(runtimeNumber(EINVAL)) +
                                         Files::notPlainFile(path, st.st_mode);
    if (errno != ENOENT)
        return systemError(errno).line();
    const QFileInfo link(path);
    return QStringLiteral("[%1] ").arg(runtimeNumber(ENOENT)) +
           text(1028, {{QStringLiteral("%2"), QDir::toNativeSeparators(link.symLinkTarget())},
                       {QStringLiteral("%1"), QDir::toNativeSeparators(path)}});
}

bool syncFolderOf(const QString& file, FileError& error)
{
    const QString folder = QFileInfo(file).absolutePath();
    // A nonzero result is taken as an errno value and numbered by runtimeNumber.
    const int err = Files::syncFolder(folder);
    if (err == 0)
        return true;
    error = {runtimeNumber(err), Files::folderNotSynced(folder, err)};
    return false;
}

bool copyInto(int source, const QString& target, unsigned mode, FileError& error,
              Files::PlainFile* held, QString* made)
{
    Files::FileFailure failure;
    if (Files::copyInto(source, target, mode, failure, held, made))
        return true;
    error = fileError(failure);
    return false;
}

bool copyDatabase(Database& db, const QString& target, unsigned mode, FileError& error,
                  Files::PlainFile* held, QString* made)
{
    // engine keeps the database engine's error from inside the writer callback.
    std::optional<FileError> engine;
    Files::FileFailure failure;
    const bool copied = Files::writeCopy(
        target, mode,
        [&db, &engine](const auto& put) {
            try {
                return db.copyFileBytes(put);
            } catch (const DbException& e) {
                engine = FileError{e.number(), e.description()};
                return false;
            }
        },
        failure, held, made);
    if (!copied)
        error = failure.error == 0 && engine ? *engine : fileError(failure);
    return copied;
}

bool copyFile(const QString& source, const QString& target, const QString& model, FileError& error)
{
    const Files::PlainFile in =
        Files::PlainFile::open(source, O_RDONLY, 0600, Files::PlainFile::Links::Followed);
    if (!in.isOpen()) {
        // A refusal of something that is not a plain file keeps the file layer's own message;
        // other failures use the system's text.
        error = in.notPlain() ? FileError{runtimeNumber(in.error()), in.message()}
                              : systemError(in.error());
        return false;
    }
    return copyInto(in.fd(), target, Files::modeOfCopies(model), error);
}

bool removeFile(const QString& path, FileError& error)
{
    const int err = Files::removeEntry(path);
    if (err == 0)
        return true;
    error = systemError(err);
    return false;
}

bool renameOver(const QString& from, const QString& to, FileError& error)
{
    const int err = Files::renameFile(from, to);
    if (err == 0)
        return true;
    error = systemError(err);
    return false;
}

QString unwritableLine(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Empty or absent paths are skipped, and only the first path without write access is
        // reported.
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        if (const int err = Files::writeAccess(path)) {
            const FileError error = systemError(err);
            return QStringLiteral("[%1] ").arg(error.number) +
                   text(1029, {{QStringLiteral("%1"), QDir::toNativeSeparators(path)},
                               {QStringLiteral("%2"), error.description}});
        }
    }
    return {};
}

QStringList replacedPaths(const Context& context)
{
    const QString& db = context.databasePath;
    // The program folder, the database's folder and the database itself, checked in that order by
    // unwritableLine.
    return {context.programFolder, QFileInfo(db).absolutePath(), db};
}

QString othersConnectedLine()
{
    // Numbered 70, the same as runtimeNumber's permission-denied group.
    return QStringLiteral("[70] ") + text(1006);
}

bool othersConnected(const QString& db, QString& refused)
{
    QString why;
    const bool others = Database::othersConnectedTo(db, &why);
    // refused is filled only when the engine gave a reason, prefixed "[75] "; an empty refused
    // with true means others are simply connected.
    refused = why.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(runtimeNumber(EINVAL)) + why;
    return others;
}

namespace {

bool hasLineOf(const QString& lines, std::initializer_list<int> numbers)
{
    // Only the start of a line counts, so "[61] disk" matches 61 but "see [61]" does not.
    for (const QString& line : lines.split(kCrLf)) {
        for (const int n : numbers) {
            if (line.startsWith(QStringLiteral("[%1] ").arg(n)))
                return true;
        }
    }
    return false;
}

} // namespace

bool saysDiskFull(const QString& lines)
{
    // A disk-full line is either the system's (ENOSPC gives 61) or one numbered with the engine's
    // Full.
    return hasLineOf(lines, {runtimeNumber(ENOSPC), DbErrorNumber::Full});
}

bool saysInUse(const QString& lines)
{
    return hasLineOf(lines, {DbErrorNumber::Busy, DbErrorNumber::Locked, DbErrorNumber::InUse});
}

QString shownBackupPath(const Context& context)
{
    return QDir::toNativeSeparators(QFileInfo(backupPath(context)).absoluteFilePath());
}

void runUpkeepTestHook()
{
    if (upkeepTestHook())
        upkeepTestHook()();
}

void runBeforeRenameHook()
{
    if (beforeRenameHook())
        beforeRenameHook()();
}

void runRenameGapHook()
{
    if (renameGapHook())
        renameGapHook()();
}

void runCopyWrittenHook(const QString& copy)
{
    if (copyWrittenHook())
        copyWrittenHook()(copy);
}

void runCopyHeldHook(const QString& copy)
{
    if (copyHeldHook())
        copyHeldHook()(copy);
}

void runKeepingHook(const QString& copy)
{
    if (keepingHook())
        keepingHook()(copy);
}

void runRestoreSwapHook()
{
    if (restoreSwapHook())
        restoreSwapHook()();
}

} // namespace Upkeep

void SetUpkeepTestHook(std::function<void()> hook)
{
    Upkeep::upkeepTestHook() = std::move(hook);
}

void SetBeforeRenameHook(std::function<void()> hook)
{
    Upkeep::beforeRenameHook() = std::move(hook);
}

void SetRenameGapHook(std::function<void()> hook)
{
    Upkeep::renameGapHook() = std::move(hook);
}

void SetCopyWrittenHook(std::function<void(const QString&)> hook)
{
    Upkeep::copyWrittenHook() = std::move(hook);
}

void SetCopyHeldHook(std::function<void(const QString&)> hook)
{
    Upkeep::copyHeldHook() = std::move(hook);
}

void SetKeepingHook(std::function<void(const QString&)> hook)
{
    Upkeep::keepingHook() = std::move(hook);
}

void SetRestoreSwapHook(std::function<void()> hook)
{
    Upkeep::restoreSwapHook() = std::move(hook);
}

namespace Upkeep {

QString Context::file(const QString& name) const
{
    // Relative to programFolder, e.g. backupPath gives programFolder/Vamoris.bkp.
    return QDir(programFolder).filePath(name);
}

void killFile(const QString& path)
{
    // Files only: a folder of that name is left alone.
    Files::removeUnlessFolder(path);
}

} // namespace Upkeep
