#include "shell/core/SettingsStore.h"

#include "shell/core/Formats.h"
#include "shell/core/IniText.h"
#include "shell/core/Prompter.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings files as QSettings reads them, one object each for the life of the
// application: changes are gathered and written by the event loop, at sync() and when
// the application object goes away. Without an application object each call gets its
// own.
struct SharedFiles
{
    QPointer<QSettings> user;
    QPointer<QSettings> system;
};

SharedFiles& sharedFiles()
{
    static SharedFiles shared;
    return shared;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

/// The user's settings file and the system-wide one of application Dorvanel, where
/// QSettings keeps them (QSettings::setPath() moves them). Learnt through a format of
/// the program's own whose files no one makes, so that no settings file is opened to
/// learn where it is.
struct SettingsPaths
{
    QString user;
    QString system;
};

bool readNothing(QIODevice&, QSettings::SettingsMap&)
{
    return true;
}

bool writeNothing(QIODevice&, const QSettings::SettingsMap&)
{
    return true;
}

SettingsPaths settingsPaths()
{
    static const QString extension = QStringLiteral("dorvanel-settings-path");
    static const QSettings::Format locator =
        QSettings::registerFormat(extension, readNothing, writeNothing);
    const auto path = [](QSettings::Scope scope) {
        if (locator == QSettings::InvalidFormat)
            return QSettings(QSettings::IniFormat, scope, QStringLiteral("Dorvanel"),
                             QStringLiteral("Dorvanel"))
                .fileName();
        QString name =
            QSettings(locator, scope, QStringLiteral("Dorvanel"), QStringLiteral("Dorvanel"))
                .fileName();
        name.chop(extension.size());
        return name + QStringLiteral("ini");
    };
    return {path(QSettings::UserScope), path(QSettings::SystemScope)};
}

/// The message for a settings file that is no regular file (mode says what it is).
QString notRegularFile(const QString& path, mode_t mode)
{
    const int kind = S_ISFIFO(mode) ? 1102 : S_ISDIR(mode) ? 1103 : S_ISSOCK(mode) ? 1104 : 1105;
    return LoadResStringEx(1100, {{QStringLiteral("%1"), nativePath(path)},
                                  {QStringLiteral("%2"), LoadResStringEx(kind)}});
}

/// Why QSettings may not be given the file at path: it is no regular file (its links
/// followed, as QSettings follows them), and opening a FIFO would hold the program up
/// for good. "" for a regular file, and when there is none.
QString notReadable(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return notRegularFile(path, st.st_mode);
}

/// Makes folder and every folder above it that is missing, each for its user alone
/// (mode 0700, whatever the umask: the settings may hold the database password). Folders
/// that stand keep their mode. 0, or the system's error number.
int makePrivateFolders(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0) {
        if (const int error = makePrivateFolders(path.left(slash)))
            return error;
    }
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0) {
        if (errno != EEXIST)
            return errno;
        // Made by another instance meanwhile, or a link that leads nowhere.
        return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : EEXIST;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fchmod(fd, 0700) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

/// The most links a path may pass through, as the system allows (MAXSYMLINKS).
constexpr int MaxLinks = 40;

QString linkRefused(const QString& link, const QString& why)
{
    return QStringLiteral("%1 is a symbolic link %2: the settings are not written through it.")
        .arg(nativePath(link), why);
}

/// Where path leads, following a symbolic link only where no one but the user (or
/// root) can have put it there or can change it: each link on the way belongs to the
/// user or root, and so does each folder that holds one, which no one else may write
/// (a sticky folder still lets others put links of their own in it). Another user's
/// link could otherwise make a write of the settings rewrite any file of the user's.
/// The path given back holds no link; a file or folder of the path itself still to be
/// made may be missing. "" with why set (naming the link and the reason) when a link
/// may not be followed, leads nowhere or goes round in a loop.
QString trustedPath(const QString& path, QString& why)
{
    const uid_t user = ::geteuid();
    const auto trusted = [user](uid_t owner) { return owner == user || owner == 0; };
    QString done; // the part resolved so far, without links ("" is the root folder)
    // Not cleaned first: "link/.." is where the link leads, then up.
    const QString absolute = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    QStringList rest = absolute.split(u'/', Qt::SkipEmptyParts);
    // The links whose targets are being walked, each with the length of rest after it.
    QList<std::pair<QString, qsizetype>> following;
    int links = 0;
    while (!rest.isEmpty()) {
        while (!following.isEmpty() && rest.size() <= following.last().second)
            following.removeLast();
        const QString part = rest.takeFirst();
        if (part == u".")
            continue;
        if (part == u"..") {
            done.truncate(std::max<qsizetype>(done.lastIndexOf(u'/'), 0));
            continue;
        }
        const QString at = done + u'/' + part;
        const QByteArray native = QFile::encodeName(at);
        struct stat st = {};
        if (::lstat(native.constData(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT && following.isEmpty())
                return rest.isEmpty() ? at : at + u'/' + rest.join(u'/');
            why =
                error == ENOENT
                    ? linkRefused(following.last().first,
                                  QStringLiteral("to %1, which does not exist").arg(nativePath(at)))
                    : QStringLiteral("%1: %2").arg(nativePath(at), systemText(error));
            return {};
        }
        if (!S_ISLNK(st.st_mode)) {
            done = at;
            continue;
        }
        const QString folder = done.isEmpty() ? QStringLiteral("/") : done;
        struct stat holder = {};
        if (::stat(QFile::encodeName(folder).constData(), &holder) != 0) {
            why = QStringLiteral("%1: %2").arg(nativePath(folder), systemText(errno));
            return {};
        }
        if (!trusted(st.st_uid)) {
            why = linkRefused(at, QStringLiteral("of another user"));
            return {};
        }
        if (!trusted(holder.st_uid)) {
            why = linkRefused(
                at, QStringLiteral("in %1, a folder of another user").arg(nativePath(folder)));
            return {};
        }
        if ((holder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            why = linkRefused(
                at,
                QStringLiteral("in %1, a folder other users may write").arg(nativePath(folder)));
            return {};
        }
        if (++links > MaxLinks) {
            why = linkRefused(at, QStringLiteral("in a loop of links"));
            return {};
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            why = QStringLiteral("%1: %2").arg(nativePath(at), systemText(errno));
            return {};
        }
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        if (next.startsWith(u'/'))
            done.clear();
        following.append({at, rest.size()});
        rest = next.split(u'/', Qt::SkipEmptyParts) + rest;
    }
    return done.isEmpty() ? QStringLiteral("/") : done;
}

/// The settings file holds the shop's data (and may hold the database password): no
/// one but its owner and group may read it. A new file is made for its user alone
/// before the store first writes it, in folders of the user's alone; every rewrite
/// keeps the rights the file has. A link that may not be followed is left alone here:
/// a write says why.
void keepPrivate(const QString& fileName)
{
    makePrivateFolders(QFileInfo(fileName).absolutePath());
    QString why;
    const QByteArray target = QFile::encodeName(trustedPath(fileName, why));
    if (target.isEmpty())
        return;
    const int fd = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07) != 0)
            ::fchmod(fd, st.st_mode & 0770);
        ::close(fd);
        return;
    }
    if (errno != ENOENT)
        return;
    const int made = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made >= 0)
        ::close(made);
}

