#pragma once

// The document numbers a replacement of the database carries on.

#include "data/Salvage.h"
#include "upkeep/DatabaseUpkeep.h"

#include <QString>

#include <optional>

class Database;

namespace Upkeep {

/// Whether db has the table of document numbers; nullopt when its list of tables
/// cannot be read.
std::optional<bool> hasDocumentNumbers(Database& db);
/// The same for a file that is not the database itself; false when there is none.
std::optional<bool> hasDocumentNumbers(const Context& context, const QString& path);

/// The document counters for a replacement of the database: a counter the replaced
/// file itself still shows (own), raised to what another copy (the backup) holds. A
/// counter the replaced file lost stays unset, whatever an older copy holds: numbers
/// handed out after that copy would be handed out again. A file without the table
/// (from before numbering) never numbered a document: it counts from 0 as on first use,
/// and so does the result when the other copy lacks the table too.
DocumentCounters countersAfterReplacement(const DocumentCounters& own,
                                          const DocumentCounters& other,
                                          std::optional<bool> ownTable = true,
                                          std::optional<bool> otherTable = true);

} // namespace Upkeep
