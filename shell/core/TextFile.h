#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <functional>

/// The one writer of the text files the program gives the person (report, parts price
/// list, failed-requisition list): the system's text encoding (UTF-8 on a Linux
/// desktop), CR LF after every line, no byte-order mark. The file is written under a
/// temporary name beside its place and renamed into place, so a failure never leaves a
/// half-written file; it never writes through a symbolic link, and it takes the
/// database's permission bits, since it holds the database's data. Opening it
/// afterwards (ShellOpen) is the caller's step.
namespace TextFile {

/// The permission bits of the database file (without execute bits, with read and
/// write for the owner at least): what a file that holds the database's data may
/// allow. Owner read and write alone when the database cannot be found.
unsigned databaseMode();

/// The message that refuses to write through the symbolic link at path, naming it.
QString linkRefused(const QString& path);

/// Gives the file at path the database's permission bits (databaseMode()), for a file
/// another writer made, such as a PDF export. Refuses a symbolic link. Returns false
/// and sets error to the reason when it could not.
bool takeDatabaseMode(const QString& path, QString& error);

/// A folder held by a descriptor: what is done in it through the descriptor (a file
/// made, renamed, removed) is done in this very folder, whatever is put in its place on
/// the way to it afterwards.
class Folder
{
public:
    Folder() = default;
    /// Takes over fd, a descriptor of the folder at path (which names it in messages).
    Folder(int fd, QString path);
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    /// Opens the folder at path, following links on the way as the system does; not
    /// open, with errno set, when it cannot.
    static Folder open(const QString& path);

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }
    /// name's path in the folder, for messages.
    QString filePath(const QString& name) const;
    /// A descriptor of the same folder that the caller owns; -1 with errno set when none.
    int duplicate() const;

private:
    int m_fd = -1;
    QString m_path;
};

/// Marks the file open at fd as being written, until fd is closed: another process
/// (on this computer or another workstation) then leaves it alone. The program's files
/// under temporary names carry it while they are written. False when the file system
/// cannot lock.
bool markWriting(int fd);
/// Removes the file at path when it is a leftover: a regular file of this user's on
/// which no process holds the writing mark. Anything else stays: another user's file, a
/// link (whatever it points at, and even under one of the program's names: the program
/// never makes one), a folder, a file being written. True when removed.
bool removeIfAbandoned(const QString& path);
/// The same for the file name in folder.
bool removeIfAbandoned(const Folder& folder, const QString& name);
/// What only the program puts in the name of a file it writes under a temporary name:
/// a CheckedFile writing NAME is ".NAME" + kTemporaryMark + six letters or digits.
inline constexpr QLatin1StringView kTemporaryMark(".dorvanel-");
/// The temporary names a CheckedFile gives while it writes one of fileNames (a regular
/// expression of the names, e.g. "Report\\.txt|TError\\.txt"): each carries
/// kTemporaryMark, so that a file of the same look written by anyone else never matches.
QRegularExpression temporaryNames(const QString& fileNames);
/// Removes each file of folder whose whole name matches names and that is a leftover
/// (removeIfAbandoned); returns the names removed.
QStringList removeAbandoned(const QString& folder, const QRegularExpression& names);
QStringList removeAbandoned(const Folder& folder, const QRegularExpression& names);

/// One file written and checked, the way every file of the program is replaced: made
/// under a new temporary name beside path (temporaryNames()) with the permission bits
/// mode, every write checked, synced to disk, renamed over path and only then closed, so
/// that it carries the writing mark until it has its own name; the folder is then
/// synced so that the new name lasts. The folder is opened once: every step after is
/// done in it through its descriptor. A symbolic link at path is refused, never written
/// through. Any failure before the rename leaves the file that stood at path as it was,
/// and the temporary file is removed; a folder that cannot be synced after it is
/// reported.
class CheckedFile
{
public:
    CheckedFile(const QString& path, unsigned mode);
    /// The file name in a folder the caller holds already.
    CheckedFile(const Folder& folder, const QString& name, unsigned mode);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    /// Writes all of bytes; false once anything failed (later writes do nothing).
    bool write(QByteArrayView bytes);
    /// Puts the file named from in the place of the file named to, both in the folder
    /// held by the descriptor folder; "" when done, else why not.
    using Replace =
        std::function<QString(int folder, const QByteArray& from, const QByteArray& to)>;
    /// Syncs, renames the file into place and closes it. Returns false and sets error
    /// to the system's own reason when any step, or an earlier write, failed. A caller
    /// that must look at the file it replaces at the last moment gives replace, which
    /// renames instead; what it leaves under the temporary name when it fails is removed,
    /// unless it called leaveTemporaryName().
    bool commit(QString& error, const Replace& replace = {});
    /// The reason of the first failure, "" while there is none.
    const QString& error() const { return m_error; }
    /// The temporary file, for messages and tests.
    QString temporaryPath() const;
    /// The temporary file's name in its folder.
    QString temporaryName() const;
    /// The folder the file is written in, held since the file was made.
    const Folder& folder() const { return m_folder; }
    /// Gives the file this owner and group (those of the file it replaces). False with
    /// errno set when the system refuses; commit() is then the caller's choice.
    bool setOwner(unsigned owner, unsigned group);
    /// The temporary name no longer holds this writer's file (a replace swapped another
    /// file there): nothing removes what stands under it.
    void leaveTemporaryName() { m_temp.clear(); }

private:
    void create(unsigned mode);
    bool fail(int err);
    /// Removes the temporary file, then closes it.
    void discard();

