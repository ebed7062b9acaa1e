// Upkeep of the database as a file: locating and test-opening it at start-up, repair
// and compact, restoring the backup copy, making the backup copy.
//
// The database is never deleted before its replacement stands: every replacement is
// written under a temporary name first and renamed over the database in one step, so
// at every moment either the old or the new file is in place.

#include "shell/core/modMain.h"

#include "data/CipherFormat.h"
#include "data/Database.h"
#include "data/Salvage.h"
#include "data/Schema.h"
#include "files/WritingMark.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDatabaseName = QStringLiteral("Vamoris.mdb");

bool g_databaseOpened = false;

std::function<void()>& upkeepTestHook()
{
    static std::function<void()> hook;
    return hook;
}

void runUpkeepTestHook()
{
    if (upkeepTestHook())
        upkeepTestHook()();
}

std::function<void()>& restoreRenameHook()
{
    static std::function<void()> hook;
    return hook;
}

void runRestoreRenameHook()
{
    if (restoreRenameHook())
        restoreRenameHook()();
}

std::function<void()>& restoreSwapHook()
{
    static std::function<void()> hook;
    return hook;
}

void runRestoreSwapHook()
{
    if (restoreSwapHook())
        restoreSwapHook()();
}

QString tempPath()
{
    return programFile(QStringLiteral("Vamoris.$$1"));
}

QString backupPath()
{
    return programFile(QStringLiteral("Vamoris.bkp"));
}

/// The one name earlier versions gave the copy written beside the database before it
/// was renamed over it: what they left there is still cleared away.
QString besideDatabase(const QString& dbPath)
{
    return QFileInfo(dbPath).dir().filePath(QStringLiteral("Vamoris.$$2"));
}

/// What the restore's copies beside the database are named: this stem and six letters
/// or digits of their own, so that restores of several workstations (each with its own
/// program folder) never work on one copy.
QString besideCopyStem(const QString& dbPath)
{
    return QFileInfo(dbPath).dir().filePath(QStringLiteral(".Vamoris.$$2") +
                                            Files::kTemporaryMark);
}

/// The restore's copies beside the database, and the engine's files of them.
QRegularExpression besideCopyNames()
{
    static const QRegularExpression names(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.Vamoris\\.\\$\\$2") +
                                            QRegularExpression::escape(Files::kTemporaryMark) +
                                            QStringLiteral("[A-Za-z0-9]{6}(-journal|\\.lck)?")));
    return names;
}

QByteArray randomLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text(6, Qt::Uninitialized);
    for (char& c : text)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return text;
}

/// A file (not a folder) stands at path.
bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

/// A failed file operation: the run-time error number and the system's description.
struct FileError
{
    int number = 0;
    QString description;

    QString line() const { return QStringLiteral("[%1] %2").arg(number).arg(description); }
};

/// The run-time error number the program reports for a system error.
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
    return {runtimeNumber(err), QString::fromLocal8Bit(std::strerror(err))};
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

/// An open file descriptor, closed when the holder goes.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

bool openForReading(const QString& path, Fd& fd, FileError& error)
{
    fd.reset(::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        error = systemError(errno);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        fd.reset();
        error = systemError(EISDIR);
        return false;
    }
    return true;
}

/// Opens the backup at path for reading, once: never through a symbolic link, without
/// waiting on a FIFO or a device, and only a plain file. Whatever is checked and copied
/// afterwards is read through this descriptor.
bool openBackup(const QString& path, Fd& fd, FileError& error)
{
    const auto notPlain = [&] {
        fd.reset();
        error = {runtimeNumber(EINVAL),
                 LoadResStringEx(1095, {{QStringLiteral("%1"), QDir::toNativeSeparators(path)}})};
        return false;
    };
    fd.reset(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        const int err = errno;
        if (err == ELOOP)
            return notPlain();
        error = systemError(err);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0) {
        error = systemError(errno);
        fd.reset();
        return false;
    }
    if (!S_ISREG(st.st_mode))
        return notPlain();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

/// The permission bits of the file at path; owner read and write when it cannot be
/// read.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(nativePath(path).constData(), &st) == 0)
        return st.st_mode & 07777;
    return 0600;
}

/// Hands the bytes of a copy to put from the first on; false when reading failed
/// (error then says why) or when put refused a block.
using CopyFill =
    std::function<bool(const std::function<bool(QByteArrayView block)>& put, FileError& error)>;

/// The descriptor is still the file named path (not through a link).
bool sameFileAt(int fd, const QByteArray& path)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

/// Makes a new file at target, replacing what stands there, fills it with what fill
/// hands over and syncs it to disk. The new file has the permission bits mode from its
/// first byte: a copy of the database is never more open than the database. It
/// carries the writing mark while it is written, and after that as long as the caller
/// keeps it open in held (when given). A partly written target is removed. With made
/// given, target is only the start of the name: the file takes a new name of its own
/// (target and six letters or digits), nothing is replaced, and made tells the name.
bool writeCopy(const QString& target, mode_t mode, FileError& error, Fd* held, const CopyFill& fill,
               QString* made = nullptr)
{
    QByteArray to;
    Fd out;
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        to = nativePath(target);
        if (made)
            to += randomLetters();
        else
            ::unlink(to.constData()); // a fresh file, so that it takes mode and not an old file's
        out.reset(
            ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid()) {
            if (errno == EEXIST)
                continue;
            error = systemError(errno);
            return false;
        }
        // A start-up's sweep that found the new file before the mark removed it: the
        // descriptor no longer holds that name's file, so start again.
        if (Files::markWriting(out.get()) && !sameFileAt(out.get(), to))
            out.reset();
    }
    if (!out.valid()) {
        error = systemError(EEXIST);
        return false;
    }
    if (made)
        *made = QFile::decodeName(to);
    ::fchmod(out.get(), mode);
    auto fail = [&] {
        out.reset();
        ::unlink(to.constData());
        return false;
    };
    int writeError = 0;
    const auto put = [&](QByteArrayView block) {
        qsizetype done = 0;
        while (done < block.size()) {
            const ssize_t n = ::write(out.get(), block.data() + done, size_t(block.size() - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                writeError = errno;
                return false;
            }
            done += n;
        }
        return true;
    };
    if (!fill(put, error)) {
        if (writeError != 0)
            error = systemError(writeError);
        return fail();
    }
    if (::fsync(out.get()) != 0) {
        error = systemError(errno);
        return fail();
    }
    if (held) {
        held->reset(out.release());
        return true;
    }
    if (::close(out.release()) != 0) {
        error = systemError(errno);
        ::unlink(to.constData());
        return false;
    }
    return true;
}

