#pragma once

#include "files/Folder.h"

#include <QLatin1StringView>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Files {

/// Marks the file open at fd as being written, until fd is closed: another process
/// (on this computer or another workstation) then leaves it alone. The program's files
/// under temporary names carry it while they are written. False when the file system
/// cannot lock.
bool markWriting(int fd);
/// Takes the mark's place for a look without writing: true when no process holds the
/// writing mark on the file open at fd (the look's own hold ends with fd).
bool noOneWriting(int fd);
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

} // namespace Files