/// QSettings over the settings file at path, made when first needed; nothing while
/// that is no regular file (see notReadable()).
QSettings* settingsFor(QPointer<QSettings>& slot, const QString& path, bool user, QObject* parent)
{
    if (!slot && notReadable(path).isEmpty()) {
        if (user)
            keepPrivate(path);
        slot = new QSettings(path, QSettings::IniFormat, parent);
    }
    return slot.data();
}

/// The user's settings file, read before the system-wide one, as QSettings reads the
/// files of an application; a file that is no regular file is never handed to QSettings.
class Store
{
public:
    Store()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (app) {
            static const SettingsPaths paths = settingsPaths();
            m_paths = paths;
        } else {
            m_paths = settingsPaths();
        }
        SharedFiles& files = app ? sharedFiles() : m_own;
        m_user = settingsFor(files.user, m_paths.user, true, app);
        m_system = settingsFor(files.system, m_paths.system, false, app);
    }
    ~Store()
    {
        delete m_own.user.data();
        delete m_own.system.data();
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const SettingsPaths& paths() const { return m_paths; }
    const QString& fileName() const { return m_paths.user; }

    QVariant value(const QString& key) const
    {
        if (m_user && m_user->contains(key))
            return m_user->value(key);
        return m_system ? m_system->value(key) : QVariant();
    }

    /// Takes in what others wrote to the files, each while it is a regular file.
    void sync() const
    {
        if (m_user && notReadable(m_paths.user).isEmpty())
            m_user->sync();
        if (m_system && notReadable(m_paths.system).isEmpty())
            m_system->sync();
    }

private:
    SettingsPaths m_paths;
    SharedFiles m_own;
    QSettings* m_user = nullptr;
    QSettings* m_system = nullptr;
};

