#include "files/CopyMode.h"

#include "files/CheckedFile.h"
#include "files/PlainFile.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace Files {

unsigned modeOfCopies(const QString& databaseFile)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(databaseFile).constData(), &st) == 0)
        return (st.st_mode & 0666) | 0600;
    return 0600;
}

bool takeMode(const QString& path, unsigned mode, QString& error)
{
    const PlainFile file = PlainFile::open(path);
    if (!file.isOpen()) {
        error = file.error() == ELOOP ? linkRefused(path) : file.message();
        return false;
    }
    if (::fchmod(file.fd(), mode_t(mode)) == 0)
        return true;
    error = systemText(errno);
    return false;
}

} // namespace Files
