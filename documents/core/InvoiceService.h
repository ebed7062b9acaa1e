#pragma once

#include <QtGlobal>

class Database;

namespace InvoiceQuery {

/// The service's percentages as stored at the moment of printing: a document is built
/// from them, never from what a list showed earlier (another workstation may have
/// changed the service since).
struct ServiceRates
{
    bool found = false;  ///< the service is in the file (not deleted at another workstation)
    bool numbers = true; ///< both are numbers (an empty one counts as 0)
    float discount = 0;  ///< Discount, as a Single
    float vat = 0;       ///< GST, as a Single
};

/// Reads the discount and the VAT of the service as stored now. Throws DbException.
ServiceRates serviceRates(Database& db, qint64 serviceId);

} // namespace InvoiceQuery