// The store reads through QSettings but never lets it write: its writer can replace
// the file with an empty one after a failed write (a full disk) and still report
// success. Values written wait here, read before the file's, until the program's own
// checked writer has put them in the file.
struct PendingValue
{
    QString section;
    QString key;
    QString value;
};

QMap<QString, PendingValue>& pendingValues()
{
    static QMap<QString, PendingValue> values;
    return values;
}

QString& lastWriteError()
{
    static QString error;
    return error;
}

/// The file's text with the pending values put in (see IniText::withValue), a byte-order mark
/// a text editor put there kept in front.
QByteArray withPendingValues(const QByteArray& file)
{
    const QByteArray bom = file.startsWith("\xEF\xBB\xBF") ? file.first(3) : QByteArray();
    QByteArray text = file.sliced(bom.size());
    for (const PendingValue& p : std::as_const(pendingValues()))
        text = IniText::withValue(std::move(text), p.section, p.key, p.value);
    return bom + text;
}

using IniValues = QMap<QString, QVariant>;

/// Every key QSettings reads from the file at path, that file alone; nothing when it
/// cannot read the file. The path must be new to QSettings, which keeps what it read of
/// a file and takes it in again only when its size or time stamp changed.
std::optional<IniValues> iniValues(const QString& path)
{
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError)
        return std::nullopt;
    IniValues out;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        out.insert(key, settings.value(key));
    return out;
}

/// What QSettings reads from the temporary file of file (not committed yet). QSettings
/// opens it by a name: that of the file in the folder the write holds, through the
/// folder's descriptor, so that it is the file in that very folder whatever stands at
/// the folder's path now. Nothing, with error set, when it cannot be read.
std::optional<IniValues> iniValuesOf(const TextFile::CheckedFile& file, QString& error)
{
    const QString name = file.temporaryName();
    const QString path = QStringLiteral("/proc/self/fd/%1/%2").arg(file.folder().fd()).arg(name);
    struct stat named = {};
    struct stat held = {};
    // Without the system's view of the process's own descriptors the name would lead
    // nowhere, or elsewhere.
    int failure = 0;
    if (::stat(QFile::encodeName(path).constData(), &named) != 0 ||
        ::fstatat(file.folder().fd(), QFile::encodeName(name).constData(), &held,
                  AT_SYMLINK_NOFOLLOW) != 0)
        failure = errno;
    else if (named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        failure = ENOENT;
    if (failure != 0) {
        error = QStringLiteral("%1 cannot be read back through %2 (%3).")
                    .arg(nativePath(file.temporaryPath()), path, systemText(failure));
        return std::nullopt;
    }
    std::optional<IniValues> values = iniValues(path);
    if (!values)
        error = systemText(EACCES);
    return values;
}

/// What QSettings reads from text, put for it in a temporary file beside name in
/// folder; nothing, with error set, when that cannot be written or read.
std::optional<IniValues> iniValuesOf(const TextFile::Folder& folder, const QString& name,
                                     QByteArrayView text, QString& error)
{
    if (text.isEmpty())
        return IniValues();
    TextFile::CheckedFile copy(folder, name, 0600);
    if (!copy.write(text)) {
        error = copy.error();
        return std::nullopt;
    }
    return iniValuesOf(copy, error);
}

/// The first key that after reads otherwise than before with the pending values in;
/// "" when there is none.
QString firstChange(const IniValues& before, const IniValues& after)
{
    IniValues expected = before;
    for (auto it = pendingValues().cbegin(); it != pendingValues().cend(); ++it)
        expected.insert(it.key(), it->value);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto got = after.constFind(it.key());
        if (got == after.cend() || *got != *it)
            return it.key();
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!expected.contains(it.key()))
            return it.key();
    }
    return {};
}

