#include "files/WritingMark.h"

#include "files/FileIdentity.h"
#include "files/LockQuery.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

namespace {

// The writing mark: a lock on one byte far past the end of any file the program
// writes (and clear of the bytes the database engine locks in a database file),
// held through the file's own open description, so that it is seen by every other
// process, on this computer or on another workstation, and even by another
// descriptor of this process.
constexpr LockRange kMark{0x50000000, 1};

/// Six letters or digits for a name of the program's own.
QByteArray randomLetters()
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(6, '\0');
    for (char& c : out)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return out;
}

} // namespace

bool markWriting(int fd)
{
    return takeOpenLock(fd, F_WRLCK, kMark, LockWait::Wait);
}

bool noOneWriting(int fd)
{
    return takeOpenLock(fd, F_RDLCK, kMark, LockWait::DontWait);
}

PlainFile createMarked(int dir, const QByteArray& stem, NewName naming, QByteArray& name)
{
    PlainFile file;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = naming == NewName::Own ? stem + randomLetters() : stem;
        if (naming == NewName::Given)
            ::unlinkat(dir, name.constData(), 0);
        file =
            PlainFile::openAt(dir, name, QFile::decodeName(name), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (!file.isOpen()) {
            // Under a name of its own, anything that stands there is another's: the next
            // name. A given name taken again since its removal is removed again.
            if (file.error() == EEXIST || (naming == NewName::Own && file.notPlain()))
                continue;
            return file;
        }
        // A sweep that found the new file before the mark removed it: the descriptor no
        // longer holds that name's file, so start again.
        if (!markWriting(file.fd()) || stillNamed(file.fd(), dir, name))
            return file;
    }
    name.clear();
    return PlainFile::notOpened(QFile::decodeName(stem), EEXIST);
}

bool removeIfAbandoned(const QString& path)
{
    const QFileInfo info(path);
    const Folder folder = Folder::open(info.absolutePath());
    return folder.isOpen() && removeIfAbandoned(folder, info.fileName());
}

bool removeIfAbandoned(const Folder& folder, const QString& name)
{
    // The program's writers make regular files only (with O_EXCL): a link, even under
    // one of its names, is someone else's, and so is anything that is no plain file, or
    // a file of another user's (who may keep such a name in a folder of this user's).
    if (!folder.isOpen())
        return false;
    const PlainFile file = PlainFile::openAt(folder, name);
    if (!file.isOpen() || file.status().st_uid != ::geteuid())
        return false;
    // Held while the name goes: a writer that comes now waits, then finds its file gone.
    // A file whose mark cannot be told (a file system without locks) stays, and so does
    // one that another name took the place of meanwhile.
    const QByteArray native = QFile::encodeName(name);
    return noOneWriting(file.fd()) && stillNamed(file.fd(), folder.fd(), native) &&
           ::unlinkat(folder.fd(), native.constData(), 0) == 0;
}

QRegularExpression temporaryNames(const QString& fileNames)
{
    return QRegularExpression(QStringLiteral("^\\.(?:%1)%2[A-Za-z0-9]{6}$")
                                  .arg(fileNames, QRegularExpression::escape(kTemporaryMark)));
}

QStringList removeAbandoned(const QString& folder, const QRegularExpression& names)
{
    if (folder.isEmpty())
        return {};
    return removeAbandoned(Folder::open(folder), names);
}

QStringList removeAbandoned(const Folder& folder, const QRegularExpression& names)
{
    QStringList removed;
    if (!folder.isOpen())
        return removed;
    // The names are read from the folder held, not from whatever its path leads to now.
    const int listed = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return removed;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return removed;
    }
    QStringList candidates;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (names.match(name).hasMatch())
            candidates << name;
    }
    ::closedir(dir);
    for (const QString& name : std::as_const(candidates)) {
        if (removeIfAbandoned(folder, name))
            removed << name;
    }
    return removed;
}

} // namespace Files
