#include "services/core/ServiceMoney.h"

#include "services/core/DetailsValidation.h"

#include <cmath>
#include <limits>

namespace ServiceMoney {

namespace {

constexpr Units UnitsPerOne = 10000;

constexpr Units power10(int n)
{
    Units p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

/// The type's ends, in units: 10^30 either side of 0. Products of two figures inside
/// them may pass the 128 bits; they are checked (mulDiv) and kept at the ends.
constexpr Units End = power10(34);
/// A double this far from 0 lies beyond the ends, whatever it is multiplied by here.
constexpr double Beyond = 1e30;
/// Values this small are 0 in the money type, whatever they are multiplied by here.
constexpr double Negligible = 1e-9;

Money saturated(Units units)
{
    if (units > End)
        return {End};
    if (units < -End)
        return {-End};
    return {units};
}

Money endOfSign(bool positive)
{
    return {positive ? End : -End};
}

/// numerator / denominator (denominator > 0) to the nearest whole number, ties to even.
Units divideToEven(Units numerator, Units denominator)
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

/// a × b / d (d > 0), rounded once, ties to even; kept at the ends when it passes them.
Money mulDiv(Units a, Units b, Units d)
{
    Units p = 0;
    if (!__builtin_mul_overflow(a, b, &p))
        return saturated(divideToEven(p, d));
    // a × b / d = (a / d) × b + (a % d) × b / d, the first part whole.
    Units whole = 0, part = 0, sum = 0;
    if (__builtin_mul_overflow(a / d, b, &whole) || __builtin_mul_overflow(a % d, b, &part) ||
        __builtin_add_overflow(whole, divideToEven(part, d), &sum))
        return endOfSign((a > 0) == (b > 0));
    return saturated(sum);
}

/// The money units of digits × 10^-scale, rounded once, ties to even.
Money unitsOf(Units digits, int scale)
{
    if (digits == 0)
        return {};
    if (scale <= 4) {
        const int shift = 4 - scale;
        Units u = 0;
        if (shift > 38 || __builtin_mul_overflow(digits, power10(shift), &u))
            return endOfSign(digits > 0);
        return saturated(u);
    }
    if (scale - 4 > 38) // below a ten-thousandth by far: |digits| < 10^38
        return {};
    return saturated(divideToEven(digits, power10(scale - 4)));
}

/// A Single percent or rate in the money type, read as its shortest decimal.
Money ofSingle(float value)
{
    return Money::of(Formats::storedSingle(value));
}

/// The price less the discount percentage, plus the tax percentage. A price beyond the
/// type's ends gives an amount beyond them too (at an end), unless the discount takes all
/// of it.
Money grossOf(Money price, float discount, float gst)
{
    // Percentages are fractions of a hundred: the products carry six more decimals,
    // rounded away once, at the step's end.
    constexpr Units hundredUnits = 100 * UnitsPerOne;
    const Money discountAmount = mulDiv(price.units, ofSingle(discount).units, hundredUnits);
    const Money net = price - discountAmount;
    const Money gross = mulDiv(net.units, hundredUnits + ofSingle(gst).units, hundredUnits);
    if (price.atEnd() && gross.units != 0)
        return endOfSign(gross.units > 0);
    return gross;
}

Owed settled(Money remainder, bool priced, bool known)
{
    Owed o;
    o.remainder = remainder;
    const Money c = remainder.cents();
    o.amount = c.units < UnitsPerOne / 10 ? 0.0 : c.toDouble();
    o.paid = known && o.amount <= 0 && priced;
    return o;
}

/// The amount owed of amounts in the display currency, as the services list works it out.
Owed owedOf(Money price, float discount, float gst, Money paid)
{
    const Money gross = grossOf(price, discount, gst);
    const bool priced = price.units > 0;
    if (!gross.atEnd())
        return settled(gross - paid, priced, true); // a paid amount beyond decides alone
    // An amount owed beyond the ends stays beyond them, less what was paid; of two
    // figures beyond them on one side the difference is not known: what is owed may be
    // anything, and it is not taken as paid.
    if (paid.atEnd() && (paid.units > 0) == (gross.units > 0))
        return settled(endOfSign(true), priced, false);
    return settled(endOfSign(gross.units > 0), priced, true);
}

// A box OK would refuse stores nothing; until it is corrected it adds nothing.
float boxPercent(const QString& text)
{
    return DetailsValidation::amount(text).value_or(0.0f);
}

/// What the list will show of an amount box once OK has stored it; 0 for a box OK
/// refuses.
Money boxAmount(const QString& text, bool dinars, float rate)
{
    const std::optional<Formats::Typed> t = DetailsValidation::money(text);
    const std::optional<double> kept = t ? stored(*t, dinars, rate) : std::nullopt;
    return kept ? shown(*kept, dinars, rate) : Money{};
}

} // namespace

Money Money::of(double value)
{
    if (std::abs(value) >= Beyond)
        return endOfSign(value > 0);
    if (!(std::abs(value) >= Negligible))
        return {};
    const Formats::Decimal d = Formats::shortest(value);
    return unitsOf(d.digits, d.scale);
}

Money Money::of(const Formats::Decimal& exact)
{
    return unitsOf(exact.digits, exact.scale);
}

Money Money::product(double value, double factor)
{
    if (!std::isfinite(value) || !std::isfinite(factor) ||
        std::abs(value) * std::abs(factor) < Negligible)
        return {};
    if (std::abs(value) * std::abs(factor) >= Beyond)
        return endOfSign((value > 0) == (factor > 0));
    const Formats::Decimal a = Formats::shortest(value);
    const Formats::Decimal b = Formats::shortest(factor);
    // Two decimals of at most 17 digits: their product fits the 128 bits.
    return unitsOf(Units(a.digits) * b.digits, a.scale + b.scale);
}

Formats::Decimal Money::decimal() const
{
    // Trailing zeros go first, so that an amount past a qint64 of units stays exact;
    // only one of more than 18 digits is rounded.
    constexpr Units most = std::numeric_limits<qint64>::max();
    Units u = units;
    int scale = 4;
    while (u < -most || u > most) {
        u = u % 10 == 0 ? u / 10 : divideToEven(u, 10);
        --scale;
    }
    return {qint64(u), scale};
}

double Money::toDouble() const
{
    return Formats::toDouble(decimal());
}

QString Money::text() const
{
    return Formats::money(cents().decimal());
}

Money Money::cents() const
{
    constexpr Units cent = UnitsPerOne / 100;
    const Units magnitude = units < 0 ? -units : units;
    Units whole = magnitude / cent * cent;
    if (magnitude % cent >= cent / 2)
        whole += cent;
    return {units < 0 ? -whole : whole};
}

bool Money::atEnd() const
{
    return units >= End || units <= -End;
}

Money Money::operator-(Money other) const
{
    // Both inside the ends: the difference fits the 128 bits.
    return saturated(units - other.units);
}

Money shown(double stored, bool dinars, float rate)
{
    return dinars ? Money::product(stored, Formats::storedSingle(rate)) : Money::of(stored);
}

double settleOwed(double amount)
{
    const double r = Formats::round(amount, 2);
    return r < 0.1 ? 0.0 : r;
}

Owed listRow(double price, float discount, float gst, double paid, bool dinars, float rate)
{
    return owedOf(shown(price, dinars, rate), discount, gst, shown(paid, dinars, rate));
}

Owed detailsResult(double price, float discount, float gst, double paid)
{
    return owedOf(Money::of(price), discount, gst, Money::of(paid));
}

Owed priceUpdate(double total, float discount, float gst, double paid)
{
    return owedOf(Money::of(total), discount, gst, Money::of(paid));
}

bool withinLargest(const Formats::Typed& typed)
{
    const Formats::Decimal largest = Formats::shortest(LargestAmount);
    qint64 m = typed.value.digits < 0 ? -typed.value.digits : typed.value.digits;
    if (m == 0)
        return true;
    // The power of ten of the first digit of each.
    const auto lead = [](qint64 digits, int scale) {
        int n = 0;
        for (; digits > 0; digits /= 10)
            ++n;
        return n - 1 - scale;
    };
    const int first = lead(m, typed.value.scale);
    const int bound = lead(largest.digits, largest.scale);
    if (first != bound)
        return first < bound;
    // The same first power: digit against digit, at one scale.
    int scale = typed.value.scale;
    qint64 b = largest.digits;
    for (int s = largest.scale; s < scale; ++s)
        b *= 10;
    for (; scale < largest.scale; ++scale)
        m *= 10;
    return m < b || (m == b && !typed.cut);
}

std::optional<double> stored(const Formats::Typed& typed, bool dinars, float rate)
{
    // A double holds the typed decimal, or nothing is kept as typed.
    const double amount = Formats::toDouble(typed.value);
    if (typed.cut || Formats::shortest(amount) != typed.value)
        return std::nullopt;
    if (!dinars || amount == 0)
        return amount;
    const double r = Formats::storedSingle(rate);
    if (!(r > 0) || !std::isfinite(r))
        return std::nullopt;
    // The quotient, or a neighbour of it where that shows the typed amount nearer: shown
    // as typed to the cent (below some 10^11 dinars to the ten-thousandth). Far up,
    // neighbouring doubles show amounts more than a cent apart, and some amounts no
    // double shows.
    const Money wanted = Money::of(typed.value);
    const double q = amount / r;
    double best = q;
    Units bestDistance = -1;
    for (double x : {q, std::nextafter(q, -HUGE_VAL), std::nextafter(q, HUGE_VAL)}) {
        const Units d = (shown(x, true, rate) - wanted).units;
        const Units distance = d < 0 ? -d : d;
        if (bestDistance < 0 || distance < bestDistance) {
            best = x;
            bestDistance = distance;
        }
    }
    if (shown(best, true, rate).cents() != wanted.cents())
        return std::nullopt;
    return best;
}

std::optional<double> priceFromPartsTotal(double storedPrice, double total, bool dinars, float rate)
{
    if (shown(storedPrice, dinars, rate).cents() == Money::of(total).cents())
        return std::nullopt;
    const double divisor = dinars ? Formats::storedSingle(rate) : 1.0;
    if (divisor == 0)
        return std::nullopt;
    return Formats::storedDouble(total / divisor);
}

Money liveTotal(const QString& price, const QString& discount, const QString& gst,
                const QString& paid, bool dinars, float rate)
{
    return grossOf(boxAmount(price, dinars, rate), boxPercent(discount), boxPercent(gst)) -
           boxAmount(paid, dinars, rate);
}

} // namespace ServiceMoney
