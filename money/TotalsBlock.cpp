#include "money/TotalsBlock.h"

#include <algorithm>
#include <cmath>

namespace Money {

namespace {

/// percent % of base, rounded once to decimals; the percentage read as typed (its
/// Single's shortest decimal). A percentage far beyond any typed takes the figure to the
/// type's end.
Amount percentOf(Amount base, float percent, int decimals)
{
    const double p = storedSingle(percent);
    if (base.units == 0 || !(std::abs(p) >= Negligible))
        return {};
    if (!std::isfinite(p) || std::abs(p) >= 1e15)
        return Amount::end((base.units > 0) == (p > 0));
    const Decimal d = shortest(p);
    Units digits = d.digits;
    int scale = d.scale;
    for (; scale < 0; ++scale)
        digits *= 10;
    // base × digits × 10^-(scale + 2), in units: rounded to decimals, the division is by
    // 10^(scale + 6 - decimals).
    Units r = 0;
    if (!productHalfAway(base.units, digits, power10(scale + 6 - decimals), r))
        return Amount::end((base.units > 0) == (digits > 0));
    return Amount::ofDigits(r, decimals, decimals);
}

} // namespace

TotalsBlock totalsBlock(Amount net, float discount, float vat, float other, int decimals)
{
    decimals = std::clamp(decimals, 0, 4);
    TotalsBlock l;
    l.net = net.rounded(decimals);
    l.discount = percentOf(l.net, discount, decimals);
    l.afterDiscount = l.net - l.discount;
    l.other = percentOf(l.afterDiscount, other, decimals);
    l.withOther = l.afterDiscount + l.other;
    l.vat = percentOf(l.withOther, vat, decimals);
    l.total = l.withOther + l.vat;
    return l;
}

} // namespace Money
