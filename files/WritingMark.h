#pragma once

#include "files/Folder.h"
#include "files/PlainFile.h"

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

/// How a new file of the program's is named.
enum class NewName
{
    /// The stem and six letters or digits of its own: a name that anything holds already
    /// (a file, a link, a folder) gives the next letters.
    Own,
    /// The stem itself: what stands there is removed first (a folder stays, and refuses
    /// it), so that the new file has its own permissions, never an old file's.
    Given
};
/// The one making of a new file the program writes: a regular file in the folder held
/// by dir (AT_FDCWD: stem is a path), open for reading and writing, for its owner alone,
/// made with O_EXCL so that nothing planted under its name (a link) is ever opened, and
/// marked as being written until it is closed. A start's sweep that took it before the
/// mark held makes it start again. name tells the name it got; not open (error(),
/// message()) when none could be made.
PlainFile createMarked(int dir, const QByteArray& stem, NewName naming, QByteArray& name);
/// The temporary names a CheckedFile gives while it writes one of fileNames (a regular
/// expression of the names, e.g. "Report\\.txt|TError\\.txt"): each carries
/// kTemporaryMark, so that a file of the same look written by anyone else never matches.
QRegularExpression temporaryNames(const QString& fileNames);
/// Removes each file of folder whose whole name matches names and that is a leftover
/// (removeIfAbandoned); returns the names removed.
QStringList removeAbandoned(const QString& folder, const QRegularExpression& names);
QStringList removeAbandoned(const Folder& folder, const QRegularExpression& names);

} // namespace Files
