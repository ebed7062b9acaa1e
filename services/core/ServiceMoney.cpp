#include "services/core/ServiceMoney.h"

#include "services/core/DetailsValidation.h"
#include "shell/core/Formats.h"

#include <cmath>
#include <limits>

namespace ServiceMoney {

namespace {

__extension__ typedef __int128 Wide;

constexpr qint64 UnitsPerOne = 10000;

Wide power10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

/// A number as the decimal its first 15 significant digits give: digits × 10^-scale.
struct Decimal
{
    Wide digits = 0;
    int scale = 0;
};

/// Values this small are 0 in the money type, whatever they are multiplied by here.
constexpr double Negligible = 1e-9;

Decimal decimalOf(double value)
{
    if (std::abs(value) < Negligible)
        return {};
    const Formats::Decimal d = Formats::decimal(value);
    return {d.digits, d.scale};
}

/// numerator / denominator (denominator > 0) to the nearest whole number, ties to even.
Wide divideToEven(Wide numerator, Wide denominator)
{
    Wide q = numerator / denominator;
    Wide r = numerator % denominator;
    if (r < 0) {
        r += denominator;
        --q;
    }
    const Wide twice = 2 * r;
    if (twice > denominator || (twice == denominator && q % 2 != 0))
        ++q;
    return q;
}

/// The ends of the money type: a figure beyond them is kept there, never wrapped.
constexpr qint64 most = std::numeric_limits<qint64>::max();

Money saturated(Wide units)
{
    if (units > most)
        return {most};
    if (units < -most)
        return {-most};
    return {qint64(units)};
}

/// The money units of digits × 10^-scale, rounded once, ties to even.
Money unitsOf(Wide digits, int scale)
{
    if (scale <= 4) // a whole amount below Largest: few digits
        return saturated(digits * power10(4 - scale));
    if (scale - 4 > 36)
        return {};
    return saturated(divideToEven(digits, power10(scale - 4)));
}

/// A Single percent or rate in the money type, read as its shortest decimal.
Money ofSingle(float value)
{
    return Money::of(Formats::storedSingle(value));
}

Owed settled(Money remainder, bool priced)
{
    Owed o;
    o.remainder = remainder;
    const Money c = remainder.cents();
    o.amount = c.units < UnitsPerOne / 10 ? 0.0 : c.toDouble();
    o.paid = o.amount <= 0 && priced;
    return o;
}

Owed singleOwed(float price, float discount, float gst, float paid)
{
    const float owed = (price - price * discount / 100.0f) * (1.0f + gst / 100.0f) - paid;
    // The amount as the currency text gives it back: to the cent, in the money type.
    Owed o = settled(Money::of(Formats::round(double(owed), 2)), price > 0);
    o.remainder = Money::of(double(owed));
    return o;
}

// A box OK would refuse stores nothing; until it is corrected it adds nothing.
float boxNumber(const QString& text)
{
    return DetailsValidation::amount(text).value_or(0.0f);
}

float boxAmount(const QString& text)
{
    return DetailsValidation::money(text).value_or(0.0f);
}

} // namespace

/// Beyond any amount the program holds: kept at the type's ends rather than wrapped.
constexpr double Largest = 9e14;

Money Money::of(double value)
{
    if (std::abs(value) >= Largest)
        return saturated(value > 0 ? power10(19) : -power10(19));
    const Decimal d = decimalOf(value);
    return unitsOf(d.digits, d.scale);
}

Money Money::product(double value, double factor)
{
    if (!std::isfinite(value) || !std::isfinite(factor) ||
        std::abs(value) * std::abs(factor) < Negligible)
        return {};
    if (std::abs(value) * std::abs(factor) >= Largest)
        return saturated((value > 0) == (factor > 0) ? power10(19) : -power10(19));
    const Decimal a = decimalOf(value);
    const Decimal b = decimalOf(factor);
    return unitsOf(a.digits * b.digits, a.scale + b.scale);
}

Money Money::cents() const
{
    constexpr qint64 cent = UnitsPerOne / 100;
    // Worked on the magnitude without adding first: at the type's end the half would
    // not fit.
    const qint64 magnitude = units < -most ? most : (units < 0 ? -units : units);
    qint64 whole = magnitude / cent * cent;
    if (magnitude % cent >= cent / 2 && __builtin_add_overflow(whole, cent, &whole))
        whole = most / cent * cent;
    return {units < 0 ? -whole : whole};
}

Money Money::operator-(Money other) const
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(units, other.units, &difference))
        return {units < 0 ? -most : most};
    return {difference < -most ? -most : difference};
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
    const Money priceD = shown(price, dinars, rate);
    const Money paidD = shown(paid, dinars, rate);
    // Percentages are fractions of a hundred: the products carry six more decimals,
    // rounded away once, at the step's end.
    constexpr Wide hundredUnits = 100 * UnitsPerOne;
    const Money discountAmount =
        saturated(divideToEven(Wide(priceD.units) * ofSingle(discount).units, hundredUnits));
    const Money gross = saturated(
        divideToEven(Wide((priceD - discountAmount).units) * (hundredUnits + ofSingle(gst).units),
                     hundredUnits));
    return settled(gross - paidD, priceD.units > 0);
}

Owed detailsResult(float price, float discount, float gst, float paid)
{
    return singleOwed(price, discount, gst, paid);
}

Owed priceUpdate(float total, float discount, float gst, float paid)
{
    return singleOwed(total, discount, gst, paid);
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

float liveTotal(const QString& price, const QString& discount, const QString& gst,
                const QString& paid)
{
    const float p = boxAmount(price);
    const float d = boxNumber(discount);
    const float g = boxNumber(gst);
    const float pd = boxAmount(paid);
    return (p - p * d / 100.0f) * (1.0f + g / 100.0f) - pd;
}

} // namespace ServiceMoney
