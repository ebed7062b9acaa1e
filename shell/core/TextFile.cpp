#include "shell/core/TextFile.h"

#include "shell/core/modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

namespace {

int g_writesBeforeFault = -1;
int g_writeFault = 0;
int g_syncFault = 0;
int g_folderOpenFault = 0;
int g_folderSyncFault = 0;
std::function<void(const QString&)> g_beforeRename;

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

/// name in the folder held by dir is a symbolic link.
bool isLinkAt(int dir, const QByteArray& name)
{
    struct stat st
    {
    };
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

ssize_t checkedWrite(int fd, const char* data, size_t size)
{
    if (g_writesBeforeFault == 0) {
        g_writesBeforeFault = -1;
        errno = g_writeFault;
        return -1;
    }
    if (g_writesBeforeFault > 0)
        --g_writesBeforeFault;
    return ::write(fd, data, size);
}

int checkedSync(int fd)
{
    if (g_syncFault != 0) {
        errno = g_syncFault;
        g_syncFault = 0;
        return -1;
    }
    return ::fsync(fd);
}

// The writing mark: a lock on one byte far past the end of any file the program
// writes (and clear of the bytes the database engine locks in a database file),
// held through the file's own open description, so that it is seen by every other
// process, on this computer or on another workstation, and even by another
// descriptor of this process.
constexpr off_t kMarkOffset = 0x50000000;

bool lockMark(int fd, short type, int command)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkOffset;
    fl.l_len = 1;
    int rc = 0;
    do {
        rc = ::fcntl(fd, command, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

/// The descriptor is still the file named name in the folder held by dir.
bool sameFile(int fd, int dir, const QByteArray& name)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(dir, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

/// Syncs the folder held by dir to disk (see syncFolder()).
int syncFolderAt(int dir)
{
    if (const int fault = std::exchange(g_folderOpenFault, 0))
        return fault;
    // A descriptor that can be synced: the one held may be a bare reference (O_PATH).
    const int readable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return errno;
    int err = 0;
    if (const int fault = std::exchange(g_folderSyncFault, 0))
        err = fault;
    else if (::fsync(readable) != 0)
        err = errno;
    ::close(readable);
    // A file system that cannot sync a folder (EINVAL) keeps its names by itself.
    return err == EINVAL ? 0 : err;
}

/// Six letters or digits for a temporary name.
QByteArray randomLetters()
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(6, '\0');
    for (char& c : out)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return out;
}

bool hasBreak(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c == u'\n' || c == u'\r'; });
}

} // namespace

namespace Faults {
void failWriteAfter(int writes, int err)
{
    g_writesBeforeFault = writes;
    g_writeFault = err;
}
void failSync(int err)
{
    g_syncFault = err;
}
void failFolderOpen(int err)
{
    g_folderOpenFault = err;
}
void failFolderSync(int err)
{
    g_folderSyncFault = err;
}
void beforeRename(std::function<void(const QString&)> hook)
{
    g_beforeRename = std::move(hook);
}
} // namespace Faults

QString linkRefused(const QString& path)
{
    return QStringLiteral("%1 is a symbolic link; the program writes no file through a link. "
                          "Remove the link and try again.")
        .arg(QDir::toNativeSeparators(path));
}

unsigned databaseMode()
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(databasePath()).constData(), &st) == 0)
        return (st.st_mode & 0666) | 0600;
    return 0600;
}

