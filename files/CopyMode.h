#pragma once

#include <QString>

namespace Files {

// The one place of the permissions of the files that hold the database's data (its
// copies, its lock files, the text files and PDFs the program writes).

/// The permission bits of the file at databaseFile (without execute bits, with read and
/// write for the owner at least): what a file that holds the database's data may allow.
/// Owner read and write alone when the database cannot be found.
unsigned modeOfCopies(const QString& databaseFile);

/// Gives the file open at fd the permission bits mode. False with errno set when the
/// system refuses.
bool giveMode(int fd, unsigned mode);

/// Gives the regular file at path the permission bits mode, for a file another writer
/// made, such as a PDF export. Refuses a symbolic link and anything that is no regular
/// file. Returns false and sets error to the reason when it could not.
bool takeMode(const QString& path, unsigned mode, QString& error);

/// Gives the file at fd the group of the file at model, when model exists and this
/// user may set it (a group it belongs to): the shop's group on a shared folder keeps
/// its access to a replacement of a shared file. The permission bits are set after it,
/// since a change of group may clear the set-group-id bit.
void keepGroup(const QString& model, int fd);
/// Gives the plain file at path the permissions copies of model take (modeOfCopies())
/// and the group of model, when model exists.
void keepPermissions(const QString& model, const QString& path);

} // namespace Files
