// Upkeep of the database as a file: locating and test-opening it at start-up, repair
// and compact, restoring the backup copy, making the backup copy.
//
// The database is never deleted before its replacement stands: every replacement is
// written under a temporary name first and renamed over the database in one step, so
// at every moment either the old or the new file is in place.

#include "shell/core/modMain.h"

#include "data/Database.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDatabaseName = QStringLiteral("Vamoris.mdb");

bool g_databaseOpened = false;

QString tempPath()
{
    return programFile(QStringLiteral("Vamoris.$$1"));
}

QString backupPath()
{
    return programFile(QStringLiteral("Vamoris.bkp"));
}

/// The name of the file written beside the database before it is renamed over it.
QString besideDatabase(const QString& dbPath)
{
    return QFileInfo(dbPath).dir().filePath(QStringLiteral("Vamoris.$$2"));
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

/// Copies everything readable from source (read from its start) into a new file at
/// target, replacing what stands there, and syncs it to disk. A partly written
/// target is removed.
bool copyInto(int source, const QString& target, FileError& error)
{
    const QByteArray to = nativePath(target);
    Fd out(::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.valid()) {
        error = systemError(errno);
        return false;
    }
    auto fail = [&](int err) {
        error = systemError(err);
        out.reset();
        ::unlink(to.constData());
        return false;
    };
    if (::lseek(source, 0, SEEK_SET) < 0)
        return fail(errno);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (got == 0)
            break;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(out.get(), buffer.constData() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errno);
            }
            done += put;
        }
    }
    if (::fsync(out.get()) != 0)
        return fail(errno);
    if (::close(out.release()) != 0) {
        const int err = errno;
        ::unlink(to.constData());
        error = systemError(err);
        return false;
    }
    return true;
}

bool copyFile(const QString& source, const QString& target, FileError& error)
{
    Fd in;
    return openForReading(source, in, error) && copyInto(in.get(), target, error);
}

