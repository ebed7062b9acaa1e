/*
 * Turns the invoice's amounts into printed text. outputFormat maps a rounding-list position to a
 * pattern, and decimals and format take the decimals from that pattern. row works out one row's
 * printed figures, and Sums collects the rows for their net. block builds the totals block from
 * that net and the rates through Money::totalsBlock, and can add the total in words. The format's
 * decimals drive every rounding, so the rows and the block round alike.
 */
#include "documents/core/InvoiceTotals.h"

#include "documents/core/NumberToWords.h"
#include "money/Decimal.h"
#include "money/RowNet.h"
#include "money/ShownPrice.h"
#include "money/TotalsBlock.h"
#include "shell/core/Formats.h"

#include <QLocale>

namespace InvoiceTotals {

QString outputFormat(int priceRoundUp, const QString& previous)
{
    switch (priceRoundUp) {
    case 0:
        return QStringLiteral("#,##0");
    case 1:
        return QStringLiteral("#,##0.0");
    case 2:
        return QStringLiteral("#,##0.00");
    default:
        return previous;
    }
}

namespace {

int decimalsOf(const QString& outputFormat)
{
    const qsizetype point = outputFormat.indexOf(u'.');
    // The decimals are the characters after the point. Example: "#,##0.00" has its point at index
    // 5 and size 8, which gives 2. A format with no point gives 0.
    return point < 0 ? 0 : int(outputFormat.size() - point - 1);
}

} // namespace

int decimals(const QString& outputFormat)
{
    // Example: "" gives 4, "#,##0.0" gives 1 and "#,##0" gives 0.
    return outputFormat.isEmpty() ? 4 : decimalsOf(outputFormat);
}

QString format(double value, const QString& outputFormat)
{
    QLocale l;
    if (outputFormat.isEmpty()) {
        // The general form: up to 15 significant digits, no group separators.
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        // The value == 0 test turns a negative zero into 0.0.
        return l.toString(value == 0 ? 0.0 : value, 'g', 15);
    }
    const int decimals = decimalsOf(outputFormat);
    double r = Money::toDouble(Money::rounded(Money::shortest(value), decimals));
    if (r == 0)
        r = 0; // no "-0"
    // Only a format with a comma groups thousands.
    if (!outputFormat.contains(u','))
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(r, 'f', decimals);
}

QString format(Money::Amount value, const QString& fmt)
{
    // Two decimals from the exact figure, at any size; fewer are small enough for a double.
    if (!fmt.isEmpty() && decimalsOf(fmt) == 2 && fmt.contains(u','))
        return Formats::money(value.rounded(2).decimal());
    return format(value.rounded(decimals(fmt)).toDouble(), fmt);
}

Row row(double q, double stored, double factor, float vatPercent, int decimals)
{
    const Money::Amount price = Money::shownPrice(stored, factor, decimals);
    const Money::Amount withVat = Money::totalsBlock(price, 0, vatPercent, 0, decimals).total;
    const Money::Amount net = Money::rowNet(q, price, decimals);
    Row r;
    r.price = price.toDouble();
    // The tax is the difference of two already rounded figures, so price plus vat gives
    // priceWithVat exactly.
    r.vat = (withVat - price).toDouble();
    r.priceWithVat = withVat.toDouble();
    // The row total taxes the row's rounded net, not quantity times priceWithVat, so it matches
    // what the totals block gives for this row alone.
    r.total = Money::totalsBlock(net, 0, vatPercent, 0, decimals).total.toDouble();
    return r;
}

void Sums::add(double q, double c)
{
    m_rows.append({q, Money::Amount::of(c)});
}

Money::Amount Sums::net(int decimals) const
{
    Money::Net net;
    for (const auto& [q, c] : m_rows)
        net.add(Money::rowNet(q, c, decimals));
    return net.total();
}

Block block(const Sums& sums, const Rates& rates, const QString& fmt, bool inWords, bool dinars)
{
    // The general format "" works at 4 decimals here, though it prints up to 15 significant
    // digits.
    const int places = decimals(fmt);
    const Money::TotalsBlock l =
        Money::totalsBlock(sums.net(places), rates.discount, rates.vat, rates.other, places);
    Block b;
    b.sumBezPDV = format(l.net, fmt);
    b.rabatText =
        QStringLiteral("Ukupan rabat (") + Formats::single(rates.discount) + QStringLiteral("%):");
    b.rabat = format(l.discount, fmt);
    b.rabatMedjutotal = format(l.afterDiscount, fmt);
    b.ostaloText = QStringLiteral("Ukupni ostali troskovi (") + Formats::single(rates.other) +
                   QStringLiteral("%):");
    b.ostalo = format(l.other, fmt);
    b.sumSaOstalo = format(l.withOther, fmt);
    b.sumPDV = format(l.vat, fmt);
    // The total carries a leading "=", which mid(1) drops before the words are made.
    b.total = u'=' + format(l.total, fmt);
    if (inWords)
        b.slovima = QStringLiteral("Slovima: ") + NumberToWords::words(b.total.mid(1), dinars);
    return b;
}

} // namespace InvoiceTotals
