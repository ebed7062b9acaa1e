#pragma once

// The sweep of what ended routines and writers left behind.

#include "upkeep/DatabaseUpkeep.h"

#include <QString>

namespace Upkeep {

/// The process id in the name of a new database's working file that an ended process
/// left in the program folder (".Vamoris.$$1.<pid>.new" and its "-journal"); 0 for
/// any other name.
qint64 workingFileOwner(const QString& name);

/// Removes what a repair, backup or restore killed midway left in the program folder:
/// the temporary file and its journal, and the working files of processes that have
/// ended. Only with the upkeep lock held, so no running routine's files are touched.
void removeDebris(const Context& context);

/// The lock files of the backup and of the old copy beside the database, left by a
/// restore killed while it checked them; a process that has the file open holds them.
/// Only with the upkeep lock held.
void removeStaleLocks(const Context& context);

/// Removes what an upkeep routine killed midway left under a temporary name: the
/// restore's copy beside the database. Only names that carry the program's own mark
/// go, and only plain files, never a link: a look-alike of anyone else's stays. A file
/// some process (here or on another workstation) is still writing carries its writing
/// mark and stays.
void removeAbandonedCopies(const Context& context);

} // namespace Upkeep
