#include "money/Decimal.h"

#include "money/Units.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace Money {

namespace {

/// The double nearest to digits × 10^-scale: one correctly rounded conversion.
double nearest(qint64 digits, int scale)
{
    char text[48];
    char* end = std::to_chars(text, text + 24, digits).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, -scale).ptr;
    double v = 0;
    std::from_chars(text, end, v);
    return v;
}

/// The decimal of "-d.ddde±x", a double written in scientific form.
Decimal fromScientific(const char* text, const char* end)
{
    Decimal d;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int count = 0;
    qint64 digits = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        digits = digits * 10 + (*p - '0');
        ++count;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    d.scale = count - 1 - exponent;
    // Trailing zeros say nothing.
    while (digits != 0 && digits % 10 == 0) {
        digits /= 10;
        --d.scale;
    }
    d.digits = negative ? -digits : digits;
    return d;
}

/// The same value without trailing zeros (0 as {0, 0}).
Decimal normal(Decimal d)
{
    if (d.digits == 0)
        return {};
    while (d.digits % 10 == 0) {
        d.digits /= 10;
        --d.scale;
    }
    return d;
}

} // namespace

bool operator==(const Decimal& a, const Decimal& b)
{
    const Decimal x = normal(a);
    const Decimal y = normal(b);
    return x.digits == y.digits && x.scale == y.scale;
}

Decimal decimal(double value)
{
    if (!std::isfinite(value) || value == 0)
        return {};
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    return fromScientific(text, written.ptr);
}

Decimal shortest(double value)
{
    if (!std::isfinite(value) || value == 0)
        return {};
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return fromScientific(text, written.ptr);
}

double toDouble(const Decimal& value)
{
    return value.digits == 0 ? 0.0 : nearest(value.digits, value.scale);
}

Decimal rounded(const Decimal& value, int decimals)
{
    if (value.scale <= decimals)
        return value;
    const int k = value.scale - decimals;
    if (k > 38) // |digits| < 10^19: below half of the last decimal
        return {};
    Units whole = divideHalfAway(value.digits, power10(k));
    int scale = decimals;
    while (whole != 0 && whole % 10 == 0) {
        whole /= 10;
        --scale;
    }
    return whole == 0 ? Decimal{} : Decimal{qint64(whole), scale};
}

double rounded(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 15)
        return value;
    const Decimal d = decimal(value);
    if (d.digits == 0)
        return value;
    // Digits kept: those worth at least one unit of the last decimal.
    int count = 1; // of the 15 digits
    while (Units(d.digits < 0 ? -d.digits : d.digits) >= power10(count))
        ++count;
    if (count - d.scale + decimals >= 15)
        return value; // nothing below the last decimal
    const Decimal r = rounded(d, decimals);
    if (r.digits == 0)
        return value < 0 ? -0.0 : 0.0;
    return toDouble(r);
}

std::optional<float> asSingle(double value)
{
    if (!(std::abs(value) <= double(std::numeric_limits<float>::max())))
        return std::nullopt;
    return float(value);
}

double storedSingle(float value)
{
    if (!std::isfinite(value))
        return double(value);
    // The shortest text that reads back as the same Single, then that decimal.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double v = 0;
    std::from_chars(text, written.ptr, v);
    return v;
}

double storedQuantity(double stored)
{
    // A Single's binary value, or its first 15 digits as a text of it kept them.
    const std::optional<float> f = asSingle(stored);
    if (!f)
        return stored;
    const Decimal a = decimal(stored);
    const Decimal b = decimal(double(*f));
    return a.digits == b.digits && a.scale == b.scale ? storedSingle(*f) : stored;
}

double storedDouble(double value)
{
    return QString::number(value, 'g', 15).toDouble();
}

double decimalSum(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return a + b;
    Decimal x = decimal(a);
    Decimal y = decimal(b);
    if (x.digits == 0)
        return toDouble(y);
    if (y.digits == 0)
        return toDouble(x);
    if (x.scale > y.scale)
        std::swap(x, y); // y has the finer last digit
    // Far below the other's fifteenth digit a figure only decides nothing: kept to 21
    // places below x's last digit, both fit a 128-bit whole number.
    constexpr int Room = 21;
    __extension__ typedef __int128 Wide;
    Wide fine = y.digits;
    if (y.scale - x.scale > Room) {
        const int drop = y.scale - x.scale - Room;
        if (drop > 18) {
            fine = 0;
        } else {
            const Wide unit = powers10[drop];
            const Wide rest = fine % unit;
            fine = fine / unit + (2 * rest >= unit ? 1 : 0) - (2 * rest <= -unit ? 1 : 0);
        }
        y.scale = x.scale + Room;
    }
    Wide coarse = x.digits;
    for (int i = x.scale; i < y.scale; ++i)
        coarse *= 10;
    Wide sum = coarse + fine;
    int scale = y.scale;
    if (sum == 0)
        return 0.0;
    const bool negative = sum < 0;
    if (negative)
        sum = -sum;
    // Kept to 15 significant digits, the last one rounded half away from zero.
    Wide limit = powers10[15];
    int cut = 0;
    Wide p = 1;
    while (sum / p >= limit) {
        p *= 10;
        ++cut;
    }
    if (cut > 0) {
        const Wide rest = sum % p;
        sum = sum / p + (2 * rest >= p ? 1 : 0);
        scale -= cut;
        if (sum >= limit) { // 999... rounded up to a new digit
            sum /= 10;
            --scale;
        }
    }
    const qint64 digits = qint64(sum);
    return toDouble(Decimal{negative ? -digits : digits, scale});
}

} // namespace Money
