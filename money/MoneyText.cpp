/*
 * Writes money amounts as "#,##0.00" in the user's locale. build() takes the locale's point, group
 * separator and minus sign apart and checks sample amounts to decide whether write() matches
 * QLocale. written() then uses write() or falls back to QLocale. text() splits an exact Decimal
 * into whole digits and cents and hands them to the per-thread form from moneyForm().
 */
#include "money/MoneyText.h"

namespace Money {

QString MoneyForm::write(bool negative, const QString& whole, int cents) const
{
    QString out;
    out.reserve(whole.size() + whole.size() / 3 + 4);
    if (negative)
        out += minus;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit whose count of digits left is a multiple of three:
        // "1234567" gets one before the 2 and the 5.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += group;
        out += whole.at(i);
    }
    out += point;
    // cents is expected to be 0 to 99, written as exactly two digits.
    out += QLatin1Char(char('0' + cents / 10));
    out += QLatin1Char(char('0' + cents % 10));
    return out;
}

QString MoneyForm::write(qint64 cents) const
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return write(cents < 0, QString::number(magnitude / 100), int(magnitude % 100));
}

QString MoneyForm::written(bool negative, const QString& whole, int cents) const
{
    if (direct)
        return write(negative, whole, cents);
    bool fits = false;
    const qlonglong w = whole.toLongLong(&fits);
    // Only a whole part too long for a qlonglong goes through a double.
    const QString wholeText = fits ? locale.toString(w) : locale.toString(whole.toDouble(), 'f', 0);
    return (negative ? locale.negativeSign() : QString()) + wholeText + point +
           locale.toString(cents / 10) + locale.toString(cents % 10);
}

void MoneyForm::build()
{
    point = locale.decimalPoint();
    group = locale.groupSeparator();
    minus = locale.negativeSign();
    // write() emits ASCII digits, so a locale with other digits is never direct.
    direct = locale.zeroDigit() == QLatin1String("0");
    const double samples[] = {
        0,          0.5,    1.05,  999.99,   1000,       1234.5,          12345.67, 123456.7,
        1234567.89, 100000, 10000, 99999.99, 1234567890, 123456789012.34, -0.5,     -1234567.89};
    for (double v : samples)
        if (direct && write(qRound64(v * 100.0)) != locale.toString(v, 'f', 2))
            direct = false;
    ready = true;
}

const MoneyForm& moneyForm()
{
    return perLocale<MoneyForm>();
}

QString text(const Decimal& exact)
{
    // The whole part and the cents, rounded half away from zero on the digits themselves.
    const qint64 magnitude = exact.digits < 0 ? -exact.digits : exact.digits;
    QString whole;
    int cents = 0;
    if (exact.scale <= 2) {
        // digits × 10^(2 - scale) cents: the digits and the zeros, written out.
        const QString all = QString::number(magnitude) + QString(2 - exact.scale, QLatin1Char('0'));
        // {5, 2} gives "5": whole "0" and cents 5, that is 0.05.
        whole = all.size() > 2 ? all.left(all.size() - 2) : QStringLiteral("0");
        cents = all.right(2).toInt();
    } else {
        qint64 c = 0;
        // Past 10^18 the unit does not fit. An 18-digit magnitude at such a scale is under a tenth
        // of a cent, so c stays 0.
        if (exact.scale - 2 <= 18) {
            const qint64 unit = powers10[exact.scale - 2];
            const qint64 rest = magnitude % unit;
            // rest >= unit - rest is the half test without doubling rest: {12345, 3} gives unit 10
            // and rest 5, so c is 1235 and the text reads 12.35.
            c = magnitude / unit + (rest >= unit - rest ? 1 : 0);
        }
        whole = QString::number(c / 100);
        cents = int(c % 100);
    }
    // An amount that rounds to 0.00, such as -0.004, is written with no minus sign.
    const bool negative = exact.digits < 0 && (cents != 0 || whole != QLatin1String("0"));
    return moneyForm().written(negative, whole, cents);
}

} // namespace Money