bool markWriting(int fd)
{
    return lockMark(fd, F_WRLCK, F_OFD_SETLKW);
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

bool removeIfAbandoned(const QString& path)
{
    const QFileInfo info(path);
    const Folder folder = Folder::open(info.absolutePath());
    return folder.isOpen() && removeIfAbandoned(folder, info.fileName());
}

bool removeIfAbandoned(const Folder& folder, const QString& name)
{
    const QByteArray native = QFile::encodeName(name);
    const int dir = folder.fd();
    struct stat st
    {
    };
    // The program's writers make regular files only (with O_EXCL): a link, even under
    // one of its names, is someone else's, and so is anything that is no plain file, or
    // a file of another user's (who may keep such a name in a folder of this user's).
    if (dir < 0 || ::fstatat(dir, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const int fd =
        ::openat(dir, native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held
    {
    };
    // Held while the name goes: a writer that comes now waits, then finds its file gone.
    // A file whose mark cannot be told (a file system without locks) stays, and so does
    // one that another name took the place of meanwhile.
    const bool removed = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                         held.st_uid == ::geteuid() && lockMark(fd, F_RDLCK, F_OFD_SETLK) &&
                         sameFile(fd, dir, native) && ::unlinkat(dir, native.constData(), 0) == 0;
    ::close(fd);
    return removed;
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

bool takeDatabaseMode(const QString& path, QString& error)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        error = err == ELOOP ? linkRefused(path) : systemText(err);
        return false;
    }
    const bool done = ::fchmod(fd, mode_t(databaseMode())) == 0;
    const int err = errno;
    ::close(fd);
    if (!done)
        error = systemText(err);
    return done;
}

CheckedFile::CheckedFile(const QString& path, unsigned mode) : m_path(path)
{
    const QFileInfo info(path);
    m_folder = Folder::open(info.absolutePath());
    if (!m_folder.isOpen()) {
        fail(errno);
        return;
    }
    m_name = QFile::encodeName(info.fileName());
    create(mode);
}

CheckedFile::CheckedFile(const Folder& folder, const QString& name, unsigned mode)
    : m_path(folder.filePath(name))
{
    const int fd = folder.duplicate();
    if (fd < 0) {
        fail(errno);
        return;
    }
    m_folder = Folder(fd, folder.path());
    m_name = QFile::encodeName(name);
    create(mode);
}

void CheckedFile::create(unsigned mode)
{
    const int dir = m_folder.fd();
    if (isLinkAt(dir, m_name)) {
        m_error = linkRefused(m_path);
        return;
    }
    // A new name of its own beside the file: made with O_EXCL, so nothing planted under
    // that name (a link) is ever opened. It carries the writing mark until it is gone,
    // so the start-up's sweep takes it for a leftover only once this writer is.
    const QByteArray prefix =
        '.' + m_name + QByteArray(kTemporaryMark.data(), kTemporaryMark.size());
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = prefix + randomLetters();
        m_fd = ::openat(dir, m_temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
        if (m_fd < 0) {
            const int err = errno;
            m_temp.clear();
            if (err == EEXIST)
                continue;
            fail(err);
            return;
        }
        // A sweep that found the new file before the mark removed it: start again.
        if (markWriting(m_fd) && !sameFile(m_fd, dir, m_temp)) {
            ::close(m_fd);
            m_fd = -1;
            m_temp.clear();
        }
    }
    if (m_fd < 0) {
        fail(EEXIST);
        return;
    }
    if (::fchmod(m_fd, mode_t(mode)) != 0)
        fail(errno);
}

CheckedFile::~CheckedFile()
{
    discard();
}

void CheckedFile::discard()
{
    // The name goes while the mark is still held, so no one takes it for a leftover.
    if (!m_temp.isEmpty())
        ::unlinkat(m_folder.fd(), m_temp.constData(), 0);
    m_temp.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CheckedFile::fail(int err)
{
    if (m_error.isEmpty())
        m_error = systemText(err);
    return false;
}

QString CheckedFile::temporaryPath() const
{
    return m_temp.isEmpty() ? QString() : m_folder.filePath(temporaryName());
}

QString CheckedFile::temporaryName() const
{
    return QFile::decodeName(m_temp);
}

bool CheckedFile::setOwner(unsigned owner, unsigned group)
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        if (m_fd < 0)
            errno = EBADF;
        return false;
    }
    if (st.st_uid == uid_t(owner) && st.st_gid == gid_t(group))
        return true;
    return ::fchown(m_fd, uid_t(owner), gid_t(group)) == 0;
}

bool CheckedFile::write(QByteArrayView bytes)
{
    if (!m_error.isEmpty() || m_fd < 0)
        return false;
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t put = checkedWrite(m_fd, data, size_t(left));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += put;
        left -= put;
    }
    return true;
}

bool CheckedFile::commit(QString& error, const Replace& replace)
{
    if (m_fd < 0 && m_error.isEmpty())
        fail(EBADF);
    if (m_error.isEmpty() && checkedSync(m_fd) != 0)
        fail(errno);
    const int dir = m_folder.fd();
    // Checked again at the last moment: a rename replaces a link planted meanwhile and
    // never writes through it, but the person learns of it.
    if (m_error.isEmpty() && isLinkAt(dir, m_name))
        m_error = linkRefused(m_path);
    if (m_error.isEmpty() && g_beforeRename)
        g_beforeRename(temporaryPath());
    // Renamed while the file is still open, and so still marked as being written: a
    // start-up's sweep elsewhere never finds it under its temporary name unmarked.
    if (m_error.isEmpty()) {
        if (replace)
            m_error = replace(dir, m_temp, m_name);
        else if (::renameat(dir, m_temp.constData(), dir, m_name.constData()) != 0)
            fail(errno);
    }
    if (!m_error.isEmpty()) {
        discard();
        error = m_error;
        return false;
    }
    m_temp.clear();
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        error = m_error = systemText(errno);
        return false;
    }
    // The new name itself reaches the disk with the folder.
    if (const int err = syncFolderAt(dir)) {
        error = m_error = folderNotSynced(m_folder.path(), err);
        return false;
    }
    return true;
}

int syncFolder(const QString& folder)
{
    const Folder held = Folder::open(folder);
    if (!held.isOpen())
        return errno;
    return syncFolderAt(held.fd());
}

