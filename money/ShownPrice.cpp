/*
 * Turns stored euro amounts into amounts in the shown currency and back. shownFactor() reads the
 * rate as typed. shownPrice() multiplies the shortest decimals of amount and factor exactly in
 * Units and rounds once. inEuros() divides exactly by the rate's decimal, to the cent.
 */
#include "money/ShownPrice.h"

#include <cmath>

namespace Money {

double shownFactor(bool dinars, float rate)
{
    return dinars ? storedSingle(rate) : 1.0;
}

Amount shownPrice(double stored, double factor, int decimals)
{
    // Products below Negligible are zero; from Beyond up they go to the type's end, with the
    // product's sign.
    if (!std::isfinite(stored) || !std::isfinite(factor) ||
        std::abs(stored) * std::abs(factor) < Negligible)
        return {};
    if (std::abs(stored) * std::abs(factor) >= Beyond)
        return Amount::end((stored > 0) == (factor > 0));
    const Decimal a = shortest(stored);
    const Decimal b = shortest(factor);
    // Two decimals of at most 17 digits: their product fits the 128 bits.
    return Amount::ofDigits(Units(a.digits) * b.digits, a.scale + b.scale, decimals);
}

Amount shown(double stored, bool dinars, float rate)
{
    return shownPrice(stored, shownFactor(dinars, rate));
}

Amount inEuros(Amount amount, bool dinars, float rate)
{
    const double r = shownFactor(dinars, rate);
    if (!dinars || !(r > 0) || !std::isfinite(r) || amount.atEnd())
        return amount.cents();
    // amount.units × 10^-4 / (d.digits × 10^-d.scale), in cents:
    // amount.units × 10^d.scale / (d.digits × 100).
    const Decimal d = shortest(r);
    Units divisor = Units(d.digits) * 100;
    int scale = d.scale;
    // A negative scale is folded into the divisor, one factor of ten per step.
    for (; scale < 0; ++scale)
        divisor *= 10;
    Units cents = 0;
    // 10^38 is the highest power of ten that Units holds.
    if (scale > 38 || !productHalfAway(amount.units, power10(scale), divisor, cents))
        return Amount::end(amount.units > 0);
    return Amount::ofDigits(cents, 2, 2);
}

} // namespace Money
