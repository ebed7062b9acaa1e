#include "files/CheckedFile.h"

#include "files/CopyMode.h"
#include "files/FileFaults.h"
#include "files/FileIdentity.h"
#include "files/PlainFile.h"
#include "files/WritingMark.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

namespace {

int g_writesBeforeFault = -1;
int g_writeFault = 0;
std::function<ssize_t(int, const char*, size_t)> g_writeThrough;
int g_syncFault = 0;
int g_folderOpenFault = 0;
int g_folderSyncFault = 0;
std::function<void(const QString&)> g_beforeRename;
std::function<void(CheckedFile::Step)> g_atReplaceStep;
int g_swapBackFault = 0;
int g_keepAsideFault = 0;
int g_putBackFault = 0;

void reach(CheckedFile::Step step)
{
    if (g_atReplaceStep)
        g_atReplaceStep(step);
}

/// The file system cannot swap two names or keep a name from being replaced (a network
/// file system, say).
bool noRenameFlags(int err)
{
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

/// Gives the file named from in the folder held by dir a name of its own beside to,
/// one without the temporary files' mark, which the start's clean-up never takes:
/// "<to>.saved-by-another-program-<date>-<time>", numbered when taken. The name it has
/// then (from when no other could be given).
QByteArray keepAside(int dir, const QByteArray& from, const QByteArray& to)
{
    const QByteArray base =
        to + ".saved-by-another-program-" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    if (std::exchange(g_keepAsideFault, 0) != 0)
        return from;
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

/// name in the folder held by dir is a symbolic link.
bool isLinkAt(int dir, const QByteArray& name)
{
    struct stat st
    {
    };
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

int checkedSync(int fd)
{
    if (g_syncFault != 0) {
        errno = g_syncFault;
        g_syncFault = 0;
        return -1;
    }
    return ::fsync(fd);
}

/// Syncs the folder held by dir to disk (see syncFolder()).
int syncFolderAt(int dir)
{
    if (const int fault = std::exchange(g_folderOpenFault, 0))
        return fault;
    // A descriptor that can be synced: the one held may be a bare reference (O_PATH).
    const int readable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return errno;
    int err = 0;
    if (const int fault = std::exchange(g_folderSyncFault, 0))
        err = fault;
    else if (::fsync(readable) != 0)
        err = errno;
    ::close(readable);
    // A file system that cannot sync a folder (EINVAL) keeps its names by itself.
    return err == EINVAL ? 0 : err;
}

/// Puts the text of the file named from in the folder held by dir into the file open at
/// fd, in place of its own, and syncs it; copied is the file it read. 0, or the system's
/// error.
int copyOver(int dir, const QByteArray& from, int fd, std::optional<FileIdentity>& copied)
{
    const PlainFile source = PlainFile::openAt(dir, from, QFile::decodeName(from), O_RDONLY, 0);
    QByteArray text;
    if (!source.isOpen())
        return source.error();
    copied = source.identity();
    if (!source.readAll(text))
        return errno;
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t put = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : EIO;
        done += put;
    }
    if (::ftruncate(fd, text.size()) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}

/// What stands at name in the folder held by dir is neither missing, nor a regular
/// file, nor a link (a folder, a FIFO): its type, else 0.
mode_t otherThanFileAt(int dir, const QByteArray& name)
{
    struct stat st = {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode) ||
        S_ISLNK(st.st_mode))
        return 0;
    return st.st_mode;
}

} // namespace

ssize_t checkedWrite(int fd, const char* data, size_t size)
{
    if (g_writesBeforeFault == 0) {
        g_writesBeforeFault = -1;
        errno = g_writeFault;
        return -1;
    }
    if (g_writesBeforeFault > 0)
        --g_writesBeforeFault;
    if (g_writeThrough)
        return g_writeThrough(fd, data, size);
    return ::write(fd, data, size);
}

namespace Faults {
void failWriteAfter(int writes, int err)
{
    g_writesBeforeFault = writes;
    g_writeFault = err;
}
void writeThrough(std::function<ssize_t(int, const char*, size_t)> write)
{
    g_writeThrough = std::move(write);
}
void failSync(int err)
{
    g_syncFault = err;
}
void failFolderOpen(int err)
{
    g_folderOpenFault = err;
}
void failFolderSync(int err)
{
    g_folderSyncFault = err;
}
void beforeRename(std::function<void(const QString&)> hook)
{
    g_beforeRename = std::move(hook);
}
void atReplaceStep(std::function<void(CheckedFile::Step)> hook)
{
    g_atReplaceStep = std::move(hook);
}
void failSwapBack(int err)
{
    g_swapBackFault = err;
}
void failKeepAside(int err)
{
    g_keepAsideFault = err;
}
void failPutBack(int err)
{
    g_putBackFault = err;
}
} // namespace Faults

QString linkRefused(const QString& path)
{
    return QStringLiteral("%1 is a symbolic link; the program writes no file through a link. "
                          "Remove the link and try again.")
        .arg(QDir::toNativeSeparators(path));
}

CheckedFile::CheckedFile(const QString& path, unsigned mode) : m_path(path)
{
    const QFileInfo info(path);
    m_folder = Folder::open(info.absolutePath());
    if (!m_folder.isOpen()) {
        fail(errno);
        return;
    }
    m_name = QFile::encodeName(info.fileName());
    create(mode);
}

CheckedFile::CheckedFile(const Folder& folder, const QString& name, unsigned mode)
    : m_path(folder.filePath(name))
{
    const int fd = folder.duplicate();
    if (fd < 0) {
        fail(errno);
        return;
    }
    m_folder = Folder(fd, folder.path());
    m_name = QFile::encodeName(name);
    create(mode);
}

void CheckedFile::create(unsigned mode)
{
    const int dir = m_folder.fd();
    if (isLinkAt(dir, m_name)) {
        m_error = linkRefused(m_path);
        return;
    }
    // A new name of its own beside the file, carrying the writing mark until it is gone,
    // so the start-up's sweep takes it for a leftover only once this writer is.
    PlainFile file =
        createMarked(dir, '.' + m_name + QByteArray(kTemporaryMark.data(), kTemporaryMark.size()),
                     NewName::Own, m_temp);
    if (!file.isOpen()) {
        m_temp.clear();
        fail(file.error());
        return;
    }
    m_fd = file.release();
    if (!giveMode(m_fd, mode))
        fail(errno);
}

CheckedFile::~CheckedFile()
{
    discard();
}

void CheckedFile::discard()
{
    // The name goes while the mark is still held, so no one takes it for a leftover; and
    // only while it still holds this file.
    if (!m_temp.isEmpty() && m_fd >= 0 && stillNamed(m_fd, m_folder.fd(), m_temp))
        ::unlinkat(m_folder.fd(), m_temp.constData(), 0);
    m_temp.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CheckedFile::fail(int err)
{
    if (m_error.isEmpty())
        m_error = systemText(err);
    return false;
}

QString CheckedFile::temporaryPath() const
{
    return m_temp.isEmpty() ? QString() : m_folder.filePath(temporaryName());
}

QString CheckedFile::temporaryName() const
{
    return QFile::decodeName(m_temp);
}

std::optional<FileIdentity> CheckedFile::identity() const
{
    return m_fd < 0 ? std::nullopt : identityOfDescriptor(m_fd);
}

bool CheckedFile::setOwner(unsigned owner, unsigned group)
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        if (m_fd < 0)
            errno = EBADF;
        return false;
    }
    if (st.st_uid == uid_t(owner) && st.st_gid == gid_t(group))
        return true;
    return ::fchown(m_fd, uid_t(owner), gid_t(group)) == 0;
}

bool CheckedFile::write(QByteArrayView bytes)
{
    if (!m_error.isEmpty() || m_fd < 0)
        return false;
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t put = checkedWrite(m_fd, data, size_t(left));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += put;
        left -= put;
    }
    return true;
}

