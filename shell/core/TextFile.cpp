/*
 * Encodes the program's text files into bytes in the system encoding with CR LF line ends, either
 * whole (encode, write) or block by block into a file (StreamWriter). All text goes through
 * Builder: line breaks are normalised by crlf, and each line is encoded straight into one growing
 * buffer. When a sink is set, that buffer is handed on and reused whenever the next write would
 * pass the block size. StreamWriter::commit must come after the last append, since it flushes the
 * final partial block before committing the file.
 */
#include "shell/core/TextFile.h"

#include "files/CopyMode.h"
#include "shell/core/modMain.h"

#include <algorithm>
#include <utility>

namespace TextFile {

namespace {

// Chooses between the plain path and the splitting path of append(QStringView), and whether
// piece() needs crlf.
bool hasBreak(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c == u'\n' || c == u'\r'; });
}

} // namespace

// Looked up anew from databasePath() on each call, so a changed setting applies at once.
unsigned databaseMode()
{
    return Files::modeOfCopies(databasePath());
}

bool takeDatabaseMode(const QString& path, QString& error)
{
    return Files::takeMode(path, databaseMode(), error);
}

// For example, "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n": a CR followed by an LF is one break, so
// the LF is skipped rather than making a second line end.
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
    return Files::writeChecked(path, encoded, databaseMode(), error);
}

Builder::Builder() : m_encoder(QStringConverter::System) {}

void Builder::setSink(std::function<void(QByteArrayView)> sink, qsizetype blockBytes)
{
    m_sink = std::move(sink);
    m_block = blockBytes;
}

// With no sink this does nothing and the bytes wait for take(); with a sink the used count drops
// to zero so the same buffer is refilled.
void Builder::flush()
{
    if (m_sink && m_size > 0)
        m_sink(QByteArrayView(m_bytes.constData(), m_size));
    if (m_sink)
        m_size = 0;
}

// Returns a write pointer with at least bytes free past m_size; the caller must add what it wrote
// to m_size.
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
    // For example, "x\ny" writes "x", ends that line, and leaves "y" as the open line for padTo().
    for (qsizetype at; (at = lines.indexOf(QLatin1StringView("\r\n"), from)) >= 0; from = at + 2) {
        appendLine(QStringView(lines).mid(from, at - from));
        endLine();
    }
    appendLine(QStringView(lines).mid(from));
}

void Builder::appendLine(QStringView text)
{
    char* out = room(m_encoder.requiredSpace(text.size()));
    // The encoder may write fewer bytes than requiredSpace reserved, so the used count comes from
    // the end pointer it returns.
    m_size = m_encoder.appendToBuffer(out, text) - m_bytes.constData();
    m_column += text.size();
}

void Builder::append(QLatin1StringView text)
{
    const char* s = text.data();
    const qsizetype n = text.size();
    // Only all-ASCII text is copied byte for byte; other Latin-1 text goes through the system
    // encoder.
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
        // The width is taken after crlf, so each line break counts as two units.
        return {m_encoder.encode(lines), lines.size()};
    }
    return {m_encoder.encode(text), text.size()};
}

QByteArray Builder::take()
{
    // The buffer is sized past its use, so the unused tail is cut before it is handed out.
    m_bytes.truncate(m_size);
    QByteArray out = std::move(m_bytes);
    m_bytes = QByteArray();
    m_size = m_column = m_lines = 0;
    return out;
}

StreamWriter::StreamWriter(const QString& path) : m_file(path, databaseMode())
{
    // Blocks are 4 MiB (4 << 20). m_file is declared before m_text, so the file exists before the
    // sink can write to it.
    m_text.setSink([this](QByteArrayView bytes) { m_file.write(bytes); }, qsizetype(4) << 20);
}

StreamWriter::~StreamWriter() = default;

bool StreamWriter::commit(QString& error)
{
    m_text.flush();
    return m_file.commit(error);
}

} // namespace TextFile