/// Copies everything readable from source (read from its start) into a new file at
/// target, as writeCopy() makes it. Only for a file no connection of this process
/// has open: the descriptor is the caller's.
bool copyInto(int source, const QString& target, mode_t mode, FileError& error, Fd* held = nullptr,
              QString* made = nullptr)
{
    return writeCopy(
        target, mode, error, held,
        [source](const auto& put, FileError& error) {
            if (::lseek(source, 0, SEEK_SET) < 0) {
                error = systemError(errno);
                return false;
            }
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            for (;;) {
                const ssize_t got = ::read(source, buffer.data(), size_t(buffer.size()));
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    error = systemError(errno);
                    return false;
                }
                if (got == 0)
                    return true;
                if (!put(QByteArrayView(buffer.constData(), got)))
                    return false;
            }
        },
        made);
}

/// Copies the database that db has open into a new file at target, as writeCopy()
/// makes it, through the descriptor the engine already holds: opening and closing
/// the file once more would drop every lock this process holds on it, and another
/// program could then write into a file that is about to be copied or replaced.
bool copyDatabase(Database& db, const QString& target, mode_t mode, FileError& error)
{
    return writeCopy(target, mode, error, nullptr, [&db](const auto& put, FileError& error) {
        try {
            return db.copyFileBytes(put);
        } catch (const DbException& e) {
            error = {e.number(), e.description()};
            return false;
        }
    });
}

/// Copies source to target; the copy takes the permission bits of the file at model.
bool copyFile(const QString& source, const QString& target, const QString& model, FileError& error,
              Fd* held = nullptr)
{
    Fd in;
    return openForReading(source, in, error) &&
           copyInto(in.get(), target, modeOf(model), error, held);
}

/// Deletes the file at path when one stands there; false with the system's error when
/// it stays (a folder of that name, or a file that may not be deleted).
bool removeFile(const QString& path, FileError& error)
{
    const QByteArray native = nativePath(path);
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0)
        return true;
    if (::unlink(native.constData()) == 0 || errno == ENOENT)
        return true;
    error = systemError(errno);
    return false;
}

/// Gives the file at fd the group of the file at model, when model exists and this
/// user may set it (a group it belongs to): the shop's group on a shared folder keeps
/// its access to a replacement of the database. The permission bits are set after it,
/// since a change of group may clear the set-group-id bit.
void keepGroup(const QString& model, int fd)
{
    struct stat st
    {
    };
    struct stat own
    {
    };
    if (::stat(nativePath(model).constData(), &st) == 0 && ::fstat(fd, &own) == 0 &&
        own.st_gid != st.st_gid && ::fchown(fd, uid_t(-1), st.st_gid) == 0)
        ::fchmod(fd, own.st_mode & 07777);
}

/// Gives the file at path the permission bits and the group of the file at model,
/// when model exists: a replacement of the database keeps the access other users of a
/// shared folder have.
void keepPermissions(const QString& model, const QString& path)
{
    struct stat st
    {
    };
    if (::stat(nativePath(model).constData(), &st) != 0)
        return;
    Fd fd(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.valid()) {
        keepGroup(model, fd.get());
        ::fchmod(fd.get(), st.st_mode & 07777);
    }
}

/// Puts source in target's place in one step (target, when it exists, is replaced,
/// never deleted first). When the two lie on different file systems, source is first
/// copied beside target and that copy renamed over it; source is then removed.
bool replaceFile(const QString& source, const QString& target, FileError& error)
{
    keepPermissions(target, source);
    if (::rename(nativePath(source).constData(), nativePath(target).constData()) == 0)
        return true;
    const int err = errno;
    if (err != EXDEV) {
        error = systemError(err);
        return false;
    }
    // Under a name of its own, as the restore's copy: another workstation's repair or
    // restore beside the same database never meets it.
    QString beside;
    Fd in;
    if (!openForReading(source, in, error) ||
        !copyInto(in.get(), besideCopyStem(target), modeOf(target), error, nullptr, &beside))
        return false;
    keepPermissions(target, beside);
    if (::rename(nativePath(beside).constData(), nativePath(target).constData()) != 0) {
        error = systemError(errno);
        KillFile(beside);
        return false;
    }
    KillFile(source);
    return true;
}

/// Syncs the folder of file to disk once a file was put in place there: until then a
/// power failure may still bring back the old name. False with the reason.
bool syncFolderOf(const QString& file, FileError& error)
{
    const QString folder = QFileInfo(file).absolutePath();
    const int err = Files::syncFolder(folder);
    if (err == 0)
        return true;
    error = {runtimeNumber(err), Files::folderNotSynced(folder, err)};
    return false;
}

/// The database password from the settings, read once for the engine calls of one step.
class PasswordCopy
{
public:
    PasswordCopy() : m_text(SettingsStore::databasePassword()) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

/// "[n] description" for another running instance that holds the database open.
QString othersConnectedLine()
{
    return QStringLiteral("[70] ") + LoadResStringEx(1006);
}

bool hasDatabaseName(const QString& path)
{
    return GetFileName(path).compare(kDatabaseName, Qt::CaseInsensitive) == 0;
}

/// The engine's "[11] The database failed its integrity check: ..." line for findings.
QString integrityLine(const QString& findings)
{
    QStringList lines = findings.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > 5)
        lines = lines.mid(0, 5);
    return QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) + LoadResStringEx(1007) +
           QLatin1Char(' ') + lines.join(QStringLiteral("; "));
}

