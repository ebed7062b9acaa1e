#include "files/LockQuery.h"
#include "files/FileFaults.h"

#include "files/CopyMode.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Files {

namespace {

int g_lockFileFault = 0;
int g_lockWholeFault = 0;

PlainFile openLock(const QString& path, int flags)
{
    if (g_lockFileFault != 0)
        return PlainFile::notOpened(path, g_lockFileFault);
    return PlainFile::open(path, flags);
}

} // namespace

namespace Faults {
void failLockFile(int err)
{
    g_lockFileFault = err;
}
void failLockWhole(int err)
{
    g_lockWholeFault = err;
}
} // namespace Faults

LockHolder lockHolder(int fd, LockSeen seen, LockRange range)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = range.start;
    fl.l_len = range.length;
    fl.l_pid = 0;
    // The system's per-process test never meets this process's own locks; the test of
    // an open of the file meets every lock but that open's own.
    const int command = seen == LockSeen::ByOtherProcesses ? F_GETLK : F_OFD_GETLK;
    if (::fcntl(fd, command, &fl) != 0)
        return {};
    if (fl.l_type == F_UNLCK)
        return {true, false, 0};
    return {true, true, fl.l_pid};
}

bool takeOpenLock(int fd, short type, LockRange range, LockWait wait)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = range.start;
    fl.l_len = range.length;
    const int command = wait == LockWait::Wait ? F_OFD_SETLKW : F_OFD_SETLK;
    int rc = 0;
    do {
        rc = ::fcntl(fd, command, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

int tryLockWhole(int fd)
{
    if (g_lockWholeFault != 0)
        return g_lockWholeFault;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

PlainFile openLockFile(const QString& path, const QString& model, bool* made)
{
    if (made)
        *made = false;
    PlainFile file;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file = openLock(path, O_RDWR | O_CREAT | O_EXCL);
        if (file.isOpen()) {
            // Whoever may write the database may lock it; no one else may write the lock.
            if (!giveMode(file.fd(), modeOfCopies(model))) {
                const int err = errno;
                // Removed while still open: no one takes it for a lock of another's.
                ::unlink(QFile::encodeName(path).constData());
                return PlainFile::notOpened(path, err);
            }
            if (made)
                *made = true;
            return file;
        }
        if (file.notPlain())
            return file;
        const int createError = file.error();
        for (const int flags : {O_RDWR, O_RDONLY}) {
            file = openLock(path, flags);
            if (file.isOpen() || file.notPlain())
                return file;
        }
        // Removed between the two opens (its holder let it go): made anew.
        if (file.missing() && createError == EEXIST)
            continue;
        // Nothing stands there: the reason is the one the new file could not be made for.
        return file.missing() ? PlainFile::notOpened(path, createError) : std::move(file);
    }
    return file;
}

QString holdersUntold(const QString& reason)
{
    return reason + QStringLiteral(". Whether another workstation has the database open cannot "
                                   "be told.");
}

LockQuery othersLock(int fd, LockSeen seen, const QString& path)
{
    const LockHolder holder = lockHolder(fd, seen);
    if (!holder.known)
        return {true, holdersUntold(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                                 systemText(errno)))};
    return {holder.held, {}};
}

LockQuery othersLock(const PlainFile& file)
{
    if (file.notPlain() || file.error() == ELOOP)
        return {true, file.message()};
    if (file.missing() || file.error() == ENOTDIR)
        return {};
    return {true, holdersUntold(file.message())};
}

LockQuery othersLock(const QString& path)
{
    const PlainFile file = PlainFile::open(path);
    if (!file.isOpen())
        return othersLock(file);
    return othersLock(file.fd(), LockSeen::ByOtherProcesses, path);
}

} // namespace Files