/// What tells one version of a file from another: a rewrite makes a new file (a new
/// inode), a change in place a new size or time stamp (the change time included, which
/// no one can set back).
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileIdentity identityOf(const struct stat& st)
{
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

/// The identity of what stands under name itself in the folder held by dir (a link is
/// not followed).
std::optional<FileIdentity> identityAt(int dir, const QByteArray& name)
{
    struct stat st = {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return identityOf(st);
}

/// The settings file as the store last wrote it, as QSettings read it back. QSettings
/// takes in a changed file only when its size or time stamp changed, which a value of
/// the same length written within one tick of the clock does not do: while the file is
/// still the one written, reads come from here.
struct WrittenFile
{
    std::optional<FileIdentity> identity;
    IniValues values;
};

WrittenFile& writtenFile()
{
    static WrittenFile file;
    return file;
}

/// The value of key in the file the store wrote, while that file stands unchanged.
std::optional<QVariant> writtenValue(const QString& fileName, const QString& key)
{
    WrittenFile& written = writtenFile();
    if (!written.identity)
        return std::nullopt;
    if (identityOf(fileName) != written.identity) {
        written = {};
        return std::nullopt;
    }
    const auto it = written.values.constFind(key);
    if (it == written.values.cend())
        return std::nullopt;
    return *it;
}

/// How long a write waits for another instance's: that one rewrites a small file and
/// is done in a moment; a value not written stays pending for the next sync.
constexpr int LockWaitMilliseconds = 2000;

/// Held while the settings file is rewritten: one instance of the program at a time.
/// A lock on the folder needs no file of its own, so it is had on a full disk too. The
/// start's clean-up of the folder holds it as well: what a write has under a temporary
/// name meanwhile (another program's file while it is swapped back) is never taken
/// for a leftover.
class FolderLock
{
public:
    explicit FolderLock(const TextFile::Folder& folder)
        : m_fd(folder.isOpen() ? ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : -1),
          m_openError(m_fd >= 0         ? 0
                      : folder.isOpen() ? errno
                                        : EBADF)
    {}
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // also ends the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Waits a little for another instance's write, showing the wait pointer when
    /// showWait says so. 0 once the lock is had, else the system's error (EWOULDBLOCK
    /// when the other instance did not finish in time).
    int take(bool showWait)
    {
        int error = tryTake();
        if (error != EWOULDBLOCK)
            return error;
        std::optional<WaitPointer> pointer;
        if (showWait)
            pointer.emplace();
        const QDeadlineTimer deadline(LockWaitMilliseconds);
        while (error == EWOULDBLOCK && !deadline.hasExpired()) {
            QThread::msleep(10);
            error = tryTake();
        }
        return error;
    }

    /// Takes the lock when no one holds it: 0, else the system's error.
    int tryTake() const
    {
        if (m_fd < 0)
            return m_openError;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EINTR)
                return errno;
        }
        return 0;
    }

private:
    int m_fd = -1;
    int m_openError = 0;
};

/// Opens the folder at path, which holds no link (trustedPath() gave it), one name at
/// a time and never through a link: a link found on the way now was put there since
/// the path was checked, and is refused. Not open, with error set, when it cannot.
TextFile::Folder openWithoutLinks(const QString& path, QString& error)
{
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("/: %1").arg(systemText(errno));
        return {};
    }
    QString at;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        at += u'/' + part;
        const QByteArray name = QFile::encodeName(part);
        const int next =
            ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            struct stat st = {};
            const bool link = ::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(st.st_mode);
            ::close(fd);
            error = link ? linkRefused(at, QStringLiteral("put there meanwhile"))
                         : QStringLiteral("%1: %2").arg(nativePath(at), systemText(err));
            return {};
        }
        ::close(fd);
        fd = next;
    }
    return TextFile::Folder(fd, path.isEmpty() ? QStringLiteral("/") : path);
}

