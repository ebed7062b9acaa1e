#pragma once

#include "money/Amount.h"

namespace Money {

/// The lines of a document's totals block, each as printed.
struct TotalsBlock
{
    Amount net;           ///< "Ukupno bez PDV-a"
    Amount discount;      ///< "Ukupan rabat": the discount percentage of the net, rounded
    Amount afterDiscount; ///< "Ukupno sa rabatom": the net less the discount
    Amount other;         ///< "Ukupni ostali troskovi": their percentage of the line above
    Amount withOther;     ///< "Ukupno sa ostalim troskovima"
    Amount vat;           ///< "Ukupan PDV": the tax percentage of the line above, rounded
    Amount total;         ///< the line above plus the tax
};
/// The totals block of net (rounded to decimals first), each line worked out from the
/// printed line above it and rounded once to decimals, half away from zero; each
/// percentage read as typed (its Single's shortest decimal). decimals is 0, 1 or 2 (4
/// leaves the money type's).
TotalsBlock totalsBlock(Amount net, float discount, float vat, float other, int decimals = 2);

} // namespace Money
