#pragma once

#include "money/Amount.h"

namespace Money {

/// What a service owes and whether it counts as paid.
struct Owed
{
    double amount = 0; ///< settled: in whole cents, 0 when below 0.1
    bool paid = false;
    Amount remainder; ///< the amount owed before it was settled
};

/// What a service owes of amounts in the shown currency, worked out line by line as an
/// invoice prints it (totalsBlock() of the price, without other costs, at two decimals),
/// less what was paid; then settled in whole cents, anything below 0.1 (negative amounts
/// included) counting as nothing owed. Paid: nothing owed and a price above 0. When the
/// amount with tax and the amount paid both lie beyond the money type's ends on one
/// side, what is owed is not known: not paid.
Owed owed(Amount price, float discount, float gst, Amount paid);

/// The same of a service's stored euro price and paid amount, as the services list shows
/// them (shown(), in dinars at rate when dinars is set): the services list, the service
/// dialog's result and the text report.
Owed owedOfStored(double price, float discount, float gst, double paid, bool dinars, float rate);

} // namespace Money