/// The settings file as a write read it: its text, its owner, group and mode, and what
/// tells it from a file saved in its place since (nothing when there was no file).
struct ReadFile
{
    QByteArray text;
    std::optional<FileIdentity> identity;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

/// Reads the file name in folder, never through a link and never waiting on anything
/// that is no regular file (a FIFO). False with error set when it cannot; a missing file
/// reads as no file.
bool readSettingsFile(const TextFile::Folder& folder, const QString& name, ReadFile& out,
                      QString& error)
{
    out = {};
    const QByteArray native = QFile::encodeName(name);
    const QString path = folder.filePath(name);
    const auto failed = [&](int err) {
        error = err == ELOOP ? linkRefused(path, QStringLiteral("put there meanwhile"))
                             : QStringLiteral("%1: %2").arg(nativePath(path), systemText(err));
        return false;
    };
    struct stat st = {};
    if (::fstatat(folder.fd(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? true : failed(errno);
    if (S_ISLNK(st.st_mode))
        return failed(ELOOP);
    if (!S_ISREG(st.st_mode)) {
        error = notRegularFile(path, st.st_mode);
        return false;
    }
    const int fd =
        ::openat(folder.fd(), native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? true : failed(errno);
    int failure = ::fstat(fd, &st) != 0 ? errno : 0;
    if (failure == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = notRegularFile(path, st.st_mode);
        return false;
    }
    char block[16384];
    while (failure == 0) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got == 0)
            break;
        if (got > 0)
            out.text.append(block, got);
        else if (errno != EINTR)
            failure = errno;
    }
    ::close(fd);
    if (failure != 0)
        return failed(failure);
    out.identity = identityOf(st);
    out.owner = st.st_uid;
    out.group = st.st_gid;
    out.mode = st.st_mode;
    return true;
}

/// A test's stand-in for another program at a moment of a write.
struct Hook
{
    SettingsStore::Faults::Moment moment = SettingsStore::Faults::Moment::BeforeLook;
    std::function<void()> run;
};

Hook& hook()
{
    static Hook h;
    return h;
}

int& swapBackFault()
{
    static int fault = 0;
    return fault;
}

int& keepAsideFault()
{
    static int fault = 0;
    return fault;
}

void runAt(SettingsStore::Faults::Moment moment)
{
    if (hook().run && hook().moment == moment)
        hook().run();
}

/// The same file, though a rename has set its change time since.
bool sameVersion(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->device == b->device && a->inode == b->inode && a->size == b->size &&
           a->modified.tv_sec == b->modified.tv_sec && a->modified.tv_nsec == b->modified.tv_nsec;
}

/// The file system cannot swap two names or keep a name from being replaced (a network
/// file system, say): a plain rename does.
bool noRenameFlags(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

/// Gives the file named from in the folder held by dir a name of its own beside to,
/// one without the temporary files' mark, which the start's clean-up never takes:
/// "<to>.saved-by-another-program-<date>-<time>". The name it has then (from when no
/// other could be given).
QByteArray keepAside(int dir, const QByteArray& from, const QByteArray& to)
{
    const QByteArray base =
        to + ".saved-by-another-program-" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    if (const int fault = std::exchange(keepAsideFault(), 0)) {
        errno = fault;
        return from;
    }
    for (int n = 1; n <= 100; ++n) {
        const QByteArray name = n == 1 ? base : base + '-' + QByteArray::number(n);
        if (::renameat2(dir, from.constData(), dir, name.constData(), RENAME_NOREPLACE) == 0)
            return name;
        if (noRenameFlags(errno)) {
            struct stat st = {};
            if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT && ::renameat(dir, from.constData(), dir, name.constData()) == 0)
                return name;
        } else if (errno != EEXIST) {
            break;
        }
    }
    return from;
}

/// What became of a write's new file when it was put in place.
enum class Replaced
{
    Done,
    /// Another program saved the file meanwhile: it stands as that program saved it,
    /// and the write may read it again.
    SavedMeanwhile,
    /// Another failure, said in the text given back.
    Failed
};

/// Puts the new file (from) in the place (to) of the file that was read, and of no
/// other: a program that saved the file since (a person's editor: read, write anew,
/// rename) would lose its text. Both names are in the folder held by dir. The place is
/// looked at just before the rename; the rename swaps the two names, so what it
/// replaced is at hand, and goes back at once should it be such a save after all, made
/// between the look and the swap. Once swapped, nothing under either name is removed
/// but the file that was read: another program's file that cannot be swapped back is
/// kept under a name of its own (keepAside()), and the message names it. The text given
/// back is why the file was not replaced.
QString replaceTheOneRead(int dir, const QByteArray& from, const QByteArray& to,
                          const QString& path, const std::optional<FileIdentity>& read,
                          TextFile::CheckedFile& file, Replaced& replaced)
{
    using SettingsStore::Faults::Moment;
    const QString savedMeanwhile =
        QStringLiteral("%1 was saved by another program meanwhile.").arg(nativePath(path));
    replaced = Replaced::Failed;
    runAt(Moment::BeforeLook);
    if (identityAt(dir, to) != read) {
        replaced = Replaced::SavedMeanwhile;
        return savedMeanwhile;
    }
    runAt(Moment::AfterLook);
    const unsigned flags = read ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(dir, from.constData(), dir, to.constData(), flags) != 0) {
        const int error = errno;
        if (error == EEXIST || (error == ENOENT && read)) {
            replaced = Replaced::SavedMeanwhile;
            return savedMeanwhile;
        }
        if (!noRenameFlags(error))
            return systemText(error);
        if (::renameat(dir, from.constData(), dir, to.constData()) != 0)
            return systemText(errno);
        replaced = Replaced::Done;
        return {};
    }
    runAt(Moment::Swapped);
    if (!read) {
        replaced = Replaced::Done;
        return {};
    }
    // The name now holds what stood in the file's place: the file read, or another
    // program's save made between the look and the swap.
    if (sameVersion(identityAt(dir, from), read)) {
        ::unlinkat(dir, from.constData(), 0);
        replaced = Replaced::Done;
        return {};
    }
    const int fault = std::exchange(swapBackFault(), 0);
    if (fault == 0 &&
        ::renameat2(dir, from.constData(), dir, to.constData(), RENAME_EXCHANGE) == 0) {
        replaced = Replaced::SavedMeanwhile;
        return savedMeanwhile;
    }
    const int error = fault != 0 ? fault : errno;
    // The other program's file stays: under the temporary name until it has one of its
    // own, and never removed by this write. (from is the writer's own name: copied first.)
    const QByteArray temporary(from);
    const QByteArray kept = keepAside(dir, temporary, to);
    file.leaveTemporaryName();
    // No name of its own could be given: it goes back in the file's place, over this
    // write's new file, rather than stay under a temporary name the start removes.
    if (kept == temporary && ::renameat(dir, temporary.constData(), dir, to.constData()) == 0) {
        replaced = Replaced::SavedMeanwhile;
        return savedMeanwhile;
    }
    return LoadResStringEx(
        1101,
        {{QStringLiteral("%1"), nativePath(path)},
         {QStringLiteral("%2"), systemText(error)},
         {QStringLiteral("%3"),
          nativePath(QDir(QFileInfo(path).absolutePath()).filePath(QFile::decodeName(kept)))}});
}

/// How many times a write reads the file again when another program saved it meanwhile;
/// past that, the values wait for the next write.
constexpr int SavedMeanwhileTries = 8;

/// Puts the pending values into the settings file with the program's checked writer;
/// they stay pending when it fails. The new text replaces the file only when QSettings
/// reads it back as the old one with the pending values in, and only when the file is
/// still the one read: saved meanwhile by another program, it is read again and the
/// values put into the new text. A file that stands keeps its owner, its group and
/// their permission bits (others lose theirs: the database password may be in it); a
/// new one is its user's alone. A link is followed only where it can be trusted (see
/// trustedPath()); the folder it leads to is then opened once, and every step after
/// (the lock, the read, the temporary file, the swap, the clean-up, the sync to disk)
/// is done in that folder through its descriptor: a folder on the way exchanged for a
/// link afterwards changes nothing.
bool writePendingValues(const QString& fileName, bool showWait)
{
    using SettingsStore::Faults::Moment;
    if (pendingValues().isEmpty())
        return true;
    QString& error = lastWriteError();
    const QString settingsFolder = QFileInfo(fileName).absolutePath();
    if (const int folderError = makePrivateFolders(settingsFolder)) {
        error = QStringLiteral("%1: %2").arg(nativePath(settingsFolder), systemText(folderError));
        return false;
    }
    const QString target = trustedPath(fileName, error);
    if (target.isEmpty())
        return false;
    runAt(Moment::Checked);
    const QFileInfo info(target);
    const QString name = info.fileName();
    const QByteArray native = QFile::encodeName(name);
    const TextFile::Folder folder = openWithoutLinks(info.absolutePath(), error);
    if (!folder.isOpen())
        return false;
    runAt(Moment::FolderOpened);
    FolderLock lock(folder);
    if (const int lockError = lock.take(showWait)) {
        error = lockError == EWOULDBLOCK ? QStringLiteral("The settings file is being written by "
                                                          "another instance of the program.")
                                         : systemText(lockError);
        return false;
    }
    runAt(Moment::Locked);
    for (int tries = 1;; ++tries) {
        ReadFile current;
        if (!readSettingsFile(folder, name, current, error))
            return false;
        runAt(Moment::Read);
        const std::optional<IniValues> before = iniValuesOf(folder, name, current.text, error);
        if (!before)
            return false;

        TextFile::CheckedFile file(folder, name,
                                   current.identity ? unsigned(current.mode & 0770) : 0600u);
        if (current.identity && file.error().isEmpty() &&
            !file.setOwner(current.owner, current.group)) {
            error = QStringLiteral("%1 is left as it is: a new file cannot be given its owner "
                                   "and group (%2).")
                        .arg(nativePath(target), systemText(errno));
            return false;
        }
        if (!file.write(withPendingValues(current.text))) {
            error = file.error();
            return false;
        }
        const std::optional<IniValues> after = iniValuesOf(file, error);
        if (!after)
            return false;
        if (const QString changed = firstChange(*before, *after); !changed.isEmpty()) {
            error = QStringLiteral("%1 is left as it is: written anew, it would read %2 otherwise.")
                        .arg(nativePath(target), changed);
            return false;
        }
        runAt(Moment::Written);
        const std::optional<FileIdentity> written =
            identityAt(folder.fd(), QFile::encodeName(file.temporaryName()));
        Replaced replaced = Replaced::Failed;
        const auto replace = [&](int dir, const QByteArray& from, const QByteArray& to) {
            return replaceTheOneRead(dir, from, to, target, current.identity, file, replaced);
        };
        if (file.commit(error, replace)) {
            const std::optional<FileIdentity> now = identityAt(folder.fd(), native);
            const bool ours =
                now && written && now->device == written->device && now->inode == written->inode;
            writtenFile() = ours ? WrittenFile{now, *after} : WrittenFile{};
            break;
        }
        if (replaced != Replaced::SavedMeanwhile)
            return false;
        if (tries == SavedMeanwhileTries) {
            error = QStringLiteral("%1 was saved by another program again and again while the "
                                   "settings were written: they wait for the next write.")
                        .arg(nativePath(target));
            return false;
        }
    }
    pendingValues().clear();
    error.clear();
    return true;
}

bool syncStore(bool showWait)
{
    const Store s;
    const bool written = writePendingValues(s.fileName(), showWait);
    // Takes in what others wrote (QSettings, with nothing of its own to write, reads
    // the file again).
    s.sync();
    return written;
}

void scheduleWrite()
{
    static bool scheduled = false;
    static bool atExit = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        SettingsStore::sync();
        return;
    }
    if (!atExit) {
        atExit = true;
        // The windows and the prompter are gone by then: no wait pointer.
        qAddPostRoutine([] { syncStore(false); });
    }
    if (scheduled)
        return;
    scheduled = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            scheduled = false;
            SettingsStore::sync();
        },
        Qt::QueuedConnection);
}

QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

// The built-in password, used only while no settings file names the shop's own.
QString builtInDatabasePassword()
{
    return QStringLiteral("Dorvanel-5c1f-default");
}

} // namespace

namespace SettingsStore {

QString read(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString path = keyPath(section, key);
    const auto pending = pendingValues().constFind(path);
    if (pending != pendingValues().constEnd())
        return pending->value;
    const Store s;
    const std::optional<QVariant> written = writtenValue(s.fileName(), path);
    const QVariant v = written ? *written : s.value(path);
    if (!v.isValid())
        return defaultValue;
    // A value typed by hand without quotes, such as 81,5 or 1,2,3, comes back from the
    // INI reader as a list: it is still one text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void write(const QString& section, const QString& key, const QString& value)
{
    pendingValues().insert(keyPath(section, key), {section, key, value});
    scheduleWrite();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<bool> boolFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    double n = QLocale::c().toDouble(t, &ok);
    if (!ok)
        n = QLocale().toDouble(t, &ok);
    if (!ok || std::isnan(n))
        return std::nullopt;
    return n != 0.0;
}

bool textToBool(const QString& text, bool defaultValue)
{
    return boolFromText(text).value_or(defaultValue);
}

bool readBool(const QString& section, const QString& key, bool defaultValue)
{
    return textToBool(read(section, key, boolText(defaultValue)), defaultValue);
}

void writeBool(const QString& section, const QString& key, bool value)
{
    write(section, key, boolText(value));
}

int readInt(const QString& section, const QString& key, int defaultValue)
{
    const QString t = read(section, key, QString::number(defaultValue)).trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        return n;
    // A whole-number key holding a decimal text: round it like an integer conversion.
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return defaultValue;
    return int(std::nearbyint(d));
}

void writeInt(const QString& section, const QString& key, int value)
{
    write(section, key, QString::number(value));
}

QString singleText(float value)
{
    return Formats::single(value);
}

QString databasePassword()
{
    const QString p = read(QStringLiteral("Settings"), QStringLiteral("DatabasePassword"));
    // An empty setting would leave the file unencrypted: treat it as absent.
    return p.isEmpty() ? builtInDatabasePassword() : p;
}

bool usesBuiltInDatabasePassword()
{
    return read(QStringLiteral("Settings"), QStringLiteral("DatabasePassword")).isEmpty();
}

namespace Faults {
void runAt(Moment moment, std::function<void()> run)
{
    hook() = {moment, std::move(run)};
}

void failKeepAside(int err)
{
    keepAsideFault() = err;
}

void failSwapBack(int err)
{
    swapBackFault() = err;
}
} // namespace Faults

QString fileTarget(QString& why)
{
    const Store s;
    return trustedPath(s.fileName(), why);
}

bool readable(QString& why)
{
    const Store s;
    why = notReadable(s.paths().user);
    if (why.isEmpty())
        why = notReadable(s.paths().system);
    return why.isEmpty();
}

void removeAbandonedCopies()
{
    const Store s;
    const QString file = s.fileName();
    QString notFollowed;
    const QString target = trustedPath(file, notFollowed);
    // The settings folder as its path leads; the folder a link leads to only when no one
    // else can have laid a link on the way (a link not followed is the write's to
    // report, not the start's), and without meeting one now.
    std::vector<std::pair<TextFile::Folder, QString>> folders;
    folders.emplace_back(TextFile::Folder::open(QFileInfo(file).absolutePath()),
                         QFileInfo(file).fileName());
    if (!target.isEmpty() && target != file) {
        const QFileInfo info(target);
        folders.emplace_back(openWithoutLinks(info.absolutePath(), notFollowed), info.fileName());
    }
    for (const auto& [folder, name] : folders) {
        // Never while an instance writes there: what it has under a temporary name is
        // its own until it is done. Its leftovers go at a later start.
        const FolderLock lock(folder);
        if (lock.tryTake() != 0)
            continue;
        TextFile::removeAbandoned(folder,
                                  TextFile::temporaryNames(QRegularExpression::escape(name)));
    }
}

bool sync()
{
    return syncStore(QCoreApplication::instance() != nullptr);
}

QString lastError()
{
    return lastWriteError();
}

} // namespace SettingsStore
