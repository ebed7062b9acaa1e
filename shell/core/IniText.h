#pragma once

#include <QByteArray>
#include <QString>

/// The INI text of the settings file as QSettings reads it, edited line by line: a
/// value is put in by rewriting only its key's lines, so that what a person wrote by
/// hand (comments, quotes, continued lines, line ends) stays byte for byte.
namespace IniText {

/// The text with one value put in: each line of the key in its section is replaced
/// (with a value continued on further lines, and keeping a comment after it on the same
/// line); a new key goes after the last line of its section, a new section at the end
/// of the text. Every other byte stays as it is, line ends included. A byte-order mark
/// is the caller's to keep.
QByteArray withValue(QByteArray text, const QString& section, const QString& key,
                     const QString& value);

} // namespace IniText
