/*
 * Reads the service type names from table ServiceTypes into a list whose element 0 is empty, so
 * element k names type k. Every database call runs inside step, which swallows exceptions, so one
 * failure never stops the steps after it.
 */
#include "services/core/ServiceTypeList.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/Recordset.h"

namespace ServiceTypeList {

namespace {

/// Each step runs even when an earlier one failed.
template <typename F> void step(F&& work)
{
    try {
        work();
    } catch (const std::exception&) {
    }
}

} // namespace

QStringList load(Database& db)
{
    QStringList names{QString()};
    step([&] {
        Recordset types = db.openRecordset(QStringLiteral("ServiceTypes"), RecordsetType::Table);
        int n = 0; // a failed count counts as none
        step([&] {
            types.moveLast();
            types.moveFirst();
            n = types.recordCount();
        });
        // Both the count and eof bound the loop, so a count larger than the rows actually read
        // stops at the table's end.
        for (int k = 1; k <= n && !types.eof(); ++k) {
            QString name;
            step([&] { name = types.field(QStringLiteral("Service")).toString(); });
            // A name that could not be read is still appended, empty, so later names keep their
            // type numbers.
            names << name;
            step([&] { types.moveNext(); });
        }
        step([&] { types.close(); });
    });
    DbEngine::clearErrors();
    return names;
}

const QString* name(const QStringList& names, int k)
{
    // Element 0 is never returned: type numbers start at 1.
    return k >= 1 && k < names.size() ? &names.at(k) : nullptr;
}

} // namespace ServiceTypeList
