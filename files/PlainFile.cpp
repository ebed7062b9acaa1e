/*
 * Opens files through one checked path that refuses anything other than a regular file and, unless
 * asked, symbolic links, and turns each failure into a message naming the file and what stands
 * there. Every public open funnels into the private constructor, which looks at the name before
 * opening, opens without blocking and closed on exec, then checks the descriptor itself. A refusal
 * goes through refuse(), which sets notPlain(), an error number and the type in status().
 * message() and readPlainFile() turn that state into text.
 */
#include "files/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace Files {

QString kindText(mode_t mode)
{
    // Checked in this order; whatever none of these tests matches (a character or block device) is
    // called a device.
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISREG(mode))
        return QStringLiteral("a file");
    return QStringLiteral("a device");
}

QString notPlainFile(const QString& path, mode_t mode)
{
    return QStringLiteral("%1 is %2, not a regular file: the program neither reads nor writes "
                          "it. Remove it, or put the file in its place.")
        .arg(QDir::toNativeSeparators(path), kindText(mode));
}

PlainFile::PlainFile(const QString& path, int dir, const QByteArray& name, int flags, unsigned mode,
                     Links links)
    : m_path(path)
{
    // On failure, fstatat leaves the name to the open below: nothing there yet is fine with
    // O_CREAT.
    const int nofollow = links == Links::Refused ? AT_SYMLINK_NOFOLLOW : 0;
    // Looked at before the open: a device or a FIFO is never opened at all.
    if (::fstatat(dir, name.constData(), &m_st, nofollow) == 0 && !S_ISREG(m_st.st_mode)) {
        refuse(m_st.st_mode);
        return;
    }
    const int linkFlag = links == Links::Refused ? O_NOFOLLOW : 0;
    // O_NONBLOCK keeps the open of something slipped in before it from waiting; O_NOFOLLOW makes a
    // link give ELOOP. An open cut short by a signal is retried.
    do {
        m_fd = ::openat(dir, name.constData(), flags | linkFlag | O_NONBLOCK | O_CLOEXEC,
                        mode_t(mode));
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        m_errno = errno;
        struct stat st = {};
        // Put there between the look and the open.
        if (m_errno != ENOENT && ::fstatat(dir, name.constData(), &st, nofollow) == 0 &&
            !S_ISREG(st.st_mode))
            refuse(st.st_mode);
        return;
    }
    // The descriptor's own file decides: the name may lead elsewhere by now.
    if (::fstat(m_fd, &m_st) != 0) {
        m_errno = errno;
        ::close(std::exchange(m_fd, -1));
        return;
    }
    if (!S_ISREG(m_st.st_mode)) {
        ::close(std::exchange(m_fd, -1));
        refuse(m_st.st_mode);
    }
}

void PlainFile::refuse(mode_t type)
{
    m_notPlain = true;
    // Link gives ELOOP, folder EISDIR, anything else EINVAL; the status is cleared to its type
    // alone, so status() tells only what stood there.
    m_errno = S_ISLNK(type) ? ELOOP : S_ISDIR(type) ? EISDIR : EINVAL;
    m_st = {};
    m_st.st_mode = type;
}

PlainFile::~PlainFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so its destructor closes nothing.
PlainFile::PlainFile(PlainFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_st(other.m_st),
      m_errno(other.m_errno), m_notPlain(other.m_notPlain)
{}

PlainFile& PlainFile::operator=(PlainFile&& other) noexcept
{
    if (this != &other) {
        // The descriptor held is closed before another is taken; assigning an object to itself
        // changes nothing.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_st = other.m_st;
        m_errno = other.m_errno;
        m_notPlain = other.m_notPlain;
    }
    return *this;
}

PlainFile PlainFile::open(const QString& path, int flags, unsigned mode, Links links)
{
    return PlainFile(path, AT_FDCWD, QFile::encodeName(path), flags, mode, links);
}

PlainFile PlainFile::openNative(const QByteArray& path, int flags, unsigned mode)
{
    // The path is decoded only for messages; links are always refused here.
    return PlainFile(QFile::decodeName(path), AT_FDCWD, path, flags, mode, Links::Refused);
}

PlainFile PlainFile::openAt(const Folder& folder, const QString& name, int flags, unsigned mode)
{
    return PlainFile(folder.filePath(name), folder.fd(), QFile::encodeName(name), flags, mode,
                     Links::Refused);
}

PlainFile PlainFile::openAt(int dir, const QByteArray& name, const QString& shown, int flags,
                            unsigned mode)
{
    return PlainFile(shown, dir, name, flags, mode, Links::Refused);
}

// m_notPlain stays false, so missing() is true only for ENOENT and message() gives the system's
// text.
PlainFile PlainFile::notOpened(const QString& path, int err)
{
    PlainFile file;
    file.m_path = path;
    file.m_errno = err;
    return file;
}

int PlainFile::release()
{
    return std::exchange(m_fd, -1);
}

QString PlainFile::message() const
{
    if (m_fd >= 0)
        return {};
    // An ELOOP without notPlain (a link met by O_NOFOLLOW) is shown as a symbolic link.
    if (m_notPlain || m_errno == ELOOP)
        return notPlainFile(m_path, m_notPlain ? m_st.st_mode : mode_t(S_IFLNK));
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), systemText(m_errno));
}

bool PlainFile::readAll(QByteArray& out) const
{
    out.clear();
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    // pread from offset 0 reads the whole file whatever the descriptor's position, in 16 KiB
    // blocks, retrying after a signal and ending at a read of 0. On failure out keeps what was
    // read so far.
    char block[16384];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(m_fd, block, sizeof block, at);
        if (got == 0)
            return true;
        if (got > 0) {
            out.append(block, got);
            at += got;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

bool readPlainFile(const QString& path, QByteArray& out, QString& error, PlainFile::Links links)
{
    const PlainFile file = PlainFile::open(path, O_RDONLY, 0, links);
    if (!file.isOpen()) {
        error = file.message();
        return false;
    }
    if (!file.readAll(out)) {
        // readAll() leaves errno set on failure, which names the cause here.
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), systemText(errno));
        return false;
    }
    return true;
}

} // namespace Files
