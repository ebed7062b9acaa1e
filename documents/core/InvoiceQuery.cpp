#include "documents/core/InvoiceDocument.h"

#include "data/Recordset.h"

namespace InvoiceQuery {

QList<InvoiceRow> rows(Database& db, qint64 serviceId, double factor, double vatPercent)
{
    // A missing name part reads as empty text, as the document shows it. The rows sort
    // as the parts list does, without regard to letter case.
    static const QString name = QStringLiteral(
        "coalesce(Grupa, '') || ', ' || coalesce(Proizvodjac, '') || ', ' || coalesce(Naziv, '')");
    const QString sql =
        QStringLiteral("SELECT %1 AS XXX, SN, JM, Stanje, Cena * ?1 AS Cena1, "
                       "Cena * Stanje * ?1 * (1 + ?2 / 100.0) AS MedjuTotal, "
                       "Cena * ?1 * (?2 / 100.0) AS PDV, Cena * ?1 * (1 + ?2 / 100.0) AS PDVPrice "
                       "FROM InvoiceData WHERE ServiceID = ?3 ORDER BY (%1) COLLATE UNOCASE")
            .arg(name);
    Recordset rs = db.openRecordset(sql, RecordsetType::Snapshot, {factor, vatPercent, serviceId});
    QList<InvoiceRow> out;
    while (!rs.eof()) {
        InvoiceRow r;
        r.XXX = rs.field(QStringLiteral("XXX")).toString();
        r.SN = rs.field(QStringLiteral("SN")).toString();
        r.JM = rs.field(QStringLiteral("JM")).toString();
        r.Stanje = rs.field(QStringLiteral("Stanje")).toDouble();
        r.Cena1 = rs.field(QStringLiteral("Cena1")).toDouble();
        r.PDV = rs.field(QStringLiteral("PDV")).toDouble();
        r.PDVPrice = rs.field(QStringLiteral("PDVPrice")).toDouble();
        r.MedjuTotal = rs.field(QStringLiteral("MedjuTotal")).toDouble();
        out.append(r);
        rs.moveNext();
    }
    return out;
}

} // namespace InvoiceQuery
