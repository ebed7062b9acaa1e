#pragma once

#include "money/Amount.h"

#include <optional>

namespace Money {

/// The euro amount to store for an amount typed in the shown currency: in euros the
/// typed decimal itself; in dinars the euro value at a double's full precision that
/// shows (shown(), at rate) as the typed amount again, to the cent. nullopt when a
/// double cannot keep it so: more digits than a double holds, or (in dinars, far up) no
/// euro double that shows it.
std::optional<double> stored(const Typed& typed, bool dinars, float rate);

/// The euro amount to store for an amount in the shown currency, in whole cents: in
/// dinars divided by rate, at a double's full precision that shows the amount again
/// (never narrowed to a Single). nullopt for a rate of 0.
std::optional<double> euroAmount(Amount amount, bool dinars, float rate);

/// A price shown in the shown currency in euros: in dinars divided by rate (read as its
/// shortest decimal, as typed), in euros the price itself; rounded to decimals (0 to 15)
/// as rounded() rounds a double, and kept as the database keeps a computed amount
/// (storedDouble()). The euro price the product dialog shows (to the cent) and the
/// candidates of storedPrice().
double euroPrice(double shown, bool dinars, float rate, int decimals);

/// The euro price to store for a price shown in the shown currency (to the cent): in
/// euros the shown price; in dinars own, the product's own euro price, where it shows as
/// the shown price (6.4105 shown at 61.5 as 394,25), else euroPrice() at the fewest
/// decimals that shows as the shown price again (the catalogue's 12345.67 at 117.5, not
/// the quotient 12345.6700425532), else euroAmount(). nullopt when the price is not a
/// finite number or, in dinars, the rate is not above 0.
std::optional<double> storedPrice(double shown, bool dinars, float rate,
                                  std::optional<double> own = std::nullopt);

} // namespace Money
