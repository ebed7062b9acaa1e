#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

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

/// A value as the user's locale writes it: whole numbers as plain digits, decimal
/// numbers with the user's decimal separator and no group separators, Booleans
/// "True"/"False", dates in the locale's short form, texts as they are.
QString valueText(const QVariant& value);

/// Replaces, pair after pair, every occurrence of each placeholder (exact, case
/// sensitive) by its value. A pair never searches the text it has just inserted, but a
/// later pair does; an empty placeholder changes nothing.
QString fill(QString text, std::initializer_list<std::pair<QString, QVariant>> pairs);

/// Turns the escapes of a string file into the characters they stand for; an unknown
/// escape is kept as written.
QString unescape(const QString& raw);

/// Parses one string file's contents into table, recording faults in problems with
/// fileName as their origin; origins remembers where each number came from.
void parse(const QString& contents, const QString& fileName, QHash<int, QString>& table,
           QHash<int, QString>& origins, QStringList& problems);

} // namespace StringTable
