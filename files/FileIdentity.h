#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace Files {

/// What tells one file, and one version of it, from another: a rewrite makes a new file
/// (a new inode), a change in place a new size or time stamp (the change time included,
/// which no one can set back). The one comparison of files in the program.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const struct stat& st);

    /// The same file, whatever was written to it since.
    bool sameFile(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
    /// The same file with the same contents, though a rename has set its change time since.
    bool sameVersion(const FileIdentity& o) const;
    /// The same file, untouched since.
    bool operator==(const FileIdentity& o) const;
};

/// The identity of the file at path, its links followed; nothing when there is none.
std::optional<FileIdentity> identityOf(const QString& path);
/// The identity of what stands under name itself in the folder held by dir (a link is
/// not followed).
std::optional<FileIdentity> identityAt(int dir, const QByteArray& name);
/// The identity of the file open at fd.
std::optional<FileIdentity> identityOfDescriptor(int fd);
/// The descriptor is still the file named name in the folder held by dir.
bool stillNamed(int fd, int dir, const QByteArray& name);
/// The descriptor is still the file named path (not through a link).
bool stillNamed(int fd, const QString& path);
/// Where the file open at fd stands now, as the system follows it through renames:
/// its path, when a name still leads to that very file; nothing otherwise.
std::optional<QString> nameOf(int fd);
/// The name of the user uid, or "user " and the number when the system knows none.
QString userName(uid_t uid);
/// Both optional identities are the same version of one file, or both are missing.
bool sameVersion(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b);

} // namespace Files