/// Raises the damage findings of a check as an engine error of kind Damaged.
void requireSound(const QString& findings)
{
    if (findings != QStringLiteral("ok"))
        throw DbException(DbErrorKind::Damaged, DbErrorNumber::Corrupt,
                          LoadResStringEx(1007) + QLatin1Char(' ') +
                              findings.section(QLatin1Char('\n'), 0, 0));
}

/// Opens a file that is not the database itself (the backup, a restored copy) and runs
/// use on it. Such a file is not shared with other instances, so the presence lock its
/// open makes is taken away again.
template <typename Use> void useAside(const QString& path, Use use)
{
    const QString lock = path + QStringLiteral(".lck");
    const bool lockStood = QFileInfo::exists(lock);
    auto dropLock = [&] {
        if (!lockStood)
            KillFile(lock);
    };
    try {
        PasswordCopy password;
        Database db = Database::open(path, password.text(), OpenMode::Shared);
        use(db);
        db.close();
        dropLock();
    } catch (...) {
        dropLock();
        throw;
    }
}

/// The file at path (not the database itself) opens with the password in the settings.
bool opensWithPassword(const QString& path)
{
    if (!fileExists(path))
        return false;
    try {
        useAside(path, [](Database&) {});
        return true;
    } catch (const DbException&) {
        return false;
    }
}

