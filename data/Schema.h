#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// The tables, indexes and saved queries of a database file, and its creation.
namespace Schema {

/// The statements that create an empty database's tables, indexes and the saved
/// query OpremaGrupe, in order.
QStringList statements();

/// The tables every screen of the program reads (DocNumber is not among them: a file
/// from before document numbering gets it at its first document).
QStringList requiredTables();

/// The starting list of kinds of work (ServiceTypes, in order: the first is the
/// generic one) and of units (JM).
QStringList startingServiceTypes();
QStringList startingUnits();

} // namespace Schema

/// Creates a new database file at path, keyed with password: the schema, the
/// DocNumber row (0, 0) and, when withStartingLists, the starting kinds of work and
/// units. Refuses an existing file (DbErrorKind::Io, the file is left alone). The
/// file is written under a name of its own beside path (".<name>.dorvanel-" and six
/// letters or digits, made through the checked open) and then given its name, so a
/// failure leaves no half-made file behind. mode: the permission bits the file has
/// from its first byte (a copy of a database is never more open than the database);
/// without it, a new file's usual ones (0644 less the umask). Throws DbException,
/// naming the file it failed on.
void createNewDatabase(const QString& path, const QString& password, bool withStartingLists = true,
                       std::optional<unsigned> mode = std::nullopt);
/// Writes what createNewDatabase writes into the empty file at path, which the caller
/// made, keyed with password. A file no longer there is never made again
/// (DbErrorKind::Missing). holdsTheFile, when given, runs once the engine has the file
/// open and locked, before anything is written: the caller checks there that the
/// engine holds the very file it made (see the upkeep's OwnCopy). False when it says
/// no: nothing was written, and the engine has let the file go. Throws DbException.
bool fillNewDatabase(const QString& path, const QString& password, bool withStartingLists,
                     const std::function<bool()>& holdsTheFile = {});
