#pragma once

// The copies the upkeep keeps beside what it replaces: the damaged database, the
// backup before a repair that lost rows.

#include "files/FileIdentity.h"
#include "files/PlainFile.h"
#include "upkeep/UpkeepFiles.h"

#include <QString>
#include <QStringList>

class Database;

namespace Upkeep {

/// Opens the backup at path for reading, once: never through a symbolic link, without
/// waiting on a FIFO or a device, and only a plain file. Whatever is checked and copied
/// afterwards is read through this descriptor.
bool openBackup(const QString& path, Files::PlainFile& file, FileError& error);

/// Keeps the damaged database db under a free name beside it: "Vamoris.mdb.damaged-"
/// and today's date, with a counter when that name is taken. open: the connection
/// this process holds on db, if any (a copy is then read through it). The name, or ""
/// with error.
QString keepDamaged(const QString& db, FileError& error, Database* open);

/// Gives the backup a second name beside it before a new backup takes its place,
/// "Vamoris.bkp.replaced-" and today's date, with a counter when that name is taken (a
/// copy where the file system has no such names): another program that beats the
/// rename with a file of its own would put that file in the backup's place. The name,
/// or "" with error; file: the file kept there (forgetKeptBackup() lets it go).
QString keepPreviousBackup(const Context& context, FileError& error, Files::FileIdentity& file);
/// Keeps the database a restore's beaten rename replaced, which only the safety copy
/// (the file safety, under the temporary name) still holds, under a dated name of its
/// own beside it: "Vamoris.mdb.replaced-" and today's date, with a counter when that
/// name is taken. The name, or "" with error (the safety copy then stays where it is).
QString keepReplaced(const Context& context, const Files::PlainFile& safety, FileError& error);

/// Keeps the backup as it stands under a dated name of its own beside it,
/// "Vamoris.bkp.before-repair-" and today's date, with a counter when that name is
/// taken: a repair lost rows the backup may still hold, and the next backup (at exit
/// or on command) would replace it. The copy is written whole under a name of its own
/// before it takes the dated one, with the database's permissions and group. No
/// start-up and no later backup removes it; it opens with the database's password as
/// the backup does. "" with error when it could not be kept.
/// file: the kept file, to tell it from anything put under its name later.
QString keepBackup(const Context& context, FileError& error, Files::FileIdentity& file);
/// For a routine that kept the damaged database db as kept and then failed, the
/// database staying where it was: a second name of it is removed (kept is then
/// emptied), a copy is said at the end of ErrText.
void forgetKept(const QString& db, QString& kept, QString& ErrText);
/// Removes the backup kept as kept (the file file) by a repair that then failed, or by
/// a backup once the rename is done: the name goes while it still holds that file.
void forgetKeptBackup(QString& kept, const Files::FileIdentity& file);
/// The backups kept before a repair that lie in the program folder.
QStringList keptBackups(const Context& context);

} // namespace Upkeep
