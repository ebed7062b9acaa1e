// The engine's own opens of files (the database, its journal, its temporary files)
// never follow a symbolic link: in a folder others may write (a shared group folder),
// a link planted under one of those names would have the engine write into the file
// it points at. Nor do they wait, nor take anything but a regular file: a FIFO put
// under the journal's name would hold the program up for good, a folder there would
// be reported as a bare disk error.

#include "data/DbInternal.h"
#include "files/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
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

/// The last file the engine was refused because it is no regular file, and what it is.
struct RefusedFile
{
    QByteArray path;
    mode_t type = 0;
};

RefusedFile& refusedFile()
{
    static RefusedFile file;
    return file;
}

/// The folders of the files the engine opened: it opens a folder of its own only to
/// sync a new file's name in it.
QSet<QByteArray>& engineFolders()
{
    static QSet<QByteArray> folders;
    return folders;
}

QByteArray folderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? QByteArray(".") : QByteArray(path, qsizetype(slash - path));
}

OpenObserver& openObserver()
{
    static OpenObserver observer;
    return observer;
}

int openWithoutLinks(const char* path, int flags, int mode)
{
    Files::PlainFile file = Files::PlainFile::openNative(path, flags, unsigned(mode));
    int fd = -1;
    int err = file.error();
    if (file.isOpen()) {
        fd = file.release();
        // Back to blocking reads and writes, as the engine opened it.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        engineFolders().insert(folderOf(path));
    } else if (file.notPlain() && S_ISDIR(file.status().st_mode) &&
               (flags & O_ACCMODE) == O_RDONLY && engineFolders().contains(path)) {
        // The folder of a file the engine opened, to sync a new name in it.
        fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        err = errno;
    } else if (file.notPlain() && S_ISCHR(file.status().st_mode) &&
               std::strcmp(path, "/dev/urandom") == 0) {
        // The system's source of random bytes, which the engine reads for its own.
        fd = ::open(path, flags | O_NOFOLLOW | O_CLOEXEC, mode);
        err = errno;
    } else if (file.notPlain() && !S_ISLNK(file.status().st_mode)) {
        refusedFile() = {path, file.status().st_mode};
    } else if (err == ELOOP) {
        refusedLink() = path;
    }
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

QString takeRefusedFile()
{
    const RefusedFile file = std::exchange(refusedFile(), RefusedFile());
    return file.path.isEmpty() ? QString()
                               : Files::notPlainFile(QFile::decodeName(file.path), file.type);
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
