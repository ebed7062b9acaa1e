#pragma once

#include "documents/core/InvoiceDocument.h"
#include "printing/core/Report.h"

/// The invoice and the pro-forma invoice as a report of the document engine: the
/// firm's and the customer's data, the rows numbered from 1 on every page, the totals
/// block with the total in words, the terms and the footer.
namespace InvoiceReport {

/// The firm's logo picture 1 or 2: logo1.png or logo2.png of the program folder (PNG or
/// JPEG), else the program's own plain picture of the same box.
QImage logo(int which);
/// The sections and controls of the document, before a run fills them.
Report::Definition definition();
/// The rows as the report reads them.
Report::Rows rows(const QList<InvoiceRow>& rows);
/// The decimals a document of that rounding (PriceRoundUp) prints its amounts to: its
/// output format's, or the last valid one's when it has none.
int decimals(qint32 priceRoundUp);
/// Lays the document out over its rows. A handler's failure is shown (the document is
/// still laid out, as far as it goes).
Report::Layout layOut(const InvoiceDocument& document, const QList<InvoiceRow>& rows,
                      const Report::Progress& progress = {});

} // namespace InvoiceReport
