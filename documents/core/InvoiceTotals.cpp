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

double shown(double value, const QString& outputFormat)
{
    return outputFormat.isEmpty() ? value : Formats::round(value, decimalsOf(outputFormat));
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

double readBack(const QString& shown)
{
    double v = 0;
    return Formats::parseNumber(shown, v) ? v : 0.0;
}

namespace {

/// A percentage as a factor: 18 is 0.18, and 35 is 0.35, not 0.349999994.
double factor(float percent)
{
    return Formats::storedSingle(percent) / 100.0;
}

} // namespace

Row row(double q, double unitPrice, const Rates& rates, const QString& fmt)
{
    const double v = factor(rates.vat);
    Row r;
    r.price = shown(unitPrice, fmt);
    r.vat = r.price * v;
    r.priceWithVat = r.price + shown(r.vat, fmt);
    const double amount = shown(q * r.price, fmt);
    r.total = amount + shown(amount * v, fmt);
    return r;
}

void Sums::add(double q, double c, const Rates& rates)
{
    const double r = factor(rates.discount);
    const double o = factor(rates.other);
    const double k = 1.0 - r;
    net += q * c;
    discount += c * (q * r);
    other += o * (q * (k * c));
}

Block block(const Sums& sums, const Rates& rates, const QString& fmt, bool inWords, bool dinars)
{
    Block b;
    b.sumBezPDV = format(sums.net, fmt);
    b.rabatText =
        QStringLiteral("Ukupan rabat (") + Formats::single(rates.discount) + QStringLiteral("%):");
    b.rabat = format(sums.discount, fmt);
    b.rabatMedjutotal = format(readBack(b.sumBezPDV) - readBack(b.rabat), fmt);
    b.ostaloText = QStringLiteral("Ukupni ostali troskovi (") + Formats::single(rates.other) +
                   QStringLiteral("%):");
    b.ostalo = format(sums.other, fmt);
    b.sumSaOstalo = format(readBack(b.rabatMedjutotal) + readBack(b.ostalo), fmt);
    // The tax of the amount invoiced: the discount taken off, the other costs added.
    b.sumPDV = format(readBack(b.sumSaOstalo) * factor(rates.vat), fmt);
    b.total = u'=' + format(readBack(b.sumSaOstalo) + readBack(b.sumPDV), fmt);
    if (inWords)
        b.slovima = QStringLiteral("Slovima: ") + NumberToWords::words(b.total.mid(1), dinars);
    return b;
}

} // namespace InvoiceTotals
