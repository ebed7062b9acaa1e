/*
 * Holds folders by path-only descriptors, so that later work in them reaches that very folder.
 * They are opened either as the system resolves the path or one name at a time with links refused,
 * and whole chains of private folders can be made. A Folder owns its descriptor: a move hands it
 * over and leaves the source at -1, and the destructor closes it.
 */
#include "files/Folder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

Folder::Folder(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Folder::Folder(Folder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        // The held descriptor is closed before another is moved in, so it does not leak; the
        // self-check keeps a folder from closing what it is about to take.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

Folder Folder::open(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? Folder() : Folder(fd, path);
}

Folder Folder::openWithoutLinks(const QString& path, const QString& refusal, QString& error)
{
    // Each step opens the next name relative to the previous descriptor and then closes that one,
    // so no name is ever resolved through anything but folders already held.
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
            // The failed name is looked at again without following links: only a link standing
            // there gives the refusal text, and any other cause reports the errno of the first
            // open.
            const bool link = ::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(st.st_mode);
            ::close(fd);
            error =
                link ? refusal.arg(QDir::toNativeSeparators(at),
                                   QStringLiteral("put there meanwhile"))
                     : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(at), systemText(err));
            return {};
        }
        ::close(fd);
        fd = next;
    }
    // With no parts, as for "" or "/", the root itself stays held, and an empty path is named "/".
    return Folder(fd, path.isEmpty() ? QStringLiteral("/") : path);
}

QString Folder::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

int Folder::duplicate() const
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    return ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
}

int makePrivateFolders(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    // Parents are made first by recursion: for /a/b/c with only /a standing, /a/b and then /a/b/c
    // are made. A slash at index 0 means the parent is the root, which is never recursed into.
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
    // fchmod sets exactly 0700 because the umask may have cleared bits of mkdir's mode; O_NOFOLLOW
    // refuses a link put in place after the mkdir.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fchmod(fd, 0700) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace Files
