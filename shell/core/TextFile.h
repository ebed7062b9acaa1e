#pragma once

#include "files/CheckedFile.h"

#include <QByteArray>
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

/// The permission bits of the database file (see Files::modeOfCopies()): what a file
/// that holds the database's data may allow.
unsigned databaseMode();

/// Gives the file at path the database's permission bits (databaseMode()), for a file
/// another writer made, such as a PDF export. Refuses a symbolic link and anything that
/// is no regular file. Returns false and sets error to the reason when it could not.
bool takeDatabaseMode(const QString& path, QString& error);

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
    Files::CheckedFile m_file;
    Builder m_text;
};

} // namespace TextFile
