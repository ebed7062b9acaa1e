/*
 * Loads the program's numbered texts, once, from the string files compiled into the resources, and
 * answers look-ups by number. loaded() reads every *.txt under :/strings in name order and passes
 * each to parse, which unescapes the texts and records faults instead of stopping. text, contains,
 * all and problems all read that one cached result. fill substitutes placeholders in a text
 * already fetched.
 */
#include "resources/StringTable.h"

#include <QDir>
#include <QFile>

#include <string>

// The message names the missing number, and id() gives it back to a handler.
MissingStringError::MissingStringError(int id)
    : std::runtime_error("String " + std::to_string(id) + " is missing from the string table"),
      m_id(id)
{}

namespace StringTable {

namespace {

struct Loaded
{
    QHash<int, QString> table;
    QStringList problems;
};

const Loaded& loaded()
{
    // This is a function-local static: it is built on the first call, initialised once even across
    // threads by the language's rules, and then only read.
    static const Loaded l = [] {
        Loaded r;
        QHash<int, QString> origins;
        const QDir dir(QStringLiteral(":/strings"));
        // The files are sorted by name, so when two files give the same number, the file first in
        // name order keeps it and the later line is reported.
        const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile f(dir.filePath(name));
            // An unreadable file is recorded in problems and skipped; the other files still load.
            if (!f.open(QIODevice::ReadOnly)) {
                r.problems << QStringLiteral("%1: cannot be read").arg(name);
                continue;
            }
            parse(QString::fromUtf8(f.readAll()), name, r.table, origins, r.problems);
        }
        return r;
    }();
    return l;
}

} // namespace

QString plainText(const QVariant& value)
{
    return value.toString();
}

QString fill(QString text, std::initializer_list<std::pair<QString, QVariant>> pairs,
             ValueText valueText)
{
    for (const auto& [placeholder, value] : pairs) {
        if (!placeholder.isEmpty())
            text.replace(placeholder, valueText(value));
    }
    return text;
}

QString unescape(const QString& raw)
{
    // Fast path: a text without a backslash has no escapes and is returned unchanged.
    if (!raw.contains(QLatin1Char('\\')))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar n = raw.at(i + 1);
        switch (n.unicode()) {
        case u'r':
            out += QLatin1Char('\r');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'\\':
            out += QLatin1Char('\\');
            break;
        // An unknown escape keeps both characters, so "\x" stays "\x".
        default:
            out += c;
            out += n;
            break;
        }
        // The second character of the escape is skipped, so a raw backslash-backslash-n gives a
        // backslash followed by n, not a newline.
        ++i;
    }
    return out;
}

void parse(const QString& contents, const QString& fileName, QHash<int, QString>& table,
           QHash<int, QString>& origins, QStringList& problems)
{
    // The contents are split on LF, and the CR of a CRLF line is chopped next, so both line
    // endings load the same.
    const QStringList lines = contents.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A byte-order mark can stand only at the start of the file, so it is removed from the
        // first line only.
        if (n == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        // tab > 0 requires at least one character before the tab; a line with no tab, or one that
        // starts with a tab, leaves ok false.
        const int id = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (!ok) {
            problems << QStringLiteral("%1:%2: not \"<number><TAB><text>\": %3")
                            .arg(fileName)
                            .arg(n + 1)
                            .arg(line);
            continue;
        }
        const QString where = QStringLiteral("%1:%2").arg(fileName).arg(n + 1);
        // A repeated number keeps its first text, and the problem names both places, as in
        // "a.txt:3 and b.txt:10".
        const auto seen = origins.constFind(id);
        if (seen != origins.constEnd()) {
            problems << QStringLiteral("string %1 is given twice: %2 and %3")
                            .arg(id)
                            .arg(seen.value(), where);
            continue;
        }
        origins.insert(id, where);
        table.insert(id, unescape(line.mid(tab + 1)));
    }
}

QString text(int id)
{
    const auto& t = loaded().table;
    const auto it = t.constFind(id);
    // A missing number throws rather than returning an empty text.
    if (it == t.constEnd())
        throw MissingStringError(id);
    return it.value();
}

bool contains(int id)
{
    return loaded().table.contains(id);
}

const QHash<int, QString>& all()
{
    return loaded().table;
}

const QStringList& problems()
{
    return loaded().problems;
}

} // namespace StringTable
