/*
 * Copies bytes into an anonymous memory file, closed on exec, that a reader needing a path opens
 * through /proc/self/fd; a failed write or time stamp leaves it not open.
 */
#include "files/MemoryFile.h"

#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

MemoryFile::MemoryFile(QByteArrayView bytes)
    : m_fd(::memfd_create("dorvanel-memory-file", MFD_CLOEXEC))
{
    if (m_fd < 0)
        return;
    bool written = true;
    for (qsizetype at = 0; written && at < bytes.size();) {
        const ssize_t put = ::write(m_fd, bytes.data() + at, size_t(bytes.size() - at));
        if (put > 0)
            at += put;
        else
            written = put < 0 && errno == EINTR;
    }
    // A time stamp of its own: seconds counted from the epoch's start.
    static time_t stamp = 0;
    // Each object takes the next second count (1, then 2, and so on), so no two files made here
    // share a time stamp.
    ++stamp;
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    if (!written || ::futimens(m_fd, times) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString MemoryFile::path() const
{
    return m_fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

} // namespace Files
