#include "shell/core/SettingsStore.h"

#include "shell/core/Formats.h"
#include "shell/core/IniText.h"
#include "shell/core/Prompter.h"
#include "shell/core/TextFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QPointer>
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

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One store object for the life of the application: writing the file costs a flush to
// disk, so changes are gathered and written by the event loop, at sync() and when the
// application object goes away. Without an application object each call gets its own.
QPointer<QSettings>& sharedSettings()
{
    static QPointer<QSettings> shared;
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
void keepPrivate(const QSettings& settings)
{
    const QString fileName = settings.fileName();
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

QSettings* newSharedSettings(QCoreApplication* app)
{
    auto* settings = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                   QStringLiteral("Dorvanel"), QStringLiteral("Dorvanel"), app);
    keepPrivate(*settings);
    return settings;
}

class Store
{
public:
    Store()
    {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QPointer<QSettings>& shared = sharedSettings();
            if (!shared)
                shared = newSharedSettings(app);
            m_settings = shared.data();
        } else {
            m_own.emplace(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
                          QStringLiteral("Dorvanel"));
            keepPrivate(*m_own);
            m_settings = &*m_own;
        }
    }
    QSettings* operator->() const { return m_settings; }

private:
    std::optional<QSettings> m_own;
    QSettings* m_settings = nullptr;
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

/// What QSettings reads from text, put for it in a temporary file beside path; nothing,
/// with error set, when that cannot be written or read.
std::optional<IniValues> iniValuesOf(const QString& path, QByteArrayView text, QString& error)
{
    if (text.isEmpty())
        return IniValues();
    TextFile::CheckedFile copy(path, 0600);
    if (!copy.write(text)) {
        error = copy.error();
        return std::nullopt;
    }
    std::optional<IniValues> values = iniValues(copy.temporaryPath());
    if (!values)
        error = QString::fromLocal8Bit(std::strerror(EACCES));
    return values;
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

/// The identity of what stands under the name itself (a link is not followed).
std::optional<FileIdentity> identityAt(const QByteArray& native)
{
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0)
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
/// A lock on the folder needs no file of its own, so it is had on a full disk too.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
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
        if (m_fd < 0)
            return m_openError;
        int error = tryOnce();
        if (error != EWOULDBLOCK)
            return error;
        std::optional<WaitPointer> pointer;
        if (showWait)
            pointer.emplace();
        const QDeadlineTimer deadline(LockWaitMilliseconds);
        while (error == EWOULDBLOCK && !deadline.hasExpired()) {
            QThread::msleep(10);
            error = tryOnce();
        }
        return error;
    }

private:
    int tryOnce() const
    {
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EINTR)
                return errno;
        }
        return 0;
    }

    int m_fd = -1;
    int m_openError = m_fd < 0 ? errno : 0;
};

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

/// Reads the file at path, never through a link. False with error set when it cannot;
/// a missing file reads as no file.
bool readSettingsFile(const QString& path, ReadFile& out, QString& error)
{
    out = {};
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        error = errno == ELOOP ? linkRefused(path, QStringLiteral("put there meanwhile"))
                               : QStringLiteral("%1: %2").arg(nativePath(path), systemText(errno));
        return false;
    }
    struct stat st = {};
    int failure = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (failure == 0 && !S_ISREG(st.st_mode))
        failure = EINVAL;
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
    if (failure != 0) {
        error = QStringLiteral("%1: %2").arg(nativePath(path), systemText(failure));
        return false;
    }
    out.identity = identityOf(st);
    out.owner = st.st_uid;
    out.group = st.st_gid;
    out.mode = st.st_mode;
    return true;
}

/// A test's stand-in for another program saving the file at a moment of a write.
struct OtherSave
{
    SettingsStore::Faults::Moment moment = SettingsStore::Faults::Moment::BeforeLook;
    std::function<void()> save;
};

OtherSave& otherSave()
{
    static OtherSave other;
    return other;
}

