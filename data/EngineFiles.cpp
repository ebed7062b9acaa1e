// The engine's own opens of files (the database, its journal, its temporary files)
// never follow a symbolic link: in a folder others may write (a shared group folder),
// a link planted under one of those names would have the engine write into the file
// it points at.

#include "data/DbInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace DbInternal {

namespace {

QByteArray& refusedLink()
{
    static QByteArray path;
    return path;
}

OpenObserver& openObserver()
{
    static OpenObserver observer;
    return observer;
}

int openWithoutLinks(const char* path, int flags, int mode)
{
    const int fd = ::open(path, flags | O_NOFOLLOW, mode);
    const int err = errno;
    if (fd < 0 && err == ELOOP)
        refusedLink() = path;
    if (fd >= 0 && openObserver())
        openObserver()(path, fd);
    errno = err;
    return fd;
}

bool isLink(const QByteArray& path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

void guardEngineFiles()
{
    static std::once_flag once;
    static int rc = SQLITE_OK;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs)
            vfs = sqlite3_vfs_find(nullptr);
        // Every unix file layer of the engine shares this one table of system calls.
        rc = vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall
                 ? vfs->xSetSystemCall(vfs, "open",
                                       reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutLinks))
                 : SQLITE_ERROR;
    });
    if (rc != SQLITE_OK)
        throwLayer(DbErrorKind::Other, rc,
                   QStringLiteral("The database engine's file layer cannot be set up to refuse "
                                  "symbolic links."));
}

QString linkRefusedText(const QString& path)
{
    return QStringLiteral("%1 is a symbolic link; the program opens no database file through a "
                          "link. Remove the link and try again.")
        .arg(QDir::toNativeSeparators(path));
}

QString takeRefusedLink()
{
    const QByteArray path = std::exchange(refusedLink(), QByteArray());
    return !path.isEmpty() && isLink(path) ? QFile::decodeName(path) : QString();
}

void setOpenObserver(OpenObserver observer)
{
    openObserver() = std::move(observer);
}

QString databaseFilePath(const QString& path)
{
    const QFileInfo fi(path);
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : QDir(folder).filePath(fi.fileName());
}

void refuseLink(const QString& path)
{
    if (isLink(QFile::encodeName(path)))
        throwLayer(DbErrorKind::Io, SQLITE_CANTOPEN, linkRefusedText(path));
}

} // namespace DbInternal
