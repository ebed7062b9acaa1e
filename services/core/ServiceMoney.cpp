#include "services/core/ServiceMoney.h"

#include "services/core/DetailsValidation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
/// them may pass the 128 bits; they are checked and kept at the ends.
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

/// numerator / denominator (denominator > 0) to the nearest whole number, half away
/// from zero: the rounding of every figure a document prints.
Units divideHalfAway(Units numerator, Units denominator)
{
    Units q = numerator / denominator;
    const Units r = numerator % denominator;
    const Units left = r < 0 ? -r : r;
    if (left >= denominator - left) // 2 × left may pass the 128 bits
        q += numerator < 0 ? -1 : 1;
    return q;
}

/// a × b / d (d > 0) to the nearest whole number, half away from zero, without passing
/// the 128 bits on the way; nullopt when the result itself passes them.
std::optional<Units> productHalfAway(Units a, Units b, Units d)
{
    Units product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return divideHalfAway(product, d);
    // a × b / d = (a / d) × b + (a % d) × b / d, both parts of one sign.
    Units whole = 0, part = 0, sum = 0;
    if (__builtin_mul_overflow(a / d, b, &whole) || __builtin_mul_overflow(a % d, b, &part) ||
        __builtin_add_overflow(whole, divideHalfAway(part, d), &sum))
        return std::nullopt;
    return sum;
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

/// digits × 10^-scale rounded once to decimals (0 to 4), half away from zero.
Money roundedOf(Units digits, int scale, int decimals)
{
    if (scale <= decimals)
        return unitsOf(digits, scale);
    const int k = scale - decimals;
    if (k > 38) // |digits| < 2 × 10^38: below half of the last decimal
        return {};
    return unitsOf(divideHalfAway(digits, power10(k)), decimals);
}

/// percent % of base, rounded once to decimals; the percentage read as typed (its
/// Single's shortest decimal). A percentage far beyond any typed takes the figure to the
/// type's end.
Money percentOf(Money base, float percent, int decimals)
{
    const double p = Formats::storedSingle(percent);
    if (base.units == 0 || !(std::abs(p) >= Negligible))
        return {};
    if (!std::isfinite(p) || std::abs(p) >= 1e15)
        return endOfSign((base.units > 0) == (p > 0));
    const Formats::Decimal d = Formats::shortest(p);
    Units digits = d.digits;
    int scale = d.scale;
    for (; scale < 0; ++scale)
        digits *= 10;
    // base × digits × 10^-(scale + 2), in units: rounded to decimals, the division is by
    // 10^(scale + 6 - decimals).
    const std::optional<Units> r =
        productHalfAway(base.units, digits, power10(scale + 6 - decimals));
    if (!r)
        return endOfSign((base.units > 0) == (digits > 0));
    return unitsOf(*r, decimals);
}

/// The total of a price as the invoice prints it, without other costs. A price beyond
/// the type's ends gives a total beyond them too (at an end), unless the discount takes
/// all of it.
Money grossOf(Money price, float discount, float gst)
{
    const Money gross = lines(price, discount, gst, 0.0f).total;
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
    return rounded(2);
}

Money Money::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    return roundedOf(units, 4, std::max(decimals, 0));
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

Money Money::operator+(Money other) const
{
    return saturated(units + other.units);
}

Money unitPrice(double stored, double factor, int decimals)
{
    if (!std::isfinite(stored) || !std::isfinite(factor) ||
        std::abs(stored) * std::abs(factor) < Negligible)
        return {};
    if (std::abs(stored) * std::abs(factor) >= Beyond)
        return endOfSign((stored > 0) == (factor > 0));
    const Formats::Decimal a = Formats::shortest(stored);
    const Formats::Decimal b = Formats::shortest(factor);
    // Two decimals of at most 17 digits: their product fits the 128 bits.
    return roundedOf(Units(a.digits) * b.digits, a.scale + b.scale, std::clamp(decimals, 0, 4));
}

Money rowAmount(double quantity, Money unitPrice, int decimals)
{
    if (unitPrice.units == 0 || !std::isfinite(quantity))
        return {};
    const Formats::Decimal q = Formats::shortest(Formats::storedQuantity(quantity));
    if (q.digits == 0)
        return {};
    // unitPrice.units × q.digits × 10^-(4 + q.scale), exactly, then rounded once.
    Units product = 0;
    if (unitPrice.atEnd() || __builtin_mul_overflow(unitPrice.units, Units(q.digits), &product))
        return endOfSign((unitPrice.units > 0) == (q.digits > 0));
    return roundedOf(product, 4 + q.scale, std::clamp(decimals, 0, 4));
}

void Net::add(Money rowNet)
{
    if (m_beyond != 0 || rowNet.units == 0)
        return;
    // Two figures inside the ends: their sum fits the 128 bits; one at an end decides.
    m_sum = m_sum + rowNet;
    if (rowNet.atEnd() || m_sum.atEnd())
        m_beyond = (rowNet.atEnd() ? rowNet.units : m_sum.units) > 0 ? 1 : -1;
}

Money Net::total() const
{
    return m_beyond != 0 ? endOfSign(m_beyond > 0) : m_sum;
}

Lines lines(Money net, float discount, float vat, float other, int decimals)
{
    decimals = std::clamp(decimals, 0, 4);
    Lines l;
    l.net = net.rounded(decimals);
    l.discount = percentOf(l.net, discount, decimals);
    l.afterDiscount = l.net - l.discount;
    l.other = percentOf(l.afterDiscount, other, decimals);
    l.withOther = l.afterDiscount + l.other;
    l.vat = percentOf(l.withOther, vat, decimals);
    l.total = l.withOther + l.vat;
    return l;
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

Money inEuros(Money amount, bool dinars, float rate)
{
    const double r = Formats::storedSingle(rate);
    if (!dinars || !(r > 0) || !std::isfinite(r) || amount.atEnd())
        return amount.cents();
    // amount.units × 10^-4 / (d.digits × 10^-d.scale), in cents:
    // amount.units × 10^d.scale / (d.digits × 100).
    const Formats::Decimal d = Formats::shortest(r);
    Units divisor = Units(d.digits) * 100;
    int scale = d.scale;
    for (; scale < 0; ++scale)
        divisor *= 10;
    const std::optional<Units> c =
        scale > 38 ? std::nullopt : productHalfAway(amount.units, power10(scale), divisor);
    if (!c)
        return endOfSign(amount.units > 0);
    return unitsOf(*c, 2);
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

std::optional<double> euroAmount(Money amount, bool dinars, float rate)
{
    const Money wanted = amount.cents();
    const double divisor = dinars ? Formats::storedSingle(rate) : 1.0;
    if (divisor == 0)
        return std::nullopt;
    // The shortest form of the quotient, or else the double that shows the amount again.
    const double quotient = Formats::storedDouble(wanted.toDouble() / divisor);
    if (shown(quotient, dinars, rate).cents() == wanted)
        return quotient;
    return stored(Formats::Typed{wanted.decimal(), false}, dinars, rate).value_or(quotient);
}

std::optional<double> priceFromPartsTotal(double storedPrice, Money total, bool dinars, float rate)
{
    if (shown(storedPrice, dinars, rate).cents() == total.cents())
        return std::nullopt;
    return euroAmount(total, dinars, rate);
}

Money liveTotal(const QString& price, const QString& discount, const QString& gst,
                const QString& paid, bool dinars, float rate)
{
    return grossOf(boxAmount(price, dinars, rate), boxPercent(discount), boxPercent(gst)) -
           boxAmount(paid, dinars, rate);
}

} // namespace ServiceMoney
