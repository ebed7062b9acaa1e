#include "money/AmountOwed.h"

#include "money/ShownPrice.h"
#include "money/TotalsBlock.h"

namespace Money {

namespace {

constexpr Units UnitsPerOne = 10000;

/// The total of a price as the invoice prints it, without other costs. A price beyond
/// the type's ends gives a total beyond them too (at an end), unless the discount takes
/// all of it.
Amount grossOf(Amount price, float discount, float gst)
{
    const Amount gross = totalsBlock(price, discount, gst, 0.0f).total;
    if (price.atEnd() && gross.units != 0)
        return Amount::end(gross.units > 0);
    return gross;
}

Owed settled(Amount remainder, bool priced, bool known)
{
    Owed o;
    o.remainder = remainder;
    const Amount c = remainder.cents();
    o.amount = c.units < UnitsPerOne / 10 ? 0.0 : c.toDouble();
    o.paid = known && o.amount <= 0 && priced;
    return o;
}

} // namespace

Owed owed(Amount price, float discount, float gst, Amount paid)
{
    const Amount gross = grossOf(price, discount, gst);
    const bool priced = price.units > 0;
    if (!gross.atEnd())
        return settled(gross - paid, priced, true); // a paid amount beyond decides alone
    // An amount owed beyond the ends stays beyond them, less what was paid; of two
    // figures beyond them on one side the difference is not known: what is owed may be
    // anything, and it is not taken as paid.
    if (paid.atEnd() && (paid.units > 0) == (gross.units > 0))
        return settled(Amount::end(true), priced, false);
    return settled(Amount::end(gross.units > 0), priced, true);
}

Owed owedOfStored(double price, float discount, float gst, double paid, bool dinars, float rate)
{
    return owed(shown(price, dinars, rate), discount, gst, shown(paid, dinars, rate));
}

} // namespace Money
