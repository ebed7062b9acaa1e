/*
 * Reports whether a database has the document-number table, either through an open connection or
 * by opening a file aside, and merges two sets of document counters so that a replacement never
 * hands out a number twice.
 */
#include "upkeep/ReplacementCounters.h"

#include "data/Database.h"
#include "upkeep/EngineHold.h"
#include "upkeep/UpkeepFiles.h"

#include <algorithm>

namespace Upkeep {

std::optional<bool> hasDocumentNumbers(Database& db)
{
    try {
        return db.hasTable(QStringLiteral("DocNumber"));
    } catch (const DbException&) {
        return std::nullopt;
    }
}

std::optional<bool> hasDocumentNumbers(const Context& context, const QString& path)
{
    if (!fileExists(path))
        return false;
    std::optional<bool> has;
    try {
        // has stays nullopt when useAside throws before the callback runs, so an unreadable file
        // reads as unknown rather than as lacking the table.
        useAside(context, path, [&](Database& db) { has = hasDocumentNumbers(db); });
    } catch (const DbException&) {
    }
    return has;
}

DocumentCounters countersAfterReplacement(const DocumentCounters& own,
                                          const DocumentCounters& other,
                                          std::optional<bool> ownTable,
                                          std::optional<bool> otherTable)
{
    // nullopt is not false, so a table of unknown presence keeps own's counters; only a sure
    // absence takes the other's whole, or {0, 0} when both lack it.
    if (ownTable == false)
        return otherTable == false ? DocumentCounters{0, 0} : other;
    DocumentCounters counters = own;
    if (counters.proForma)
        counters.proForma = std::max(*counters.proForma, other.proForma.value_or(0));
    if (counters.invoice)
        counters.invoice = std::max(*counters.invoice, other.invoice.value_or(0));
    return counters;
}

} // namespace Upkeep
