/*
 * Locks a held folder with an exclusive flock on a readable descriptor opened anew through "." in
 * it. Any failure to open that descriptor is kept and returned by every try.
 */
#include "files/FolderLock.h"

#include "files/LockQuery.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Files {

FolderLock::FolderLock(const Folder& folder)
    : m_fd(folder.isOpen() ? ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1),
      m_openError(m_fd >= 0         ? 0
                  : folder.isOpen() ? errno
                                    : EBADF)
{}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // also ends the lock
}

int FolderLock::tryTake() const
{
    return m_fd < 0 ? m_openError : tryLockWhole(m_fd);
}

int FolderLock::waitFor(int milliseconds) const
{
    int error = tryTake();
    const QDeadlineTimer deadline(milliseconds);
    // Polls every 10 ms; any error other than EWOULDBLOCK ends the wait at once.
    while (error == EWOULDBLOCK && !deadline.hasExpired()) {
        QThread::msleep(10);
        error = tryTake();
    }
    return error;
}

} // namespace Files