/// Gives the file at path the permission bits of the file at model, when model exists:
/// a replacement of the database keeps the access other users of a shared folder have.
void keepPermissions(const QString& model, const QString& path)
{
    struct stat st
    {
    };
    if (::stat(nativePath(model).constData(), &st) == 0)
        ::chmod(nativePath(path).constData(), st.st_mode & 07777);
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
    const QString beside = besideDatabase(target);
    if (!copyFile(source, beside, error))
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

/// The password for one engine call; cleared as soon as the call returns.
class PasswordCopy
{
public:
    PasswordCopy() : m_text(SettingsStore::databasePassword()) {}
    ~PasswordCopy()
    {
        m_text.fill(QChar(u'\0'));
        m_text.clear();
    }
    PasswordCopy(const PasswordCopy&) = delete;
    PasswordCopy& operator=(const PasswordCopy&) = delete;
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

/// Test-opens the database the way every window opens it; true when it opened.
bool testOpen(const QString& path, std::optional<DbException>& failure)
{
    try {
        PasswordCopy password;
        Database db = Database::open(path, password.text(), OpenMode::Shared);
        db.close();
        NoteDatabaseOpened();
        return true;
    } catch (const DbException& e) {
        failure = e;
        return false;
    }
}

} // namespace

void NoteDatabaseOpened()
{
    g_databaseOpened = true;
}

bool DatabaseOpenedThisSession()
{
    return g_databaseOpened;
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

static bool runCheckDatabase(QString& ErrText)
{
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
        if (msgBox(LoadResStringEx(1012), MsgIcon::Exclamation, MsgButtons::YesNo,
                   MsgResult::Yes) != MsgResult::Yes) {
            ErrText = LoadResStringEx(1013);
            return false;
        }
        QString restoreText;
        if (!RestoreBackupDatabase(restoreText)) {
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
        if (testOpen(path, failure))
            return true;
        // Only a damaged file goes to repair and restore; a busy, locked or unreadable
        // one is reported as it is.
        if (repairTried || failure->kind() != DbErrorKind::Damaged) {
            ErrText = LoadResStringEx(1017) + kCrLf + GetDAOErrors(*failure);
            return false;
        }
        msgBox(LoadResStringEx(1016), MsgIcon::Exclamation);
        repairTried = true;
        QString repairText;
        if (RepairDatabase(repairText))
            return true;
        if (msgBox(LoadResStringEx(1015, {{QStringLiteral("%1"), repairText}}),
                   MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes) != MsgResult::Yes) {
            ErrText = LoadResStringEx(1013);
            return false;
        }
        QString restoreText;
        if (!RestoreBackupDatabase(restoreText)) {
            ErrText = LoadResStringEx(1014) + kCrLf + kCrLf + restoreText;
            return false;
        }
    }
}

static bool runRepairDatabase(QString& ErrText)
{
    const QString db = databasePath();
    const QString tmp = tempPath();

    if (!fileExists(db)) {
        ErrText = LoadResStringEx(1025, {{QStringLiteral("%1"), db}});
        return false;
    }
    const QString failed = LoadResStringEx(1027) + kCrLf;
    KillFile(tmp);

    try {
        PasswordCopy password;
        // Held exclusively until the compacted copy stands in its place: no other
        // instance may be connected to a file that is swapped under it.
        Database hold = Database::open(db, password.text(), OpenMode::Exclusive);
        // Repair: the engine checks the whole file. A file that fails is not compacted,
        // so a damaged copy never takes the database's place.
        const QString findings = hold.integrityCheck();
        if (findings != QStringLiteral("ok")) {
            QStringList lines = findings.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() > 5)
                lines = lines.mid(0, 5);
            ErrText = failed + QStringLiteral("[11] ") + LoadResStringEx(1007) + QLatin1Char(' ') +
                      lines.join(QStringLiteral("; "));
            return false;
        }
        Database::compact(db, tmp, password.text());
        FileError error;
        if (!replaceFile(tmp, db, error)) {
            ErrText = LoadResStringEx(1026) + kCrLf + error.line();
            return false;
        }
        hold.close();
    } catch (const DbException& e) {
        ErrText = failed + GetDAOErrors(e);
        return false;
    }
    return true;
}

static bool runRestoreBackupDatabase(QString& ErrText)
{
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
    if (Database::othersConnectedTo(db)) {
        ErrText = failed + othersConnectedLine();
        return false;
    }
    // A backup that does not open could never take the database's place usefully; with a
    // wrong password both fail alike, and the database itself must not be lost for it.
    try {
        PasswordCopy password;
        Database::open(bkp, password.text(), OpenMode::Shared).close();
    } catch (const DbException& e) {
        ErrText = failed + GetDAOErrors(e);
        return false;
    }

    FileError error;
    KillFile(tmp);
    // The safety copy of the database: without it, nothing is touched.
    if (fileExists(db) && !copyFile(db, tmp, error)) {
        ErrText = failed + error.line();
        return false;
    }
    const QString beside = besideDatabase(db);
    KillFile(beside);
    if (!copyFile(bkp, beside, error)) {
        ErrText = failed + error.line();
        KillFile(tmp);
        return false;
    }
    keepPermissions(db, beside);
    if (::rename(nativePath(beside).constData(), nativePath(db).constData()) != 0) {
        error = systemError(errno);
        ErrText = failed + error.line();
        KillFile(beside);
        KillFile(tmp);
        return false;
    }
    KillFile(tmp);
    return true;
}

static bool runBackupDatabase(QString& ErrText)
{
    const QString tmp = tempPath();
    const QString bkp = backupPath();
    const QString db = databasePath();

    if (!fileExists(db)) {
        ErrText = LoadResStringEx(1001, {{QStringLiteral("%1"), db}});
        return false;
    }
    if (Database::othersConnectedTo(db)) {
        ErrText = QStringLiteral(
            "Database is opened in multiuser environment and at least one user is on line thus it "
            "is impossible to create backup database.");
        return false;
    }

    KillFile(tmp);
    if (QFileInfo::exists(tmp)) {
        // KillFile left it: a folder, or a file that may not be deleted.
        ErrText = LoadResStringEx(1002) + kCrLf +
                  systemError(QFileInfo(tmp).isDir() ? EISDIR : EACCES).line();
        return false;
    }

    FileError error;
    Fd source;
    bool copied = false;
    try {
        // Hold the database's read lock while its bytes are copied, so that no other
        // instance can write into the middle of the copy. The open is also the check
        // that the file is a sound database at all.
        PasswordCopy password;
        Database reader = Database::open(db, password.text(), OpenMode::Shared);
        NoteDatabaseOpened();
        reader.execute(QStringLiteral("BEGIN"));
        struct ReadLock
        {
            Database& db;
            bool held = true;
            ~ReadLock()
            {
                if (held) {
                    try {
                        db.execute(QStringLiteral("ROLLBACK"));
                    } catch (const DbException&) {
                    }
                }
            }
        } lock{reader};
        reader.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // A file that opens may still be damaged inside: such a file must never take
        // the place of the last good backup.
        const QString findings = reader.scalar(QStringLiteral("PRAGMA quick_check")).toString();
        if (findings != QStringLiteral("ok")) {
            ErrText = LoadResStringEx(1002) + kCrLf + QStringLiteral("[11] ") +
                      LoadResStringEx(1007) + QLatin1Char(' ') + findings.section(u'\n', 0, 0);
            return false;
        }
        // The source stays open until the connection is gone: closing any descriptor
        // of the file would drop the engine's locks on it.
        if (openForReading(db, source, error))
            copied = copyInto(source.get(), tmp, error);
        reader.execute(QStringLiteral("COMMIT"));
        lock.held = false;
        reader.close();
    } catch (const DbException& e) {
        source.reset();
        KillFile(tmp);
        const int heading = DatabaseOpenedThisSession() ? 1002 : 1005;
        ErrText = LoadResStringEx(heading) + kCrLf + GetDAOErrors(e);
        return false;
    }
    source.reset();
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
    return true;
}

namespace {

/// The routines report every failure through ErrText and never raise one.
bool guarded(QString& ErrText, bool (*routine)(QString&))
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

bool CheckDatabase(QString& ErrText)
{
    return guarded(ErrText, runCheckDatabase);
}

bool RepairDatabase(QString& ErrText)
{
    return guarded(ErrText, runRepairDatabase);
}

bool RestoreBackupDatabase(QString& ErrText)
{
    return guarded(ErrText, runRestoreBackupDatabase);
}

bool BackupDatabase(QString& ErrText)
{
    return guarded(ErrText, runBackupDatabase);
}