bool CheckedFile::commit(QString& error)
{
    return finish(error, [this] {
        return ::renameat(m_folder.fd(), m_temp.constData(), m_folder.fd(), m_name.constData()) == 0
                   ? QString()
                   : systemText(errno);
    });
}

CheckedFile::Outcome CheckedFile::commitOver(const std::optional<FileIdentity>& read,
                                             QString& error)
{
    m_outcome = Outcome::Failed;
    m_keptAside.clear();
    if (finish(error, [&] { return replaceVersion(read); }))
        return Outcome::Done;
    // Put in place, then its folder not synced: a failure all the same.
    return m_outcome == Outcome::Done ? Outcome::Failed : m_outcome;
}

QString CheckedFile::replaceVersion(const std::optional<FileIdentity>& read)
{
    const int dir = m_folder.fd();
    const auto meanwhile = [this](Outcome outcome) {
        m_outcome = outcome;
        return QStringLiteral("%1 was %2 by another program meanwhile.")
            .arg(QDir::toNativeSeparators(m_path), outcome == Outcome::DeletedMeanwhile
                                                       ? QStringLiteral("deleted")
                                                       : QStringLiteral("saved"));
    };
    reach(Step::BeforeLook);
    const std::optional<FileIdentity> now = identityAt(dir, m_name);
    if (now != read)
        return meanwhile(now ? Outcome::SavedMeanwhile : Outcome::DeletedMeanwhile);
    reach(Step::AfterLook);
    const unsigned flags = read ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(dir, m_temp.constData(), dir, m_name.constData(), flags) != 0) {
        const int err = errno;
        if (err == EEXIST)
            return meanwhile(Outcome::SavedMeanwhile);
        if (err == ENOENT && read)
            return meanwhile(Outcome::DeletedMeanwhile);
        if (!noRenameFlags(err))
            return systemText(err);
        if (::renameat(dir, m_temp.constData(), dir, m_name.constData()) != 0)
            return systemText(errno);
        m_outcome = Outcome::Done;
        return {};
    }
    reach(Step::Swapped);
    if (!read) {
        m_outcome = Outcome::Done;
        return {};
    }
    // The temporary name now holds what stood in the file's place: the version read, or
    // another program's save made between the look and the swap.
    if (sameVersion(identityAt(dir, m_temp), read)) {
        ::unlinkat(dir, m_temp.constData(), 0);
        m_outcome = Outcome::Done;
        return {};
    }
    const int fault = std::exchange(g_swapBackFault, 0);
    if (fault == 0 &&
        ::renameat2(dir, m_temp.constData(), dir, m_name.constData(), RENAME_EXCHANGE) == 0)
        return ownOrNothingHeld() ? meanwhile(Outcome::SavedMeanwhile) : newestSaveSwappedBack();
    const int err = fault != 0 ? fault : errno;
    // The other program's file stays, never removed by this writer: the temporary name
    // is no longer this writer's to remove, and the start removes what stands under it.
    const QByteArray temporary = std::exchange(m_temp, QByteArray());
    const QByteArray kept = keepAside(dir, temporary, m_name);
    if (kept != temporary) {
        m_keptAside = QFile::decodeName(kept);
        m_outcome = Outcome::KeptAside;
        return systemText(err);
    }
    // No name of its own could be given: it goes back in the file's place, over this
    // file; and where no rename is had at all, its text takes the place of this file's
    // through the descriptor still held, and the copy under the temporary name goes.
    const int putBackFault = std::exchange(g_putBackFault, 0);
    if (putBackFault == 0 && ::renameat(dir, temporary.constData(), dir, m_name.constData()) == 0)
        return meanwhile(Outcome::SavedMeanwhile);
    std::optional<FileIdentity> copied;
    if (copyOver(dir, temporary, m_fd, copied) == 0) {
        // The copy goes only while its name still holds the file copied.
        if (identityAt(dir, temporary) == copied)
            ::unlinkat(dir, temporary.constData(), 0);
        return meanwhile(Outcome::SavedMeanwhile);
    }
    // Nothing could be done with it: the person learns where it is before the start
    // removes it.
    m_outcome = Outcome::Failed;
    return QStringLiteral("%1 was saved by another program meanwhile, and that program's file "
                          "could not be put back (%2): it is left as %3, which the program "
                          "removes at its next start. Copy it elsewhere now.")
        .arg(QDir::toNativeSeparators(m_path), systemText(err),
             QDir::toNativeSeparators(m_folder.filePath(QFile::decodeName(temporary))));
}

