#pragma once

// The whole numbers the money type counts in: 128 bits, so that sums, products and
// ties of any amount the program writes are exact. Used by the money files only.

namespace Money {

__extension__ typedef __int128 Units;

constexpr Units power10(int n)
{
    Units p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

/// numerator / denominator (denominator > 0) to the nearest whole number, ties to even.
constexpr Units divideToEven(Units numerator, Units denominator)
{
    Units q = numerator / denominator;
    Units r = numerator % denominator;
    if (r < 0) {
        r += denominator;
        --q;
    }
    const Units twice = 2 * r;
    if (twice > denominator || (twice == denominator && q % 2 != 0))
        ++q;
    return q;
}

/// numerator / denominator (denominator > 0) to the nearest whole number, half away
/// from zero: the rounding of every figure a document prints.
constexpr Units divideHalfAway(Units numerator, Units denominator)
{
    Units q = numerator / denominator;
    const Units r = numerator % denominator;
    const Units left = r < 0 ? -r : r;
    if (left >= denominator - left) // 2 × left may pass the 128 bits
        q += numerator < 0 ? -1 : 1;
    return q;
}

/// a × b / d (d > 0) to the nearest whole number, half away from zero, without passing
/// the 128 bits on the way; false when the result itself passes them.
inline bool productHalfAway(Units a, Units b, Units d, Units& result)
{
    Units product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) {
        result = divideHalfAway(product, d);
        return true;
    }
    // a × b / d = (a / d) × b + (a % d) × b / d, both parts of one sign.
    Units whole = 0, part = 0;
    return !__builtin_mul_overflow(a / d, b, &whole) && !__builtin_mul_overflow(a % d, b, &part) &&
           !__builtin_add_overflow(whole, divideHalfAway(part, d), &result);
}

} // namespace Money
