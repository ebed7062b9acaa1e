#pragma once

// What the upkeep says of the backup when it offers it instead of a damaged database.

#include "upkeep/DatabaseUpkeep.h"

#include <QString>

namespace Upkeep {

/// The backup as a restore question shows it (the file, and when it was made: its last
/// change) in string id: 1090, the line that says so and that everything changed since
/// is lost; 1096, that line and the question whether to use it.
QString backupText(const Context& context, const Exchanges& exchanges, int id);
/// What the restore says when there is no backup.
QString noBackupText(const Context& context);
/// Restores the backup; a restore that put the backup in place and then could not
/// make its folder keep it counts as done, once the person has read what is on disk.
bool restoreSaying(const Context& context, Exchanges& exchanges, QString& restoreText);
/// What a repair did, whatever ErrText says.
struct RepairOutcome
{
    /// The repaired copy stands in the database's place.
    bool replaced = false;
    /// Rows could not be carried over (ErrText names them).
    bool rowsLost = false;
};
/// Repairs the database, telling what it did in outcome.
bool repairReplacing(const Context& context, QString& ErrText, RepairOutcome& outcome);

} // namespace Upkeep
