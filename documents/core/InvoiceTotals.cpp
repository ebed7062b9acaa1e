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

QString format(double value, const QString& outputFormat)
{
    if (outputFormat.isEmpty())
        return Formats::single(float(value));
    const qsizetype point = outputFormat.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(outputFormat.size() - point - 1);
    double r = Formats::round(value, decimals);
    if (r == 0)
        r = 0; // no "-0"
    QLocale l;
    if (!outputFormat.contains(u','))
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(r, 'f', decimals);
}

float readBack(const QString& shown)
{
    double v = 0;
    return Formats::parseNumber(shown, v) ? float(v) : 0.0f;
}

void Sums::add(double q, double c, const Rates& rates)
{
    const float r = rates.discount / 100.0f;
    const float p = rates.vat / 100.0f;
    const float o = rates.other / 100.0f;
    const float k = 1.0f - r;
    net = float(double(net) + q * c);
    discount = float(double(discount) + c * (q * double(r)));
    other = float(double(other) + double(o) * (q * (double(k) * c)));
    vat = float(double(vat) + c * (double(p) * q));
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
    b.sumPDV = format(sums.vat, fmt);
    b.total = u'=' + format(readBack(b.sumSaOstalo) + readBack(b.sumPDV), fmt);
    if (inWords)
        b.slovima = QStringLiteral("Slovima: ") + NumberToWords::words(b.total.mid(1), dinars);
    return b;
}

} // namespace InvoiceTotals