/// Held by a routine that writes the program folder's temporary file: two instances
/// of the program never work on Vamoris.$$1 at the same time. Taken before the
/// temporary file is touched; its file is removed again when it is released, so a
/// finished routine leaves nothing behind.
class UpkeepLock
{
public:
    /// False when another instance holds it.
    bool take()
    {
        const QByteArray name = nativePath(programFile(QStringLiteral("Vamoris.$$1.lck")));
        const mode_t mode = modeOf(databasePath()) & 0666;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Never through a link: one planted under this name (dangling or not)
            // would make the program create or open its target. It is replaced by a
            // lock file.
            struct stat st
            {
            };
            if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                ::unlink(name.constData());
            m_fd.reset(
                ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (m_fd.valid())
                ::fchmod(m_fd.get(), mode);
            else
                m_fd.reset(::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
            if (!m_fd.valid())
                m_fd.reset(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!m_fd.valid())
                return true; // a read-only folder: there can be no temporary file either
            if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
                const bool busy = errno == EWOULDBLOCK;
                m_fd.reset();
                return !busy;
            }
            // The holder before may have removed the file between its open here and
            // the lock: a lock on a file no longer under that name holds nothing.
            struct stat held
            {
            };
            struct stat named
            {
            };
            if (::fstat(m_fd.get(), &held) == 0 && ::stat(name.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                m_name = name;
                return true;
            }
            m_fd.reset();
        }
        return false;
    }
    ~UpkeepLock()
    {
        // Removed while still locked: whoever opens the name next makes a new file.
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

private:
    Fd m_fd;
    QByteArray m_name;
};

/// The process id in the name of a new database's working file that an ended process
/// left in the program folder (".Vamoris.$$1.<pid>.new" and its "-journal"); 0 for
/// any other name.
qint64 workingFileOwner(const QString& name)
{
    static const QString prefix = QStringLiteral(".Vamoris.$$1.");
    if (!name.startsWith(prefix))
        return 0;
    QString rest = name.mid(prefix.size());
    if (rest.endsWith(QStringLiteral("-journal")))
        rest.chop(8);
    if (!rest.endsWith(QStringLiteral(".new")))
        return 0;
    rest.chop(4);
    bool ok = false;
    const qint64 pid = rest.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

/// Removes what a repair, backup or restore killed midway left in the program folder:
/// the temporary file and its journal, and the working files of processes that have
/// ended. Only with the upkeep lock held, so no running routine's files are touched.
void removeDebris()
{
    KillFile(tempPath());
    KillFile(tempPath() + QStringLiteral("-journal"));
    const QDir folder(programFolder());
    const QStringList names = folder.entryList({QStringLiteral(".Vamoris.$$1.*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const qint64 pid = workingFileOwner(name);
        if (pid == 0)
            continue;
        // A process that still runs (or that this one may not signal) keeps its files.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        KillFile(folder.filePath(name));
    }
}

/// Removes what a writer killed midway left under a temporary name, wherever the
/// program writes: the text files' and PDFs' in the program folder (and the PDF
/// export's own folder), the settings file's (beside it, and beside the file its links
/// lead to), the restore's copy beside the database. Only names that carry the
/// program's own mark go, and only plain files, never a link: a look-alike of anyone
/// else's stays. A file some process (here or on another workstation) is still writing
/// carries its writing mark and stays.
void removeAbandonedFiles()
{
    const QRegularExpression textFiles =
        Files::temporaryNames(QStringLiteral("Report\\.txt|PriceList\\.txt|TError\\.txt"));
    const QRegularExpression pdfFiles = Files::temporaryNames(QStringLiteral("(?i:.+\\.pdf)"));
    Files::removeAbandoned(programFolder(), textFiles);
    Files::removeAbandoned(programFolder(), pdfFiles);
    Files::removeAbandoned(pdfFolder(), pdfFiles);
    SettingsStore::removeAbandonedCopies();
    // The restore's copy, and its journal once the copy itself is gone.
    const QString beside = besideDatabase(databasePath());
    Files::removeIfAbandoned(beside);
    if (!QFileInfo::exists(beside))
        Files::removeIfAbandoned(beside + QStringLiteral("-journal"));
    // The same for the copies under names of their own, copies first.
    const QDir dbFolder = QFileInfo(databasePath()).dir();
    QStringList names = dbFolder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeIf([](const QString& name) { return !besideCopyNames().match(name).hasMatch(); });
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.size() < b.size() || (a.size() == b.size() && a < b);
    });
    for (const QString& name : names) {
        const QString path = dbFolder.filePath(name);
        if (name.endsWith(QStringLiteral("-journal"))) {
            if (!QFileInfo::exists(path.chopped(8)))
                Files::removeIfAbandoned(path);
        } else if (name.endsWith(QStringLiteral(".lck"))) {
            const QString copy = path.chopped(4);
            if (!QFileInfo::exists(copy) && !Database::othersConnectedTo(copy))
                KillFile(path);
        } else {
            Files::removeIfAbandoned(path);
        }
    }
}

/// The engine's exclusive lock on the database file, held from before a replacement
/// until after it: no other connection, of this program or any other, is writing (or
/// reading) while the file is swapped. Taking it rolls back the journal of a writer
/// that crashed, so that journal is never played into the replacement.
class EngineHold
{
public:
    /// Opens the database (mode as given) and takes the lock. Throws DbException: Busy
    /// (the engine's busy text) when another connection holds the file, Damaged when
    /// it does not open at all.
    void take(const QString& path, OpenMode mode)
    {
        PasswordCopy password;
        m_db = Database::open(path, password.text(), mode);
        // The connection keeps every lock it takes until told otherwise, so the lock
        // stays between statements - also across a read that meets a damaged page,
        // which would end a transaction's hold on the file.
        m_db.execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        try {
            ReadTransaction(m_db, ReadTransaction::Lock::Exclusive).end();
        } catch (...) {
            release();
            throw;
        }
        m_held = true;
    }
    bool held() const { return m_held; }
    Database& db() { return m_db; }
    /// Ends the lock and closes the handle: a later open of the path then finds the
    /// file that stands there now, not the one this handle had open.
    void release()
    {
        if (m_db.isOpen()) {
            try {
                m_db.execute(QStringLiteral("PRAGMA locking_mode=NORMAL"));
                m_db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            } catch (const DbException&) {
            }
        }
        m_held = false;
        m_db.close();
    }
    ~EngineHold() { release(); }

private:
    Database m_db;
    bool m_held = false;
};

/// Another process holds one of the engine's locks on the file at path. Only for a
/// file this process has no connection to (closing the descriptor used here would
/// drop the locks of such a connection).
bool othersLockFile(const QString& path)
{
    Fd fd(::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd.get(), F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

/// This process's engine holds its lock on the file open at fd: the engine opened
/// that very file. Seen through fd's own open description, whose lock test meets the
/// locks this process's connections hold on the same file and on no other. A file
/// system that cannot test locks so leaves only the check of the name.
bool engineHolds(int fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x40000000; // the engine's lock bytes
    fl.l_len = 512;
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true;
    return fl.l_type != F_UNLCK && fl.l_pid == ::getpid();
}

/// "[n] <path> cannot be written (reason) ..." for the first of paths (folders or
/// files) that this process may not write; empty when it may write them all. A
/// replacement needs the program folder, the database's folder and the file.
QString unwritableLine(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        if (::access(nativePath(path).constData(), W_OK) != 0) {
            const FileError error = systemError(errno);
            return QStringLiteral("[%1] ").arg(error.number) +
                   LoadResStringEx(1029, {{QStringLiteral("%1"), QDir::toNativeSeparators(path)},
                                          {QStringLiteral("%2"), error.description}});
        }
    }
    return {};
}

QStringList replacedPaths(const QString& db)
{
    return {programFolder(), QFileInfo(db).absolutePath(), db};
}

/// Whether db has the table of document numbers; nullopt when its list of tables
/// cannot be read.
std::optional<bool> hasDocumentNumbers(Database& db)
{
    try {
        return db.hasTable(QStringLiteral("DocNumber"));
    } catch (const DbException&) {
        return std::nullopt;
    }
}

/// The same for a file that is not the database itself; false when there is none.
std::optional<bool> hasDocumentNumbers(const QString& path)
{
    if (!fileExists(path))
        return false;
    std::optional<bool> has;
    try {
        useAside(path, [&](Database& db) { has = hasDocumentNumbers(db); });
    } catch (const DbException&) {
    }
    return has;
}

/// The document counters for a replacement of the database: a counter the replaced
/// file itself still shows (own), raised to what another copy (the backup) holds. A
/// counter the replaced file lost stays unset, whatever an older copy holds: numbers
/// handed out after that copy would be handed out again. A file without the table
/// (from before numbering) never numbered a document: it counts from 0 as on first use,
/// and so does the result when the other copy lacks the table too.
DocumentCounters countersAfterReplacement(const DocumentCounters& own,
                                          const DocumentCounters& other,
                                          std::optional<bool> ownTable = true,
                                          std::optional<bool> otherTable = true)
{
    if (ownTable == false)
        return otherTable == false ? DocumentCounters{0, 0} : other;
    DocumentCounters counters = own;
    if (counters.proForma)
        counters.proForma = std::max(*counters.proForma, other.proForma.value_or(0));
    if (counters.invoice)
        counters.invoice = std::max(*counters.invoice, other.invoice.value_or(0));
    return counters;
}

/// A free name beside the database for its damaged original: "Vamoris.mdb.damaged-"
/// and today's date, with a counter when that name is taken. open: the connection
/// this process holds on db, if any (a copy is then read through it).
QString keepDamaged(const QString& db, FileError& error, Database* open)
{
    const QDir dir = QFileInfo(db).dir();
    const QString stem = QFileInfo(db).fileName() + QStringLiteral(".damaged-") +
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (int n = 1; n < 1000; ++n) {
        const QString name = dir.filePath(n == 1 ? stem : stem + QStringLiteral("-%1").arg(n));
        // A second name for the same file when the file system allows it (quick, and
        // nothing can change in between); else a copy. Never over an existing file.
        if (::link(nativePath(db).constData(), nativePath(name).constData()) == 0)
            return name;
        if (errno == EEXIST)
            continue;
        if (QFileInfo::exists(name))
            continue;
        Fd in;
        if (!open && !openForReading(db, in, error))
            return {};
        Fd probe(
            ::open(nativePath(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!probe.valid()) {
            if (errno == EEXIST)
                continue;
            error = systemError(errno);
            return {};
        }
        probe.reset();
        if (!(open ? copyDatabase(*open, name, modeOf(db), error)
                   : copyInto(in.get(), name, modeOf(db), error)))
            return {};
        return name;
    }
    error = systemError(EEXIST);
    return {};
}

/// Keeps the backup as it stands under a dated name of its own beside it,
/// "Vamoris.bkp.before-repair-" and today's date, with a counter when that name is
/// taken: a repair lost rows the backup may still hold, and the next backup (at exit
/// or on command) would replace it. No start-up and no later backup removes it; it
/// opens with the database's password as the backup does. "" with error when it
/// could not be kept.
QString keepBackup(FileError& error)
{
    Fd in;
    if (!openBackup(backupPath(), in, error))
        return {};
    const QString stem = backupPath() + QStringLiteral(".before-repair-") +
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        Fd probe(
            ::open(nativePath(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!probe.valid()) {
            if (errno == EEXIST)
                continue;
            error = systemError(errno);
            return {};
        }
        probe.reset();
        if (!copyInto(in.get(), name, modeOf(backupPath()), error))
            return {};
        return name;
    }
    error = systemError(EEXIST);
    return {};
}

QString shownBackupPath()
{
    return QDir::toNativeSeparators(QFileInfo(backupPath()).absoluteFilePath());
}

/// The backup as a restore question shows it (the file, and when it was made: its last
/// change) in string id: 1090, the line that says so and that everything changed since
/// is lost; 1096, that line and the question whether to use it.
QString backupText(int id)
{
    const QDateTime made = QFileInfo(backupPath()).lastModified();
    // The path last: a "%2" in it stays as it is.
    return LoadResStringEx(id, {{QStringLiteral("%2"), Formats::dateText(made.date())},
                                {QStringLiteral("%3"), Formats::clock(made.time(), false)},
                                {QStringLiteral("%1"), shownBackupPath()}});
}

/// What the restore says when there is no backup.
QString noBackupText()
{
    return LoadResStringEx(1035, {{QStringLiteral("%1"), backupPath()}});
}

/// Test-opens the database the way every window opens it, with the engine's quick
/// check, so a file damaged further in is found here and not at the first screen
/// that reads there; true when it opened and passed and holds the program's tables.
/// False with the engine's failure, or with the tables it lacks in missing.
bool testOpen(const QString& path, std::optional<DbException>& failure, QStringList& missing)
{
    missing.clear();
    try {
        PasswordCopy password;
        Database db = Database::open(path, password.text(), OpenMode::Shared);
        // The check reads each page once: a cache as big as the file would only stay
        // with the process as memory nothing uses.
        const QVariant cache = db.scalar(QStringLiteral("PRAGMA cache_size"));
        db.scalar(QStringLiteral("PRAGMA cache_size=-2048"));
        const QString findings = db.scalar(QStringLiteral("PRAGMA quick_check")).toString();
        db.scalar(QStringLiteral("PRAGMA cache_size=") + QString::number(cache.toLongLong()));
        requireSound(findings);
        // A sound file without the program's tables would fail at its first screen.
        const QStringList present = db.tableNames();
        db.close();
        for (const QString& table : Schema::requiredTables())
            if (!present.contains(table, Qt::CaseInsensitive))
                missing << table;
        if (!missing.isEmpty())
            return false;
        NoteDatabaseOpened();
        return true;
    } catch (const DbException& e) {
        failure = e;
        return false;
    }
}

} // namespace

QString pdfFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void NoteDatabaseOpened()
{
    g_databaseOpened = true;
}

bool DatabaseOpenedThisSession()
{
    return g_databaseOpened;
}

void SetUpkeepTestHook(std::function<void()> hook)
{
    upkeepTestHook() = std::move(hook);
}

void SetRestoreRenameHook(std::function<void()> hook)
{
    restoreRenameHook() = std::move(hook);
}

void SetRestoreSwapHook(std::function<void()> hook)
{
    restoreSwapHook() = std::move(hook);
}

void KillFile(const QString& path)
{
    if (path.isEmpty())
        return;
    // Files only: a folder of that name is left alone.
    struct stat st
    {
    };
    const QByteArray native = nativePath(path);
    if (::lstat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(native.constData());
}

bool DatabasePasswordRefused(const DbException& e, const QString& path)
{
    // The key is proven by the first read: a file of some size that fails it is
    // ciphered with another password, or is damaged from its first page on. The two
    // look alike; a backup that opens with the same password proves it right.
    // A file of the newer format keyed with this password opens nowhere here either.
    if (e.kind() != DbErrorKind::Damaged || e.number() != DbErrorNumber::NotADatabase ||
        QFileInfo(path).size() <= 0)
        return false;
    return CipherFormat::isNewerFormatFile(path, PasswordCopy().text()) ||
           !opensWithPassword(backupPath());
}

QString DatabasePasswordText(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (CipherFormat::isNewerFormatFile(path, PasswordCopy().text()))
        return LoadResStringEx(1092, {{QStringLiteral("%1"), shown}});
    return LoadResStringEx(1018, {{QStringLiteral("%1"), shown}});
}

namespace {

/// The routines report every failure through ErrText and never raise one.
template <typename Routine> bool guarded(QString& ErrText, Routine routine)
{
    ErrText.clear();
    try {
        return routine(ErrText);
    } catch (const DbException& e) {
        ErrText = GetDAOErrors(e);
    } catch (const std::exception& e) {
        ErrText = QString::fromLocal8Bit(e.what());
    } catch (...) {
        ErrText = QStringLiteral("[75] Unexpected error");
    }
    return false;
}

} // namespace

static bool runRepairDatabase(QString& ErrText, bool& replaced);

namespace {

/// Restores the backup; a restore that put the backup in place and then could not
/// make its folder keep it counts as done, once the person has read what is on disk.
bool restoreSaying(QString& restoreText)
{
    bool restored = false;
    if (RestoreBackupDatabaseEx(restoreText, restored))
        return true;
    if (restored)
        msgBox(restoreText, MsgIcon::Exclamation);
    return restored;
}

} // namespace

static bool runCheckDatabase(QString& ErrText)
{
    if (!SettingsStore::readable(ErrText))
        return false;
    {
        // What an ended repair, backup or restore left behind; never while another
        // instance may be working on the files.
        UpkeepLock upkeep;
        if (upkeep.take()) {
            if (!Database::othersConnectedTo(databasePath()))
                removeDebris();
            // The backup's lock file, left by a restore killed while it checked the
            // backup; a process that has the backup open holds it.
            const QString backupLock = backupPath() + QStringLiteral(".lck");
            if (QFileInfo::exists(backupLock) && !Database::othersConnectedTo(backupPath()))
                KillFile(backupLock);
            // The same for the lock file of the restore's copy beside the database.
            const QString beside = besideDatabase(databasePath());
            const QString besideLock = beside + QStringLiteral(".lck");
            if (QFileInfo::exists(besideLock) && !Database::othersConnectedTo(beside))
                KillFile(besideLock);
        }
    }
    removeAbandonedFiles();
    QString path = databasePath();
    bool writeSetting = true;

    // Locate the file, asking the person until a "Vamoris.mdb" is picked or they give up.
    for (;;) {
        if (fileExists(path)) {
            if (hasDatabaseName(path))
                break;
            msgBox(LoadResStringEx(112), MsgIcon::Exclamation);
        }
        const QList<FileFilter> filters{
            {QStringLiteral("Microsoft Access Baze Podataka (*.mdb)"), QStringLiteral("*.mdb")},
            {QStringLiteral("Svi Fajlovi (*.*)"), QStringLiteral("*.*")}};
        const std::optional<QString> chosen =
            Prompter::instance().openFile(LoadResStringEx(110), filters, programFolder(), true);
        if (chosen) {
            path = chosen->trimmed();
            continue;
        }
        // With no backup there is nothing to offer: said as the restore would say it.
        if (!fileExists(backupPath())) {
            ErrText = LoadResStringEx(1014) + kCrLf + kCrLf + noBackupText();
            return false;
        }
        if (msgBox(backupText(1096), MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes) !=
            MsgResult::Yes) {
            ErrText = LoadResStringEx(1013);
            return false;
        }
        QString restoreText;
        if (!restoreSaying(restoreText)) {
            ErrText = LoadResStringEx(1014) + kCrLf + kCrLf + restoreText;
            return false;
        }
        path = databasePath();
        writeSetting = false;
        break;
    }

    if (writeSetting)
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);

    bool repairTried = false;
    for (;;) {
        std::optional<DbException> failure;
        QStringList missing;
        if (testOpen(path, failure, missing))
            return true;
        // Tables a repair cannot make up: said as it is, and the file stays untouched.
        if (!missing.isEmpty()) {
            ErrText =
                LoadResStringEx(1093, {{QStringLiteral("%2"), missing.join(QStringLiteral(", "))},
                                       {QStringLiteral("%1"), QDir::toNativeSeparators(path)}});
            return false;
        }
        // A repair cannot find the password: the file stays untouched.
        if (DatabasePasswordRefused(*failure, path)) {
            ErrText = DatabasePasswordText(path);
            return false;
        }
        // Only a damaged file goes to repair and restore; a busy, locked or unreadable
        // one is reported as it is.
        if (repairTried || failure->kind() != DbErrorKind::Damaged) {
            ErrText = LoadResStringEx(1017) + kCrLf + GetDAOErrors(*failure);
            return false;
        }
        repairTried = true;
        switch (RepairThenRestore(LoadResStringEx(1016), kCrLf + kCrLf, ErrText)) {
        case DamageRemedy::Repaired:
            return true;
        case DamageRemedy::Failed:
            return false;
        case DamageRemedy::Restored:
            break;
        }
    }
}

DamageRemedy RepairOfferingBackup(QString& ErrText)
{
    ErrText.clear();
    QString repairText;
    bool replaced = false;
    if (guarded(repairText, [&replaced](QString& t) { return runRepairDatabase(t, replaced); }))
        return DamageRemedy::Repaired;
    if (!replaced) {
        ErrText = repairText;
        return DamageRemedy::Failed;
    }
    // The repaired database stands in place: said as it is, with what the repair
    // could not carry over and where the original and the backup are kept; the backup
    // is offered instead, and declining goes on with the repaired database.
    const QString heading = LoadResStringEx(1027) + kCrLf;
    if (repairText.startsWith(heading))
        repairText.remove(0, heading.size());
    const QString repaired = LoadResStringEx(1011) + QLatin1Char('\n') + repairText;
    if (!fileExists(backupPath())) {
        msgBox(repaired + QLatin1Char('\n') +
                   LoadResStringEx(1091, {{QStringLiteral("%1"), shownBackupPath()}}),
               MsgIcon::Exclamation);
        return DamageRemedy::Repaired;
    }
    if (msgBox(repaired + QLatin1Char('\n') + backupText(1096), MsgIcon::Exclamation,
               MsgButtons::YesNo, MsgResult::No) != MsgResult::Yes)
        return DamageRemedy::Repaired;
    QString restoreText;
    if (restoreSaying(restoreText))
        return DamageRemedy::Restored;
    msgBox(LoadResStringEx(1014) + kCrLf + kCrLf + restoreText + kCrLf + kCrLf +
               LoadResStringEx(1019),
           MsgIcon::Exclamation);
    return DamageRemedy::Repaired;
}

DamageRemedy RepairThenRestore(const QString& notice, const QString& restoreBreak, QString& ErrText)
{
    msgBox(notice, MsgIcon::Exclamation);
    QString repairText;
    const DamageRemedy repair = RepairOfferingBackup(repairText);
    if (repair != DamageRemedy::Failed)
        return repair;
    if (!fileExists(backupPath())) {
        // Nothing to offer: the repair's failure is said with that, and it ends as
        // the restore of a missing backup would.
        QString said = LoadResStringEx(1015, {{QStringLiteral("%1"), repairText}});
        said.truncate(said.lastIndexOf(QLatin1Char('\n')) + 1);
        msgBox(said + LoadResStringEx(1091, {{QStringLiteral("%1"), shownBackupPath()}}),
               MsgIcon::Exclamation);
        ErrText = LoadResStringEx(1014) + restoreBreak + noBackupText();
        return DamageRemedy::Failed;
    }
    if (msgBox(LoadResStringEx(1015, {{QStringLiteral("%1"),
                                       repairText + QLatin1Char('\n') + backupText(1090)}}),
               MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes) != MsgResult::Yes) {
        ErrText = LoadResStringEx(1013);
        return DamageRemedy::Failed;
    }
    QString restoreText;
    if (!restoreSaying(restoreText)) {
        ErrText = LoadResStringEx(1014) + restoreBreak + restoreText;
        return DamageRemedy::Failed;
    }
    return DamageRemedy::Restored;
}

/// replaced: the database was replaced by its repaired copy, whatever ErrText says of
/// rows lost or of the folder.
static bool runRepairDatabase(QString& ErrText, bool& replaced)
{
    replaced = false;
    const QString db = databasePath();
    const QString tmp = tempPath();
    const QString failed = LoadResStringEx(1027) + kCrLf;

    // First the lock, then the temporary file: another instance's repair may be
    // writing it right now.
    UpkeepLock upkeep;
    if (!upkeep.take()) {
        ErrText = failed + othersConnectedLine();
        return false;
    }
    if (!fileExists(db)) {
        ErrText = LoadResStringEx(1025, {{QStringLiteral("%1"), db}});
        return false;
    }
    const QString unwritable = unwritableLine(replacedPaths(db));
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

/// restored: the backup stands in the database's place, whatever ErrText says of the
/// folder.
static bool runRestoreBackupDatabase(QString& ErrText, bool& restored)
{
    restored = false;
    const QString tmp = tempPath();
    const QString bkp = backupPath();
    const QString db = databasePath();

    if (!fileExists(bkp)) {
        ErrText = LoadResStringEx(1035, {{QStringLiteral("%1"), bkp}});
        return false;
    }
    const QString failed = LoadResStringEx(1037) + kCrLf;
    // Only ever over the database itself, never over whatever file the setting names.
    if (!hasDatabaseName(db)) {
        ErrText = failed + LoadResStringEx(1003, {{QStringLiteral("%1"), db}});
        return false;
    }
    const QString unwritable = unwritableLine(replacedPaths(db));
    if (!unwritable.isEmpty()) {
        ErrText = failed + unwritable;
        return false;
    }
    UpkeepLock upkeep;
    if (!upkeep.take() || Database::othersConnectedTo(db)) {
        ErrText = failed + othersConnectedLine();
        return false;
    }
    // The backup is read through this one descriptor: whatever takes its name later
    // (a link to another file, say) is never what is checked or put in place.
    FileError error;
    Fd backup;
    if (!openBackup(bkp, backup, error)) {
        ErrText = failed + error.line();
        return false;
    }

    EngineHold hold;
    if (fileExists(db)) {
        try {
            hold.take(db, OpenMode::Exclusive);
        } catch (const DbException& e) {
            // A file that does not open at all cannot be in use; any other refusal
            // (busy, locked, unreadable) leaves the database as it is.
            if (e.kind() != DbErrorKind::Damaged || othersLockFile(db)) {
                ErrText = failed + GetDAOErrors(e);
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
    Fd besideMark;
    EngineHold copyHold;
    // The copy's name, and the engine's files of it, go only while the name still
    // holds the file written here: anything else put there is not the restore's.
    const auto dropCopy = [&] {
        copyHold.release();
        const bool own = besideMark.valid() && sameFileAt(besideMark.get(), nativePath(beside));
        if (own)
            KillFile(beside);
        besideMark.reset();
        KillFile(beside + QStringLiteral("-journal"));
        KillFile(beside + QStringLiteral(".lck"));
    };
    const QString model = fileExists(db) ? db : bkp;
    if (!copyInto(backup.get(), besideCopyStem(db), modeOf(model), error, &besideMark, &beside)) {
        ErrText = failed + error.line();
        return false;
    }
    keepGroup(model, besideMark.get());
    backup.reset();
    // The file the engine opened, and the one under the copy's name, must be the one
    // written here: a file put under that name meanwhile is refused, never put in the
    // database's place.
    const auto ownCopy = [&] {
        return sameFileAt(besideMark.get(), nativePath(beside)) && engineHolds(besideMark.get());
    };
    const auto notOwnCopy = [&] {
        dropCopy();
        ErrText = failed + QStringLiteral("[%1] ").arg(runtimeNumber(EEXIST)) +
                  LoadResStringEx(1097, {{QStringLiteral("%1"), QDir::toNativeSeparators(beside)}});
        return false;
    };
    // A backup that fails its check would only put one damaged file in place of
    // another; with a wrong password it does not open, and the database stays too.
    try {
        copyHold.take(beside, OpenMode::Shared);
        if (!ownCopy())
            return notOwnCopy();
        requireSound(copyHold.db().integrityCheck());
    } catch (const DbException& e) {
        dropCopy();
        ErrText = failed + GetDAOErrors(e);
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
    if (fileExists(db) &&
        !(held ? copyDatabase(*held, tmp, modeOf(db), error) : copyFile(db, tmp, db, error))) {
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
        KillFile(tmp);
        ErrText = failed + GetDAOErrors(e);
        return false;
    }
    const QString journal = db + QStringLiteral("-journal");
    if (!hold.held()) {
        // The damaged file's journal belongs to it alone; played into the restored
        // file it would damage that one too.
        KillFile(journal);
    }
    // Anything else still standing under the journal's name (a folder, say, or a
    // journal that could not be removed) would keep the restored file from being read
    // in place, or be played into it. The held file's own journal, a plain file, is
    // no hot one: taking the hold rolled that back.
    struct stat inTheWay
    {
    };
    if (::lstat(nativePath(journal).constData(), &inTheWay) == 0 &&
        (!hold.held() || !S_ISREG(inTheWay.st_mode))) {
        dropCopy();
        KillFile(tmp);
        ErrText =
            failed + QStringLiteral("[%1] ").arg(runtimeNumber(EEXIST)) +
            LoadResStringEx(1094, {{QStringLiteral("%1"), QDir::toNativeSeparators(journal)}});
        return false;
    }
    runRestoreRenameHook();
    if (!ownCopy()) {
        KillFile(tmp);
        return notOwnCopy();
    }
    if (::rename(nativePath(beside).constData(), nativePath(db).constData()) != 0) {
        error = systemError(errno);
        dropCopy();
        KillFile(tmp);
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
    besideMark.reset();
    KillFile(beside + QStringLiteral("-journal"));
    KillFile(beside + QStringLiteral(".lck"));
    KillFile(tmp);
    if (unsynced) {
        // Said as it is on disk: the backup is in place, the replaced file is gone.
        ErrText = LoadResStringEx(1098) + kCrLf + unsynced->line();
        return false;
    }
    return true;
}

static bool runBackupDatabase(QString& ErrText, bool openedThisSession)
{
    const QString tmp = tempPath();
    const QString bkp = backupPath();
    const QString db = databasePath();

    if (!fileExists(db)) {
        ErrText = LoadResStringEx(1001, {{QStringLiteral("%1"), db}});
        return false;
    }
    // A link there (to a stick, say) is neither written through nor replaced by a
    // local file: either way the backup would not be where the person keeps it.
    if (QFileInfo(bkp).isSymLink()) {
        ErrText = LoadResStringEx(1002) + kCrLf +
                  FileError{runtimeNumber(ELOOP), Files::linkRefused(bkp)}.line();
        return false;
    }
    const QString multiUser = QStringLiteral(
        "Database is opened in multiuser environment and at least one user is on line thus it "
        "is impossible to create backup database.");
    if (Database::othersConnectedTo(db)) {
        ErrText = multiUser;
        return false;
    }
    UpkeepLock upkeep;
    if (!upkeep.take()) {
        ErrText = LoadResStringEx(1002) + kCrLf + othersConnectedLine();
        return false;
    }

    FileError error;
    if (!removeFile(tmp, error)) {
        ErrText = LoadResStringEx(1002) + kCrLf + error.line();
        return false;
    }

    bool copied = false;
    // A session that never saw the database open says so: its backup is refused for
    // a reason the person may not expect.
    const int heading = openedThisSession ? 1002 : 1005;
    try {
        PasswordCopy password;
        Database reader = Database::open(db, password.text(), OpenMode::Shared);
        // The shared lock: no one writes into the middle of the copy.
        ReadTransaction lock(reader);
        // A damaged file must never take the place of the last good backup.
        const QString findings = reader.integrityCheck();
        if (findings != QStringLiteral("ok")) {
            ErrText = LoadResStringEx(heading) + kCrLf + integrityLine(findings);
            return false;
        }
        // The bytes just checked, within the same read transaction.
        copied = copyDatabase(reader, tmp, modeOf(db), error);
        runUpkeepTestHook();
        lock.end();
        reader.close();
    } catch (const DbException& e) {
        KillFile(tmp);
        ErrText = LoadResStringEx(heading) + kCrLf + GetDAOErrors(e);
        return false;
    }
    if (!copied) {
        ErrText = LoadResStringEx(1004) + kCrLf + error.line();
        return false;
    }
    if (::rename(nativePath(tmp).constData(), nativePath(bkp).constData()) != 0) {
        error = systemError(errno);
        KillFile(tmp);
        ErrText = LoadResStringEx(1004) + kCrLf + error.line();
        return false;
    }
    if (!syncFolderOf(bkp, error)) {
        ErrText = LoadResStringEx(1004) + kCrLf + error.line();
        return false;
    }
    return true;
}

bool CheckDatabase(QString& ErrText)
{
    return guarded(ErrText, runCheckDatabase);
}

bool RepairDatabase(QString& ErrText)
{
    bool replaced = false;
    return guarded(ErrText,
                   [&replaced](QString& text) { return runRepairDatabase(text, replaced); });
}

bool RestoreBackupDatabase(QString& ErrText)
{
    bool restored = false;
    return RestoreBackupDatabaseEx(ErrText, restored);
}

bool RestoreBackupDatabaseEx(QString& ErrText, bool& restored)
{
    restored = false;
    return guarded(ErrText,
                   [&restored](QString& text) { return runRestoreBackupDatabase(text, restored); });
}

bool BackupDatabase(QString& ErrText, bool openedThisSession)
{
    return guarded(ErrText, [openedThisSession](QString& text) {
        return runBackupDatabase(text, openedThisSession);
    });
}

bool BackupDatabase(QString& ErrText)
{
    return BackupDatabase(ErrText, DatabaseOpenedThisSession());
}