    QString m_path;
    Folder m_folder;
    QByteArray m_name;
    QByteArray m_temp; ///< the temporary name in m_folder
    int m_fd = -1;
    QString m_error;
};

/// Writes bytes to path through a CheckedFile with the permission bits mode.
bool writeChecked(const QString& path, QByteArrayView bytes, unsigned mode, QString& error);

/// Syncs the folder to disk, so that a name just given to a file there (a rename that
/// replaced a file) survives a power failure. 0, or the system's error number when the
/// folder could not be opened or synced.
int syncFolder(const QString& folder);
/// The message for a folder that syncFolder() could not sync (err its error number).
QString folderNotSynced(const QString& folder, int err);

/// Test hooks: make the writer fail as a full disk does, where no full disk can be had.
namespace Faults {
/// The write after `writes` successful ones fails with err; a negative count ends it.
void failWriteAfter(int writes, int err);
/// The final sync to disk fails with err; 0 ends it.
void failSync(int err);
/// The next syncFolder() fails with err when it opens the folder, or when it syncs it;
/// 0 ends it.
void failFolderOpen(int err);
void failFolderSync(int err);
/// Runs hook with the temporary file's path just before a CheckedFile renames it into
/// place: a test stops the writer there, or races it; an empty hook ends it.
void beforeRename(std::function<void(const QString&)> hook);
} // namespace Faults

/// Writes lines to path. Returns false and sets error to the system's own reason when
/// the file cannot be written.
bool write(const QString& path, const QStringList& lines, QString& error);

/// Writes content already built by a Builder (or returned by encode()) to path, the
/// same way as write() above. The file takes databaseMode().
bool writeEncoded(const QString& path, const QByteArray& encoded, QString& error);

/// The bytes that write() puts in the file (for tests and for callers that compare).
QByteArray encode(const QStringList& lines);

/// A stored text with each of its line breaks (CR LF, a lone LF or a lone CR) as CR
/// LF, the line end of these files; a person's multi-line text holds bare LFs.
QString crlf(QStringView text);

/// A text that is met again and again, encoded once: its bytes and its width in
/// UTF-16 units (the width a QString of it has).
struct Piece
{
    QByteArray bytes;
    qsizetype width = 0;
};

/// Builds a file's bytes line by line, straight in the file's encoding, for content too
/// big to hold as a list of lines first. Gives exactly the bytes encode() gives for the
/// same lines. Columns count UTF-16 units, as a QString's size does, so padding to a
/// column lines up as padding the line's QString would.
class Builder
{
public:
    Builder();

    /// A line break inside text ends the line there (see crlf()).
    void append(QStringView text);
    /// Literal text of the program's own (ASCII is copied as it stands).
    void append(QLatin1StringView text);
    void append(const Piece& piece);
    /// Text in UTF-8 (a database's own text): ASCII without line breaks is copied as it
    /// stands, anything else goes through append(QStringView).
    void appendUtf8(QByteArrayView text);
    /// Pads the current line with spaces until it is width units wide.
    void padTo(qsizetype width);
    /// Ends the current line (CR LF).
    void endLine();

    /// The width of the current line so far.
    qsizetype column() const { return m_column; }
    qsizetype lineCount() const { return m_lines; }
    /// Encodes text for append(const Piece&).
    Piece piece(QStringView text);
    /// The bytes built so far; the builder starts empty again.
    QByteArray take();

    /// Hands the bytes to sink in blocks of about blockBytes as they are built, instead
    /// of keeping them: a big file is written as it grows, through one small buffer.
    void setSink(std::function<void(QByteArrayView)> sink, qsizetype blockBytes);
    /// Hands what is left to the sink.
    void flush();

private:
    char* room(qsizetype bytes);
    void appendLine(QStringView text);

    std::function<void(QByteArrayView)> m_sink;
    qsizetype m_block = 0;
    QStringEncoder m_encoder;
    QByteArray m_bytes; ///< sized to its capacity; m_size bytes are used
    qsizetype m_size = 0;
    qsizetype m_column = 0;
    qsizetype m_lines = 0;
};

/// A file written as it is built, the way write() writes one: under a temporary name
/// beside path, renamed into place by commit(). A writer dropped without commit()
/// leaves whatever file was there as it was.
class StreamWriter
{
public:
    explicit StreamWriter(const QString& path);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    Builder& text() { return m_text; }
    /// Writes the rest and puts the file in place. Returns false and sets error to the
    /// system's own reason when the file cannot be written.
    bool commit(QString& error);

private:
    CheckedFile m_file;
    Builder m_text;
};

} // namespace TextFile
