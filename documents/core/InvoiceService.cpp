/*
 * Reads one service's discount and VAT percentages with a snapshot query. Each stored figure is
 * converted to a Single. The result records whether the row exists and whether both figures were
 * numbers.
 */
#include "documents/core/InvoiceService.h"

#include "data/Database.h"
#include "data/Recordset.h"
#include "money/Decimal.h"

#include <optional>

namespace InvoiceQuery {

ServiceRates serviceRates(Database& db, qint64 serviceId)
{
    ServiceRates r;
    Recordset rs = db.openRecordset(QStringLiteral("SELECT Discount, GST FROM Services WHERE ID=?"),
                                    RecordsetType::Snapshot, {serviceId});
    // With no row, found stays false and both percentages stay 0.
    if (rs.eof())
        return r;
    r.found = true;
    // A figure that is no number, or that no Single holds, is no percentage to print.
    const auto percent = [&r](const QVariant& stored) {
        if (stored.isNull())
            return 0.0f;
        bool ok = false;
        const double v = stored.toDouble(&ok);
        const std::optional<float> f = ok ? Money::asSingle(v) : std::nullopt;
        // numbers can only go from true to false, so one bad figure marks the whole result.
        // Example: Discount 10 and GST "x" give discount 10, vat 0 and numbers false.
        r.numbers = r.numbers && f.has_value();
        return f.value_or(0.0f);
    };
    r.discount = percent(rs.field(QStringLiteral("Discount")));
    r.vat = percent(rs.field(QStringLiteral("GST")));
    return r;
}

} // namespace InvoiceQuery
