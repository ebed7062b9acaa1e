#include "shell/core/IniText.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace {

/// A name as the INI format writes keys and sections: letters, digits, "_", "-" and
/// "." as they are, any other character as %XX or %UXXXX.
QByteArray iniKey(const QString& name)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c / 16];
            out += hex[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
    return out;
}

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

/// A text as the INI format writes a value, so that the reader gives it back as the
/// same one text: "@" doubled at the start, escapes for control characters, quotes
/// and backslashes, UTF-8 for the rest, and quotes around a text holding ";", "," or
/// "=" or starting or ending with a blank.
QByteArray iniValue(const QString& text)
{
    const QString s = text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    QByteArray out;
    bool quote = false;
    bool escapeHexDigit = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c == u';' || c == u',' || c == u'=')
            quote = true;
        if (escapeHexDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(int(c), 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F) {
                out += "\\x" + QByteArray::number(int(c), 16);
                escapeHexDigit = true;
            } else if (c < 0x80) {
                out += char(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
                       s.at(i + 1).isLowSurrogate()) {
                out += s.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(c)).toUtf8();
            }
        }
    }
    if (quote || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

// The INI text as QSettings reads it. The writer below finds lines the way QSettings
// does, and before a new text replaces the file QSettings itself reads it back: what a
// person wrote by hand can never come to mean something else by a write.

bool isIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

/// One logical line: the bytes [start, end), with the first "=" outside quotes at
/// equals (-1 when there is none).
struct IniLine
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1;
};

/// The next logical line from pos, as QSettings reads one: blanks and line ends before
/// it skipped; a backslash takes the next character with it (a line end too, so the
/// value goes on in the next line); quotes hold line ends, "=" and ";"; a ";" outside
/// quotes ends the line, and at its start makes the rest of the line a comment. False
/// at the end of the text.
bool nextIniLine(QByteArrayView data, qsizetype& pos, IniLine& line)
{
    const qsizetype n = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = pos;
    while (line.start < n && isIniSpace(data.at(line.start)))
        ++line.start;
    qsizetype i = line.start;
    while (i < n) {
        const char ch = data.at(i++);
        if (ch == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (isLineEnd(ch)) {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < n) {
                const char next = data.at(i++);
                if (i < n) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == line.start + 1) {
                while (i < n && !isLineEnd(data.at(i)))
                    ++i;
                while (i < n && isIniSpace(data.at(i)))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.end = i;
    return line.end > line.start;
}

/// A key or section name as written in the file, read back: UTF-8, "\" for "/", %XX
/// and %UXXXX for other characters.
QString iniName(QByteArrayView raw)
{
    const QString text = QString::fromUtf8(raw);
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == text.size() - 1) {
            out += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        qsizetype digits = 2;
        if (text.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code = first + digits <= text.size()
                                ? QStringView(text).sliced(first, digits).toUShort(&ok, 16)
                                : 0;
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

/// A logical line with what it is: a section header, a key's line or something else,
/// and the section it opens or belongs to (none before the first header and in
/// [General]).
struct IniEntry
{
    IniLine line;
    std::optional<QString> section;
    bool header = false;
    bool isKey = false;
    QString key;
};

QList<IniEntry> iniEntries(QByteArrayView data)
{
    QList<IniEntry> out;
    std::optional<QString> section;
    qsizetype pos = 0;
    IniLine line;
    while (nextIniLine(data, pos, line)) {
        IniEntry e;
        e.line = line;
        const QByteArrayView text = data.sliced(line.start, line.end - line.start);
        if (text.startsWith('[')) {
            qsizetype close = text.indexOf(']');
            if (close < 0)
                close = text.size();
            const QByteArrayView name = text.first(close).sliced(1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.reset();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1));
            else
                section = iniName(name);
            e.header = true;
        } else if (line.equals >= 0) {
            qsizetype keyEnd = line.equals;
            while (keyEnd > line.start && isIniSpace(data.at(keyEnd - 1)))
                --keyEnd;
            e.isKey = true;
            e.key = iniName(data.sliced(line.start, keyEnd - line.start));
        }
        e.section = section;
        out.append(e);
    }
    return out;
}

/// The line end the text uses (its first one); "\n" for a text without any.
QByteArray lineEndOf(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\n')
            return "\n";
        if (text.at(i) == '\r')
            return i + 1 < text.size() && text.at(i + 1) == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

/// The text ends with a line that holds nothing but blanks.
bool endsWithBlankLine(QByteArrayView text)
{
    qsizetype i = text.size();
    if (i > 0 && text.at(i - 1) == '\n')
        --i;
    if (i > 0 && text.at(i - 1) == '\r')
        --i;
    if (i == text.size())
        return false;
    while (i > 0 && (text.at(i - 1) == ' ' || text.at(i - 1) == '\t'))
        --i;
    return i == 0 || isLineEnd(text.at(i - 1));
}

/// The text with block put in at, after lead and as many more line ends as it takes
/// for block to start a line of its own: at the end of the text a backslash (a value
/// continued) would take one line end into the line before.
QByteArray insertedAsLine(QByteArray text, qsizetype at, QByteArray lead, const QByteArray& block,
                          const QByteArray& eol)
{
    QByteArray out;
    for (int tries = 0; tries < 3; ++tries, lead += eol) {
        out = text;
        out.insert(at, lead + block);
        const qsizetype start = at + lead.size();
        const QList<IniEntry> entries = iniEntries(out);
        if (std::any_of(entries.cbegin(), entries.cend(),
                        [start](const IniEntry& e) { return e.line.start == start; }))
            break;
    }
    return out;
}

} // namespace

namespace IniText {

QByteArray withValue(QByteArray text, const QString& section, const QString& key,
                     const QString& value)
{
    const QByteArray line = iniKey(key) + '=' + iniValue(value);
    const QList<IniEntry> entries = iniEntries(text);
    qsizetype lastOfSection = -1;
    bool found = false;
    // From the end, so that a replaced line moves none of those still to come.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const IniEntry& e = entries.at(i);
        if (e.section != section)
            continue;
        if (lastOfSection < 0)
            lastOfSection = i;
        if (!e.isKey || e.key != key)
            continue;
        qsizetype end = e.line.end;
        if (end < text.size() && text.at(end) == ';') {
            while (end > e.line.equals + 1 && (text.at(end - 1) == ' ' || text.at(end - 1) == '\t'))
                --end;
        }
        text.replace(e.line.start, end - e.line.start, line);
        found = true;
    }
    if (found)
        return text;
    const QByteArray eol = lineEndOf(text);
    if (lastOfSection >= 0) {
        qsizetype at = entries.at(lastOfSection).line.end;
        while (at < text.size() && !isLineEnd(text.at(at)))
            ++at;
        return insertedAsLine(std::move(text), at, eol, line, eol);
    }
    QByteArray header = iniKey(section);
    if (header.compare("general", Qt::CaseInsensitive) == 0)
        header.prepend('%');
    QByteArray lead;
    if (!text.isEmpty() && !isLineEnd(text.back()))
        lead += eol;
    if (!text.isEmpty() && !endsWithBlankLine(text + lead))
        lead += eol;
    const qsizetype end = text.size();
    return insertedAsLine(std::move(text), end, lead, '[' + header + ']' + eol + line + eol, eol);
}

} // namespace IniText
