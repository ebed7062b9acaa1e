#include "files/LockQuery.h"

#include "files/PlainFile.h"

#include <cerrno>

#include <fcntl.h>

namespace Files {

bool othersHoldLock(int fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(fd, F_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

LockQuery othersLock(const QString& path)
{
    const PlainFile file = PlainFile::open(path);
    if (!file.isOpen())
        return {false, file.notPlain() || file.error() == ELOOP ? file.message() : QString()};
    return {othersHoldLock(file.fd()), {}};
}

} // namespace Files
