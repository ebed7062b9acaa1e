#pragma once

#include "data/Database.h"

#include <QDate>
#include <QList>
#include <QString>

/// What the print dialog hands to the invoice document: firm and customer data, the
/// document's type, number and date, its percentages, terms, footer and forms.
struct InvoiceDocument
{
    qint32 PriceRoundUp = 2; ///< decimals of the amounts: 0, 1 or 2
    float CalcRabat = 0;     ///< discount percent of the service
    QString FirmaMatBr, FirmaRegBr, FirmaSifraDel, FirmaPIB, FirmaPDV, FirmaRacunBr;
    QString KupacNaziv, KupacAdresa, KupacGrad, KupacPIB, KupacOstalo;
    QDate DokumentDatum;
    QString DokumentBroj; ///< the number text ("41/2026")
    float CalcPDV = 0;    ///< VAT percent of the service
    float CalcRest = 0;   ///< other costs percent
    QString OptNacinPlacanja, OptRokPlacanja, OptRokIsporuke, OptIsporuka, OptNapomena;
    QString OptPecatSpor, OptFooter;
    qint32 DokumentTip = 1;    ///< 0 pro-forma invoice, 1 invoice
    bool CeneDinarske = false; ///< the words name dinars, else euros
    QString OptNacinPlacanja2, OptRokPlacanja2, OptRokIsporuke2, OptIsporuka2, OptNapomena2;
    bool SlovimaTotal = false; ///< print the total in words
};

/// One row of an invoice: one product requisitioned into the service.
struct InvoiceRow
{
    QString XXX; ///< group, manufacturer and name joined by ", "
    QString SN, JM;
    double Stanje = 0;     ///< quantity
    double Cena1 = 0;      ///< unit price in the shown currency, without VAT, as printed
    double PDV = 0;        ///< VAT of one unit, as printed
    double PDVPrice = 0;   ///< unit price with VAT, as printed
    double MedjuTotal = 0; ///< row total with VAT, as printed
};

namespace InvoiceQuery {

/// The rows of a service's invoice, sorted by their names without regard to letter
/// case, with their figures as the document prints them (InvoiceTotals::row): prices
/// times factor (the exchange rate when prices are shown in dinars, else 1) and
/// vatPercent of tax, each worked out exactly from the stored price and rounded once to
/// the document's decimals. Throws DbException.
QList<InvoiceRow> rows(Database& db, qint64 serviceId, double factor, float vatPercent,
                       int decimals);

/// Why no document (openType 0 pro-forma invoice, else invoice) is made of the
/// service's rows, "" when one is. A document lists the parts requisitioned into the
/// service and nothing else: without any it would print zeros under a number used up,
/// so it is refused before the number is taken, and the message says how the work is
/// invoiced instead. A service that is gone (deleted at another workstation) is said
/// to be so. Throws DbException.
QString refusal(Database& db, qint64 serviceId, const QList<InvoiceRow>& rows, qint32 openType);

} // namespace InvoiceQuery
