#include "documents/core/InvoiceDocument.h"

#include "data/Recordset.h"
#include "documents/core/InvoiceTotals.h"
#include "money/Decimal.h"
#include "services/core/ServiceRules.h"
#include "shell/core/modMain.h"

namespace InvoiceQuery {

QList<InvoiceRow> rows(Database& db, qint64 serviceId, double factor, float vatPercent,
                       int decimals)
{
    // A missing name part reads as empty text, as the document shows it. The rows sort
    // as the parts list does, without regard to letter case.
    static const QString name = QStringLiteral(
        "coalesce(Grupa, '') || ', ' || coalesce(Proizvodjac, '') || ', ' || coalesce(Naziv, '')");
    const QString sql = QStringLiteral("SELECT %1 AS XXX, SN, JM, Stanje, Cena FROM InvoiceData "
                                       "WHERE ServiceID = ? ORDER BY (%1) COLLATE UNOCASE")
                            .arg(name);
    Recordset rs = db.openRecordset(sql, RecordsetType::Snapshot, {serviceId});
    QList<InvoiceRow> out;
    while (!rs.eof()) {
        InvoiceRow r;
        r.XXX = rs.field(QStringLiteral("XXX")).toString();
        r.SN = rs.field(QStringLiteral("SN")).toString();
        r.JM = rs.field(QStringLiteral("JM")).toString();
        // The quantity as typed: a row stored as a Single's binary value (0.699999988 for
        // 0.7) would print that value's product (0.7 x 12.45 as 8.71, not 8.72).
        r.Stanje = Money::storedQuantity(rs.field(QStringLiteral("Stanje")).toDouble());
        // The figures from the stored price at the rate, exactly, each rounded once, as
        // the parts list works out its rows.
        const InvoiceTotals::Row figures = InvoiceTotals::row(
            r.Stanje, rs.field(QStringLiteral("Cena")).toDouble(), factor, vatPercent, decimals);
        r.Cena1 = figures.price;
        r.PDV = figures.vat;
        r.PDVPrice = figures.priceWithVat;
        r.MedjuTotal = figures.total;
        out.append(r);
        rs.moveNext();
    }
    return out;
}

QString refusal(Database& db, qint64 serviceId, const QList<InvoiceRow>& rows, qint32 openType)
{
    if (!rows.isEmpty())
        return {};
    if (!serviceExists(db, serviceId))
        return LoadResStringEx(1083);
    return LoadResStringEx(1080,
                           {{QStringLiteral("|1"), LoadResStringEx(openType == 0 ? 1082 : 1081)}});
}

} // namespace InvoiceQuery
