/*
 * Sets the permission bits and group of the files that hold the database's data, taking both from
 * a model file. modeOfCopies() derives the bits, giveMode() applies them through a descriptor, and
 * keepPermissions() runs keepGroup() and then giveMode() on a file opened by path.
 */
#include "files/CopyMode.h"

#include "files/CheckedFile.h"
#include "files/PlainFile.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace Files {

unsigned modeOfCopies(const QString& databaseFile)
{
    struct stat st = {};
    // Execute and special bits are dropped and owner read and write are added: 0755 gives 0644,
    // 0640 stays 0640, 0400 gives 0600.
    if (::stat(QFile::encodeName(databaseFile).constData(), &st) == 0)
        return (st.st_mode & 0666) | 0600;
    return 0600;
}

bool giveMode(int fd, unsigned mode)
{
    return ::fchmod(fd, mode_t(mode)) == 0;
}

bool takeMode(const QString& path, unsigned mode, QString& error)
{
    const PlainFile file = PlainFile::open(path);
    if (!file.isOpen()) {
        // An ELOOP from the open means a symbolic link stood at path, so it gets the link-refusal
        // message instead of the plain system text.
        error = file.error() == ELOOP ? linkRefused(path) : file.message();
        return false;
    }
    if (giveMode(file.fd(), mode))
        return true;
    error = systemText(errno);
    return false;
}

void keepGroup(const QString& model, int fd)
{
    struct stat st = {};
    struct stat own = {};
    // The group changes only when it differs and the chown succeeds; the mode reapplied is the one
    // read before the chown, which puts back any bit the change of group cleared.
    if (::stat(QFile::encodeName(model).constData(), &st) == 0 && ::fstat(fd, &own) == 0 &&
        own.st_gid != st.st_gid && ::fchown(fd, uid_t(-1), st.st_gid) == 0)
        giveMode(fd, own.st_mode & 07777);
}

void keepPermissions(const QString& model, const QString& path)
{
    if (!QFile::exists(model))
        return;
    const PlainFile file = PlainFile::open(path);
    if (file.isOpen()) {
        keepGroup(model, file.fd());
        giveMode(file.fd(), modeOfCopies(model));
    }
}

} // namespace Files
