#pragma once

// The copies the upkeep keeps beside what it replaces: the damaged database, the
// backup before a repair that lost rows.

#include "files/PlainFile.h"
#include "upkeep/UpkeepFiles.h"

#include <QString>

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

/// Keeps the backup as it stands under a dated name of its own beside it,
/// "Vamoris.bkp.before-repair-" and today's date, with a counter when that name is
/// taken: a repair lost rows the backup may still hold, and the next backup (at exit
/// or on command) would replace it. No start-up and no later backup removes it; it
/// opens with the database's password as the backup does. "" with error when it
/// could not be kept.
QString keepBackup(const Context& context, FileError& error);

} // namespace Upkeep
