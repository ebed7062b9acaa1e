#pragma once

#include <QString>

namespace Files {

/// The permission bits of the file at databaseFile (without execute bits, with read and
/// write for the owner at least): what a file that holds the database's data may allow.
/// Owner read and write alone when the database cannot be found.
unsigned modeOfCopies(const QString& databaseFile);

/// Gives the regular file at path the permission bits mode, for a file another writer
/// made, such as a PDF export. Refuses a symbolic link and anything that is no regular
/// file. Returns false and sets error to the reason when it could not.
bool takeMode(const QString& path, unsigned mode, QString& error);

} // namespace Files
