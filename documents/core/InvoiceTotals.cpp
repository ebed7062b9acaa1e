#include "documents/core/InvoiceTotals.h"

#include "documents/core/NumberToWords.h"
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
    return point < 0 ? 0 : int(outputFormat.size() - point - 1);
}

} // namespace

int decimals(const QString& outputFormat)
{
    return outputFormat.isEmpty() ? 4 : decimalsOf(outputFormat);
}

QString format(double value, const QString& outputFormat)
{
    QLocale l;
    if (outputFormat.isEmpty()) {
        // The general form: up to 15 significant digits, no group separators.
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(value == 0 ? 0.0 : value, 'g', 15);
    }
    const int decimals = decimalsOf(outputFormat);
    double r = Formats::round(value, decimals);
    if (r == 0)
        r = 0; // no "-0"
    if (!outputFormat.contains(u','))
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(r, 'f', decimals);
}

QString format(ServiceMoney::Money value, const QString& fmt)
{
    // Two decimals from the exact figure, at any size; fewer are small enough for a double.
    if (!fmt.isEmpty() && decimalsOf(fmt) == 2 && fmt.contains(u','))
        return Formats::money(value.rounded(2).decimal());
    return format(value.rounded(decimals(fmt)).toDouble(), fmt);
}

Row row(double q, double unitPrice, const Rates& rates, const QString& fmt)
{
    using ServiceMoney::Money;
    const int places = decimals(fmt);
    const Money price = ServiceMoney::unitPrice(unitPrice, 1.0, places);
    const Money withVat = ServiceMoney::lines(price, 0, rates.vat, 0, places).total;
    const Money amount = ServiceMoney::rowAmount(q, price, places);
    Row r;
    r.price = price.toDouble();
    r.vat = (withVat - price).toDouble();
    r.priceWithVat = withVat.toDouble();
    r.total = ServiceMoney::lines(amount, 0, rates.vat, 0, places).total.toDouble();
    return r;
}

void Sums::add(double q, double c)
{
    m_rows.append({q, ServiceMoney::Money::of(c)});
}

ServiceMoney::Money Sums::net(int decimals) const
{
    ServiceMoney::Net net;
    for (const auto& [q, c] : m_rows)
        net.add(ServiceMoney::rowAmount(q, c, decimals));
    return net.total();
}

Block block(const Sums& sums, const Rates& rates, const QString& fmt, bool inWords, bool dinars)
{
    const int places = decimals(fmt);
    const ServiceMoney::Lines l =
        ServiceMoney::lines(sums.net(places), rates.discount, rates.vat, rates.other, places);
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
    b.total = u'=' + format(l.total, fmt);
    if (inWords)
        b.slovima = QStringLiteral("Slovima: ") + NumberToWords::words(b.total.mid(1), dinars);
    return b;
}

} // namespace InvoiceTotals
