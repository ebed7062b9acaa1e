#include "money/Amount.h"

#include "money/MoneyText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Money {

namespace {

/// The type's ends, in units: 10^30 either side of 0. Products of two figures inside
/// them may pass the 128 bits; they are checked and kept at the ends.
constexpr Units End = power10(34);

Amount saturated(Units units)
{
    if (units > End)
        return {End};
    if (units < -End)
        return {-End};
    return {units};
}

/// The money units of digits × 10^-scale, rounded once, ties to even.
Amount unitsOf(Units digits, int scale)
{
    if (digits == 0)
        return {};
    if (scale <= 4) {
        const int shift = 4 - scale;
        Units u = 0;
        if (shift > 38 || __builtin_mul_overflow(digits, power10(shift), &u))
            return Amount::end(digits > 0);
        return saturated(u);
    }
    if (scale - 4 > 38) // below a ten-thousandth by far: |digits| < 10^38
        return {};
    return saturated(divideToEven(digits, power10(scale - 4)));
}

} // namespace

Amount Amount::of(double value)
{
    if (std::abs(value) >= Beyond)
        return end(value > 0);
    if (!(std::abs(value) >= Negligible))
        return {};
    const Decimal d = shortest(value);
    return unitsOf(d.digits, d.scale);
}

Amount Amount::of(const Decimal& exact)
{
    return unitsOf(exact.digits, exact.scale);
}

Amount Amount::ofDigits(Units digits, int scale, int decimals)
{
    decimals = std::clamp(decimals, 0, 4);
    if (scale <= decimals)
        return unitsOf(digits, scale);
    const int k = scale - decimals;
    if (k > 38) // |digits| < 2 × 10^38: below half of the last decimal
        return {};
    return unitsOf(divideHalfAway(digits, power10(k)), decimals);
}

Amount Amount::end(bool positive)
{
    return {positive ? End : -End};
}

Decimal Amount::decimal() const
{
    // Trailing zeros go first, so that an amount past a qint64 of units stays exact;
    // only one of more than 18 digits is rounded.
    constexpr Units most = std::numeric_limits<qint64>::max();
    Units u = units;
    int scale = 4;
    while (u < -most || u > most) {
        u = u % 10 == 0 ? u / 10 : divideToEven(u, 10);
        --scale;
    }
    return {qint64(u), scale};
}

double Amount::toDouble() const
{
    return Money::toDouble(decimal());
}

QString Amount::text() const
{
    return Money::text(cents().decimal());
}

Amount Amount::cents() const
{
    return rounded(2);
}

Amount Amount::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    return ofDigits(units, 4, decimals);
}

bool Amount::atEnd() const
{
    return units >= End || units <= -End;
}

Amount Amount::operator-(Amount other) const
{
    // Both inside the ends: the difference fits the 128 bits.
    return saturated(units - other.units);
}

Amount Amount::operator+(Amount other) const
{
    return saturated(units + other.units);
}

} // namespace Money
