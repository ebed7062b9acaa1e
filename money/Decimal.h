#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

/// The exact decimals the money type reads doubles as, and their rounding: below the
/// money type, so that it and the program's formats start from the same digits.
namespace Money {

/// 10^0 to 10^18, every power a qint64 holds.
constexpr std::array<qint64, 19> powers10 = [] {
    std::array<qint64, 19> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

/// A decimal number: digits × 10^-scale. The readings below drop trailing zeros;
/// Amount::decimal() keeps its four decimals. Two decimals are equal by value: 1.5 is
/// {15, 1} and {15000, 4} alike.
struct Decimal
{
    qint64 digits = 0; ///< at most 18 of them (15 from decimal()), with the number's sign
    int scale = 0;
    friend bool operator==(const Decimal& a, const Decimal& b);
};

/// A number read from a text exactly as typed, not through a double: its first 18
/// significant digits, and whether more (not all zeros) followed.
struct Typed
{
    Decimal value;
    bool cut = false; ///< digits beyond the 18 were dropped
};

/// A number as the decimal its first 15 significant digits give (the digits a double
/// always holds faithfully). 0 for 0 and for a value that is not finite. The reading
/// rounding and the stock's arithmetic start from: what a computation left past the
/// fifteenth digit does not count.
Decimal decimal(double value);
/// The shortest decimal that reads back as the same double (up to 17 significant
/// digits): a double at its full precision, as the money type reads it. A typed decimal
/// a double holds comes back as typed; unlike decimal(), no digit of the double is lost.
Decimal shortest(double value);
/// The double nearest to a decimal.
double toDouble(const Decimal& value);
/// value rounded once to decimals (0 or more), half away from zero, on its digits.
Decimal rounded(const Decimal& value, int decimals);
/// value rounded to decimals (0 to 15), half away from zero, the half decided on its
/// first 15 significant digits (decimal()): 2.675 (held as 2.67499...) and 1502.825 round
/// up as a person computing by hand would, and no nudge lifts a whole amount such as
/// 5,000,000.00 by a cent. A value with no digit below the decimals among those 15 comes
/// back as it is.
double rounded(double value, int decimals);

/// value as a Single; nothing beyond a Single's range (nor NaN), where converting a
/// double to a Single is undefined. The one narrowing of a double to a Single.
std::optional<float> asSingle(double value);
/// A Single as the database keeps it: the shortest decimal that reads back as the same
/// Single (up to 9 significant digits), so that 1234.57 is stored as 1234.57 and not as
/// the Single's binary neighbour 1234.56994628906, and 123456.79 stays 123456.79.
double storedSingle(float value);
/// A stored quantity as the decimal it stands for. Rows stored before quantities were
/// kept as typed hold a Single's binary value (0.699999988079071 for 0.7, to 15 digits
/// or more): such a value is taken as that Single's shortest decimal (storedSingle);
/// any other as it is.
double storedQuantity(double stored);
/// A computed amount as the database keeps it: the number of its shortest text of up
/// to 15 significant digits, so that 20510.04 / 80 is stored as 256.3755 and not as
/// the double's neighbour a division leaves.
double storedDouble(double value);
/// a + b worked out on their decimals and kept to 15 significant digits: the sum a
/// person writes down (10 - 0.1 - 9.9 is 0, 100000 - 0.005 is 99999.995), so that a
/// stock and what was taken from it always add up to where it started.
double decimalSum(double a, double b);

} // namespace Money
