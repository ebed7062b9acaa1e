#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <stdexcept>
#include <utility>

/// Thrown when a string number has no text in the string table.
class MissingStringError : public std::runtime_error
{
public:
    explicit MissingStringError(int id);
    int id() const { return m_id; }

private:
    int m_id;
};

/// The program's texts by number. Every file resources/strings/*.txt is compiled in
/// as ":/strings/<file>": UTF-8, one entry per line "<number><TAB><text>", with the
/// escapes \r \n \t \\ inside the text; lines starting with # and empty lines are
/// skipped. All files are read once, on first use.
namespace StringTable {

/// The text of string id; throws MissingStringError when there is none.
QString text(int id);
bool contains(int id);
/// Every number with its text.
const QHash<int, QString>& all();
/// Faults found while loading: a number given twice (in one file or two), a line
/// that is not "<number><TAB><text>". Empty when the table is sound.
const QStringList& problems();

/// How fill writes a value in place of its placeholder.
using ValueText = QString (*)(const QVariant& value);

/// A value as it stands: whole numbers as plain digits, texts as they are. The user's
/// forms of decimals and dates are the shell's (PlaceholderText).
QString plainText(const QVariant& value);

/// Replaces, pair after pair, every occurrence of each placeholder (exact, case
/// sensitive) by its value as valueText writes it. A pair never searches the text it
/// has just inserted, but a later pair does; an empty placeholder changes nothing.
QString fill(QString text, std::initializer_list<std::pair<QString, QVariant>> pairs,
             ValueText valueText);

/// Turns the escapes of a string file into the characters they stand for; an unknown
/// escape is kept as written.
QString unescape(const QString& raw);

/// Parses one string file's contents into table, recording faults in problems with
/// fileName as their origin; origins remembers where each number came from.
void parse(const QString& contents, const QString& fileName, QHash<int, QString>& table,
           QHash<int, QString>& origins, QStringList& problems);

} // namespace StringTable