bool CheckedFile::ownOrNothingHeld()
{
    const int dir = m_folder.fd();
    if (m_fd >= 0 && stillNamed(m_fd, dir, m_temp))
        return true;
    struct stat st = {};
    if (::fstatat(dir, m_temp.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        m_temp.clear();
        return true;
    }
    return false;
}

QString CheckedFile::newestSaveSwappedBack()
{
    // The swap back brought out a save made in the instant before it: the newest, which
    // goes back in place by the same swap, bringing out the save before it again. Either
    // is the other program's: kept under a name of its own, else left and said.
    const int dir = m_folder.fd();
    const int putBackFault = std::exchange(g_putBackFault, 0);
    const bool newestInPlace =
        putBackFault == 0 &&
        ::renameat2(dir, m_temp.constData(), dir, m_name.constData(), RENAME_EXCHANGE) == 0;
    const int err = newestInPlace ? 0 : putBackFault != 0 ? putBackFault : errno;
    if (newestInPlace && ownOrNothingHeld()) {
        m_outcome = Outcome::SavedMeanwhile;
        return QStringLiteral("%1 was saved by another program meanwhile.")
            .arg(QDir::toNativeSeparators(m_path));
    }
    m_outcome = Outcome::Failed;
    const QByteArray temporary = std::exchange(m_temp, QByteArray());
    const QByteArray kept = keepAside(dir, temporary, m_name);
    if (kept != temporary)
        m_keptAside = QFile::decodeName(kept);
    const QString path = QDir::toNativeSeparators(m_path);
    const QString beside = QDir::toNativeSeparators(m_folder.filePath(QFile::decodeName(kept)));
    const QString where =
        newestInPlace
            ? QStringLiteral("its newest save is in place, and the save before it")
            : QStringLiteral("its newest save could not be put back in place (%1): %2 holds "
                             "the save before it, and the newest")
                  .arg(systemText(err), path);
    const QString what =
        kept != temporary
            ? QStringLiteral("is kept as %1.").arg(beside)
            : QStringLiteral("could not be given a name of its own: it is left as %1, which the "
                             "program removes at its next start. Copy it elsewhere now.")
                  .arg(beside);
    return QStringLiteral("%1 was saved twice by another program meanwhile, and neither save was "
                          "written over: %2 %3")
        .arg(path, where, what);
}

QString CheckedFile::pathThroughFolder(QString& error) const
{
    const QString path =
        QStringLiteral("/proc/self/fd/%1/%2").arg(m_folder.fd()).arg(temporaryName());
    // Without the system's view of the process's own descriptors the name would lead
    // nowhere, or elsewhere.
    const std::optional<FileIdentity> named = identityOf(path);
    const std::optional<FileIdentity> held =
        named ? identityAt(m_folder.fd(), m_temp) : std::nullopt;
    const int failure = !named || !held ? errno : named->sameFile(*held) ? 0 : ENOENT;
    if (failure == 0)
        return path;
    error = QStringLiteral("%1 cannot be read back through %2 (%3).")
                .arg(QDir::toNativeSeparators(temporaryPath()), path, systemText(failure));
    return {};
}

bool CheckedFile::finish(QString& error, const std::function<QString()>& rename)
{
    if (m_fd < 0 && m_error.isEmpty())
        fail(EBADF);
    if (m_error.isEmpty() && checkedSync(m_fd) != 0)
        fail(errno);
    const int dir = m_folder.fd();
    // Checked again at the last moment: a rename replaces a link planted meanwhile and
    // never writes through it, but the person learns of it. What is no file at all (a
    // folder, a FIFO) is named, never replaced.
    if (m_error.isEmpty() && isLinkAt(dir, m_name))
        m_error = linkRefused(m_path);
    if (const mode_t other = m_error.isEmpty() ? otherThanFileAt(dir, m_name) : 0)
        m_error = notPlainFile(m_path, other);
    if (m_error.isEmpty() && g_beforeRename)
        g_beforeRename(temporaryPath());
    // Renamed while the file is still open, and so still marked as being written: a
    // start-up's sweep elsewhere never finds it under its temporary name unmarked.
    if (m_error.isEmpty())
        m_error = rename();
    if (!m_error.isEmpty()) {
        discard();
        error = m_error;
        return false;
    }
    m_temp.clear();
    // Every byte reached the disk with the sync before the rename: an error the close
    // reports now (a network file system's late word on those writes) changes nothing
    // of the file in place, which is written whole.
    ::close(std::exchange(m_fd, -1));
    // The new name itself reaches the disk with the folder.
    if (const int err = syncFolderAt(dir)) {
        error = m_error = folderNotSynced(m_folder.path(), err);
        return false;
    }
    return true;
}

int syncFolder(const QString& folder)
{
    const Folder held = Folder::open(folder);
    if (!held.isOpen())
        return errno;
    return syncFolderAt(held.fd());
}

QString folderNotSynced(const QString& folder, int err)
{
    return QStringLiteral("The folder %1 could not be synced to disk (%2): the new file is in "
                          "place, but a power failure now could still undo the change.")
        .arg(QDir::toNativeSeparators(folder), systemText(err));
}

bool writeChecked(const QString& path, QByteArrayView bytes, unsigned mode, QString& error)
{
    CheckedFile file(path, mode);
    file.write(bytes);
    return file.commit(error);
}

} // namespace Files
