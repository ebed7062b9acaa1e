#pragma once

#include <QString>

/// The footer printed at the bottom of every page of an invoice.
namespace FooterText {

/// The firm's address and contact data, as plain text.
struct Firm
{
    QString address, town, zip, phone, fax, email, web;
};

/// The firm data of section "Settings" (frmSettAdresa ... frmSettWWW), unscrambled.
Firm readFirm();

/// No footer when footer is false; the free text as typed when fromFirm is false; else
/// up to three lines (CR LF between them) built from the firm's data.
QString text(bool footer, bool fromFirm, const QString& freeText, const Firm& firm);
/// The same with the firm data read from the settings (only when it is needed).
QString text(bool footer, bool fromFirm, const QString& freeText);

} // namespace FooterText
