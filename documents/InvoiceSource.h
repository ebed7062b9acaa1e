#pragma once

#include <QString>

/// What the print dialog takes from the main window when it opens: the customer
/// fields of the customer tab and the service selected in the services list.
struct InvoiceSource
{
    bool customerIsFirm = false; ///< Check1 (FirmAddress) is 1
    QString surname;             ///< Text1(0)
    QString givenName;           ///< Text1(1)
    QString pidNo;               ///< Text1(4)
    QString firmName;            ///< Text1(6)
    QString street;              ///< Text1(7)
    QString city;                ///< Text1(8)
    QString zip;                 ///< Text1(10)
    /// The selected row's key without its "K"; -1 none. Its figures are read as stored
    /// when a document is printed.
    qint64 serviceId = -1;
};