void saveAt(SettingsStore::Faults::Moment moment)
{
    if (otherSave().save && otherSave().moment == moment)
        otherSave().save();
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

/// Puts the new file (from) in the place (to) of the file that was read, and of no
/// other: a program that saved the file since (a person's editor: read, write anew,
/// rename) would lose its text. The place is looked at just before the rename; the
/// rename swaps the two names, so what it replaced is at hand, and goes back at once
/// should it be such a save after all, made between the look and the swap. changed
/// says it was another file; the text given back is why the file was not replaced.
QString replaceTheOneRead(const QByteArray& from, const QByteArray& to,
                          const std::optional<FileIdentity>& read, bool& changed)
{
    const QString savedMeanwhile = QStringLiteral("%1 was saved by another program meanwhile.")
                                       .arg(nativePath(QFile::decodeName(to)));
    saveAt(SettingsStore::Faults::Moment::BeforeLook);
    if (identityAt(to) != read) {
        changed = true;
        return savedMeanwhile;
    }
    saveAt(SettingsStore::Faults::Moment::AfterLook);
    const unsigned flags = read ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags) != 0) {
        const int error = errno;
        if (error == EEXIST || (error == ENOENT && read)) {
            changed = true;
            return savedMeanwhile;
        }
        if (!noRenameFlags(error))
            return systemText(error);
        return ::rename(from.constData(), to.constData()) == 0 ? QString() : systemText(errno);
    }
    if (!read || sameVersion(identityAt(from), read)) {
        ::unlink(from.constData());
        return {};
    }
    changed = true;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0)
        return QStringLiteral("%1 was saved by another program meanwhile, and that file could "
                              "not be put back: %2.")
            .arg(nativePath(QFile::decodeName(to)), systemText(errno));
    return savedMeanwhile;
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
/// trustedPath()).
bool writePendingValues(const QString& fileName, bool showWait)
{
    if (pendingValues().isEmpty())
        return true;
    QString& error = lastWriteError();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (const int folderError = makePrivateFolders(folder)) {
        error = QStringLiteral("%1: %2").arg(nativePath(folder), systemText(folderError));
        return false;
    }
    const QString target = trustedPath(fileName, error);
    if (target.isEmpty())
        return false;
    FolderLock lock(QFileInfo(target).absolutePath());
    if (const int lockError = lock.take(showWait)) {
        error = lockError == EWOULDBLOCK ? QStringLiteral("The settings file is being written by "
                                                          "another instance of the program.")
                                         : systemText(lockError);
        return false;
    }
    for (int tries = 1;; ++tries) {
        ReadFile current;
        if (!readSettingsFile(target, current, error))
            return false;
        const std::optional<IniValues> before = iniValuesOf(target, current.text, error);
        if (!before)
            return false;

        TextFile::CheckedFile file(target,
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
        const std::optional<IniValues> after = iniValues(file.temporaryPath());
        if (!after) {
            error = systemText(EACCES);
            return false;
        }
        if (const QString changed = firstChange(*before, *after); !changed.isEmpty()) {
            error = QStringLiteral("%1 is left as it is: written anew, it would read %2 otherwise.")
                        .arg(nativePath(target), changed);
            return false;
        }
        const std::optional<FileIdentity> written =
            identityAt(QFile::encodeName(file.temporaryPath()));
        bool savedMeanwhile = false;
        const auto replace = [&current, &savedMeanwhile](const QByteArray& from,
                                                         const QByteArray& to) {
            return replaceTheOneRead(from, to, current.identity, savedMeanwhile);
        };
        if (file.commit(error, replace)) {
            const std::optional<FileIdentity> now = identityAt(QFile::encodeName(target));
            const bool ours =
                now && written && now->device == written->device && now->inode == written->inode;
            writtenFile() = ours ? WrittenFile{now, *after} : WrittenFile{};
            break;
        }
        if (!savedMeanwhile)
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
    Store s;
    const bool written = writePendingValues(s->fileName(), showWait);
    // Takes in what others wrote (QSettings, with nothing of its own to write, reads
    // the file again).
    s->sync();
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
    Store s;
    const std::optional<QVariant> written = writtenValue(s->fileName(), path);
    const QVariant v = written ? *written : s->value(path);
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
void saveAt(Moment moment, std::function<void()> save)
{
    otherSave() = {moment, std::move(save)};
}
} // namespace Faults

QString fileTarget(QString& why)
{
    Store s;
    return trustedPath(s->fileName(), why);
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