QString folderNotSynced(const QString& folder, int err)
{
    return LoadResStringEx(1030, {{QStringLiteral("%1"), QDir::toNativeSeparators(folder)},
                                  {QStringLiteral("%2"), systemText(err)}});
}

bool writeChecked(const QString& path, QByteArrayView bytes, unsigned mode, QString& error)
{
    CheckedFile file(path, mode);
    file.write(bytes);
    return file.commit(error);
}

QString crlf(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            out += QLatin1StringView("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray encode(const QStringList& lines)
{
    Builder b;
    for (const QString& line : lines) {
        b.append(QStringView(line));
        b.endLine();
    }
    return b.take();
}

bool write(const QString& path, const QStringList& lines, QString& error)
{
    return writeEncoded(path, encode(lines), error);
}

bool writeEncoded(const QString& path, const QByteArray& encoded, QString& error)
{
    return writeChecked(path, encoded, databaseMode(), error);
}

Builder::Builder() : m_encoder(QStringConverter::System) {}

void Builder::setSink(std::function<void(QByteArrayView)> sink, qsizetype blockBytes)
{
    m_sink = std::move(sink);
    m_block = blockBytes;
}

void Builder::flush()
{
    if (m_sink && m_size > 0)
        m_sink(QByteArrayView(m_bytes.constData(), m_size));
    if (m_sink)
        m_size = 0;
}

char* Builder::room(qsizetype bytes)
{
    if (m_sink && m_size + bytes > m_block)
        flush();
    if (m_bytes.size() - m_size < bytes) {
        // Grows by half again at least, so that building a big file copies it a few
        // times only.
        const qsizetype want = std::max(m_size + bytes, m_bytes.size() + m_bytes.size() / 2 + 4096);
        m_bytes.resize(want);
    }
    return m_bytes.data() + m_size;
}

void Builder::append(QStringView text)
{
    if (!hasBreak(text)) {
        appendLine(text);
        return;
    }
    const QString lines = crlf(text);
    qsizetype from = 0;
    for (qsizetype at; (at = lines.indexOf(QLatin1StringView("\r\n"), from)) >= 0; from = at + 2) {
        appendLine(QStringView(lines).mid(from, at - from));
        endLine();
    }
    appendLine(QStringView(lines).mid(from));
}

void Builder::appendLine(QStringView text)
{
    char* out = room(m_encoder.requiredSpace(text.size()));
    m_size = m_encoder.appendToBuffer(out, text) - m_bytes.constData();
    m_column += text.size();
}

void Builder::append(QLatin1StringView text)
{
    const char* s = text.data();
    const qsizetype n = text.size();
    if (std::all_of(s, s + n, [](char c) { return uchar(c) < 0x80; })) {
        std::memcpy(room(n), s, size_t(n));
        m_size += n;
        m_column += n;
    } else {
        append(QStringView(QString(text)));
    }
}

void Builder::appendUtf8(QByteArrayView text)
{
    const char* s = text.data();
    const qsizetype n = text.size();
    if (std::all_of(s, s + n, [](char c) { return uchar(c) < 0x80 && c != '\n' && c != '\r'; })) {
        std::memcpy(room(n), s, size_t(n));
        m_size += n;
        m_column += n;
    } else {
        append(QStringView(QString::fromUtf8(text)));
    }
}

void Builder::append(const Piece& piece)
{
    const qsizetype n = piece.bytes.size();
    std::memcpy(room(n), piece.bytes.constData(), size_t(n));
    m_size += n;
    m_column += piece.width;
}

void Builder::padTo(qsizetype width)
{
    if (m_column >= width)
        return;
    const qsizetype n = width - m_column;
    // A space is one byte in every encoding the system may use for text files.
    std::memset(room(n), ' ', size_t(n));
    m_size += n;
    m_column = width;
}

void Builder::endLine()
{
    std::memcpy(room(2), "\r\n", 2);
    m_size += 2;
    m_column = 0;
    ++m_lines;
}

Piece Builder::piece(QStringView text)
{
    if (hasBreak(text)) {
        const QString lines = crlf(text);
        return {m_encoder.encode(lines), lines.size()};
    }
    return {m_encoder.encode(text), text.size()};
}

QByteArray Builder::take()
{
    m_bytes.truncate(m_size);
    QByteArray out = std::move(m_bytes);
    m_bytes = QByteArray();
    m_size = m_column = m_lines = 0;
    return out;
}

StreamWriter::StreamWriter(const QString& path) : m_file(path, databaseMode())
{
    m_text.setSink([this](QByteArrayView bytes) { m_file.write(bytes); }, qsizetype(4) << 20);
}

StreamWriter::~StreamWriter() = default;

bool StreamWriter::commit(QString& error)
{
    m_text.flush();
    return m_file.commit(error);
}

} // namespace TextFile
