#pragma once

#include "money/Amount.h"

#include <QString>

#include <optional>

/// A service's own amounts: the largest the service dialog takes, the price a service
/// takes from its parts list and the dialog's live "for payment" figure. What a service
/// owes is worked out by the money rules (money/AmountOwed.h).
namespace ServiceMoney {

/// The largest price or amount paid a service may have, either side of 0, in the
/// display currency: a typed amount past it is refused, to the last digit typed.
constexpr double LargestAmount = 1e14;

/// Whether a typed amount lies within LargestAmount either side of 0, on every digit
/// typed.
bool withinLargest(const Money::Typed& typed);

/// The euro price to store when the parts list gives total (display currency, in whole
/// cents): nullopt when the stored price already shows that total (Money::shown(), in
/// whole cents); otherwise Money::euroAmount() of the total.
std::optional<double> priceFromPartsTotal(double storedPrice, Money::Amount total, bool dinars,
                                          float rate);

/// The dialog's live "for payment" total from the four boxes' texts (typed in dinars at
/// rate, or euros): what the services list works out of the amounts OK stores for them
/// (DetailsValidation::money and amount, Money::stored()), before it settles it: the
/// total as the invoice prints it, less what was paid. A blank box counts as 0, the tax
/// box too, and so does a text that is no number or an amount OK refuses. Not settled:
/// negative and small amounts stay as they are.
Money::Amount liveTotal(const QString& price, const QString& discount, const QString& gst,
                        const QString& paid, bool dinars, float rate);

} // namespace ServiceMoney
