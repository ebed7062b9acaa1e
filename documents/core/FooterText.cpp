/*
 * Builds the invoice footer text: nothing, the typed free text, or an address line and up to two
 * contact lines from the firm's settings. pair joins two items with a dotted separator or keeps
 * the one that is present, and a contact line left empty is dropped. The three-argument text reads
 * the settings only when the firm branch is taken.
 */
#include "documents/core/FooterText.h"

#include "shell/core/modMain.h"

namespace {

/// Two items of one line: both with the separator between them, or the one given.
QString pair(const QString& a, const QString& b)
{
    static const QString separator = QStringLiteral("  \u00B7\u00B7\u00B7  ");
    if (!a.isEmpty())
        return b.isEmpty() ? a : a + separator + b;
    return b;
}

} // namespace

namespace FooterText {

Firm readFirm()
{
    return {
        ReadFirmData(QStringLiteral("frmSettAdresa")), ReadFirmData(QStringLiteral("frmSettGrad")),
        ReadFirmData(QStringLiteral("frmSettZip")),    ReadFirmData(QStringLiteral("frmSettTel")),
        ReadFirmData(QStringLiteral("frmSettFax")),    ReadFirmData(QStringLiteral("frmSettEmail")),
        ReadFirmData(QStringLiteral("frmSettWWW"))};
}

QString text(bool footer, bool fromFirm, const QString& freeText, const Firm& firm)
{
    if (!footer)
        return {};
    if (!fromFirm)
        return freeText;
    // The address line is added whatever the firm fields hold, so a firm footer always has at
    // least this line.
    QString out = firm.address + QStringLiteral(", ") + firm.zip + u' ' + firm.town +
                  QStringLiteral(", Srbija i Crna Gora");
    // For example, phone "011 123" with no fax gives "011 123", and no email and no web gives no
    // third line.
    for (const QString& line : {pair(firm.phone, firm.fax), pair(firm.email, firm.web)})
        if (!line.isEmpty())
            out += QStringLiteral("\r\n") + line;
    return out;
}

QString text(bool footer, bool fromFirm, const QString& freeText)
{
    // These branches never read the firm data, so an empty Firm stands in and the settings are not
    // read.
    if (!footer || !fromFirm)
        return text(footer, fromFirm, freeText, Firm{});
    return text(footer, fromFirm, freeText, readFirm());
}

} // namespace FooterText
