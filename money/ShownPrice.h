#pragma once

#include "money/Amount.h"

namespace Money {

/// The factor of the shown currency: 1 in euros; in dinars the rate as the person set
/// it (its Single's shortest decimal: 117.3, not 117.300003).
double shownFactor(bool dinars, float rate);

/// A stored euro amount as it is shown and printed: stored × factor, both read as
/// their shortest decimals, worked out exactly and rounded once to decimals (0 to 4),
/// half away from zero. A document's unit price at its decimals; the catalogue's, the
/// parts list's and the services list's at two (or at the type's four, rounded later).
Amount shownPrice(double stored, double factor, int decimals = 4);

/// A stored euro amount as the services list shows it: shownPrice() at the factor of
/// the shown currency.
Amount shown(double stored, bool dinars, float rate);

/// An amount in the shown currency (dinars when dinars is set) in euros: divided by
/// rate (read as its shortest decimal, as typed) and rounded once to the cent, half away
/// from zero; in euros the amount to the cent.
Amount inEuros(Amount amount, bool dinars, float rate);

} // namespace Money
