#pragma once

#include "files/FileIdentity.h"
#include "files/Folder.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>

namespace Files {

/// What stands at a path, for messages: "a named pipe (FIFO)", "a folder", "a socket",
/// "a device", "a symbolic link", "a file".
QString kindText(mode_t mode);
/// The message that refuses what stands at path (of the type in mode), naming both.
QString notPlainFile(const QString& path, mode_t mode);

/// The one checked open of a file: no symbolic link followed (unless asked), never
/// waiting (a FIFO, a device), and only a regular file, by fstat of the very
/// descriptor opened; its identity is taken from that descriptor. Anything else is
/// refused at once, with a message that names the file and what it is.
class PlainFile
{
public:
    enum class Links
    {
        Refused,
        /// Followed as the system follows them (a file the person may keep elsewhere).
        Followed
    };

    PlainFile() = default;
    ~PlainFile();
    PlainFile(PlainFile&& other) noexcept;
    PlainFile& operator=(PlainFile&& other) noexcept;
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    /// Opens path with flags (O_RDONLY, O_RDWR; O_CREAT and O_EXCL as the caller needs).
    static PlainFile open(const QString& path, int flags = O_RDONLY, unsigned mode = 0600,
                          Links links = Links::Refused);
    /// The same for a path in the system's own encoding.
    static PlainFile openNative(const QByteArray& path, int flags, unsigned mode);
    /// Opens name in the folder held.
    static PlainFile openAt(const Folder& folder, const QString& name, int flags = O_RDONLY,
                            unsigned mode = 0600);
    /// Opens name, in the system's own encoding, in the folder held by dir (AT_FDCWD: name
    /// is a path); shown names it in messages.
    static PlainFile openAt(int dir, const QByteArray& name, const QString& shown, int flags,
                            unsigned mode);
    /// Not open, for the system's error err: what an open that fails gives, where a test
    /// puts in a failure no test can have otherwise.
    static PlainFile notOpened(const QString& path, int err);

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    /// Gives the descriptor up to the caller.
    int release();
    const QString& path() const { return m_path; }
    /// The file's status, from its descriptor when open.
    const struct stat& status() const { return m_st; }
    FileIdentity identity() const { return FileIdentity::of(m_st); }

    /// Nothing stands at the path.
    bool missing() const { return m_errno == ENOENT; }
    /// Something other than a regular file stands there (status() says what).
    bool notPlain() const { return m_notPlain; }
    /// The system's error number of a failed open (ELOOP for a link refused).
    int error() const { return m_errno; }
    /// Why it is not open, naming the file; "" while open.
    QString message() const;

    /// Reads the whole file from its start. False with errno set when a read fails.
    bool readAll(QByteArray& out) const;

private:
    PlainFile(const QString& path, int dir, const QByteArray& name, int flags, unsigned mode,
              Links links);
    void refuse(mode_t type);

    int m_fd = -1;
    QString m_path;
    struct stat m_st = {};
    int m_errno = 0;
    bool m_notPlain = false;
};

/// Reads the whole regular file at path through the checked open (no link followed unless
/// links says so). False with error set (naming the file) when it cannot.
bool readPlainFile(const QString& path, QByteArray& out, QString& error,
                   PlainFile::Links links = PlainFile::Links::Refused);

} // namespace Files
