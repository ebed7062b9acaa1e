/*
 * Builds the file identities the header describes from stat results, taken by path, by name in a
 * held folder without following a link, or by descriptor, and compares them at three strengths:
 * same inode, same contents (size and modification time too), and untouched (change time too).
 * stillNamed() and nameOf() use these to tell whether an open descriptor is still the file that a
 * name leads to, and userName() turns a user number into a name for messages.
 */
#include "files/FileIdentity.h"

#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace Files {

namespace {

bool sameTime(const timespec& a, const timespec& b)
{
    // Seconds and nanoseconds must both match, so two writes within the same second still count as
    // different.
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

FileIdentity FileIdentity::of(const struct stat& st)
{
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool FileIdentity::sameVersion(const FileIdentity& o) const
{
    return sameFile(o) && size == o.size && sameTime(modified, o.modified);
}

bool FileIdentity::operator==(const FileIdentity& o) const
{
    return sameVersion(o) && sameTime(changed, o.changed);
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity::of(st);
}

std::optional<FileIdentity> identityAt(int dir, const QByteArray& name)
{
    struct stat st = {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileIdentity::of(st);
}

std::optional<FileIdentity> identityOfDescriptor(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity::of(st);
}

bool stillNamed(int fd, int dir, const QByteArray& name)
{
    const std::optional<FileIdentity> held = identityOfDescriptor(fd);
    const std::optional<FileIdentity> named = identityAt(dir, name);
    // A failure of either lookup counts as the file no longer being named.
    return held && named && held->sameFile(*named);
}

bool stillNamed(int fd, const QString& path)
{
    return stillNamed(fd, AT_FDCWD, QFile::encodeName(path));
}

std::optional<QString> nameOf(int fd)
{
    QByteArray target(4096, Qt::Uninitialized);
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    // A result equal to the buffer size means readlink may have cut the name short, so such names
    // are refused along with failures.
    if (n <= 0 || n >= target.size())
        return std::nullopt;
    target.truncate(n);
    // The system's name of an open file that lost its last name ends in " (deleted)":
    // only a name that leads to the file itself counts.
    const QString path = QFile::decodeName(target);
    if (!path.startsWith(QLatin1Char('/')) || !stillNamed(fd, path))
        return std::nullopt;
    return path;
}

QString userName(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A lookup that fails or finds no entry (found left null) gives the fallback instead, for
    // example "user 1001".
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user %1").arg(uid);
}

bool sameVersion(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b)
{
    // One missing and one present identity differ; both missing count as the same version.
    if (!a || !b)
        return !a && !b;
    return a->sameVersion(*b);
}

} // namespace Files
