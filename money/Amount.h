#pragma once

#include "money/Decimal.h"
#include "money/Units.h"

#include <QString>

#include <compare>

/// The program's money: one exact type and the rules every list, dialog, report and
/// document works its amounts out by, so that they give one figure.
namespace Money {

/// A double this far from 0 lies beyond the type's ends, whatever it is multiplied by.
inline constexpr double Beyond = 1e30;
/// Values this small are 0 in the money type, whatever they are multiplied by.
inline constexpr double Negligible = 1e-9;

/// An amount of the money type: fixed point with four decimals, held as a whole number
/// of ten-thousandths, so that sums, differences and ties are exact. Its ends (± 10^30)
/// lie far beyond any amount the program writes, even a largest amount in euros shown in
/// dinars; a figure beyond them is kept there.
struct Amount
{
    Units units = 0; ///< ten-thousandths

    /// The nearest value to a double read as its shortest decimal (the decimal typed,
    /// at the double's full precision); a tie goes to the even unit.
    static Amount of(double value);
    /// The nearest value to an exact decimal, ties to the even unit.
    static Amount of(const Decimal& exact);
    /// digits × 10^-scale rounded once to decimals (0 to 4), half away from zero, as a
    /// document prints it.
    static Amount ofDigits(Units digits, int scale, int decimals);
    /// A figure beyond the type's ends, on the side of its sign.
    static Amount end(bool positive);

    double toDouble() const;
    /// The exact decimal (for a value beyond 9 × 10^14, the nearest double's).
    Decimal decimal() const;
    /// "#,##0.00", to the cent from the exact value.
    QString text() const;
    /// Rounded to whole cents, half away from zero, as the currency text shows it.
    Amount cents() const;
    /// Rounded to decimals (0 to 4), half away from zero, as a document prints it.
    Amount rounded(int decimals) const;
    /// At one of the type's ends: a figure beyond them, not known exactly.
    bool atEnd() const;

    /// Kept at the type's ends rather than wrapped.
    Amount operator-(Amount other) const;
    Amount operator+(Amount other) const;
    auto operator<=>(const Amount&) const = default;
};

} // namespace Money
