#pragma once

#include "money/Amount.h"

#include <optional>

namespace Money {

/// The euro amount to store for an amount typed in the shown currency: in euros the
/// typed decimal itself; in dinars the euro value at a double's full precision that
/// shows (shown(), at rate) as the typed amount again, to the cent. nullopt when a
/// double cannot keep it so: more digits than a double holds, or (in dinars, far up) no
/// euro double that shows it.
std::optional<double> stored(const Formats::Typed& typed, bool dinars, float rate);

/// The euro amount to store for an amount in the shown currency, in whole cents: in
/// dinars divided by rate, at a double's full precision that shows the amount again
/// (never narrowed to a Single). nullopt for a rate of 0.
std::optional<double> euroAmount(Amount amount, bool dinars, float rate);

} // namespace Money
