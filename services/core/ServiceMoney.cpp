#include "services/core/ServiceMoney.h"

#include "money/AmountOwed.h"
#include "money/ShownPrice.h"
#include "money/StoredAmount.h"
#include "services/core/DetailsValidation.h"

namespace ServiceMoney {

namespace {

// A box OK would refuse stores nothing; until it is corrected it adds nothing.
float boxPercent(const QString& text)
{
    return DetailsValidation::amount(text).value_or(0.0f);
}

/// What the list will show of an amount box once OK has stored it; 0 for a box OK
/// refuses.
Money::Amount boxAmount(const QString& text, bool dinars, float rate)
{
    const std::optional<Money::Typed> t = DetailsValidation::money(text);
    const std::optional<double> kept = t ? Money::stored(*t, dinars, rate) : std::nullopt;
    return kept ? Money::shown(*kept, dinars, rate) : Money::Amount{};
}

} // namespace

bool withinLargest(const Money::Typed& typed)
{
    const Money::Decimal largest = Money::shortest(LargestAmount);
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

std::optional<double> priceFromPartsTotal(double storedPrice, Money::Amount total, bool dinars,
                                          float rate)
{
    if (Money::shown(storedPrice, dinars, rate).cents() == total.cents())
        return std::nullopt;
    return Money::euroAmount(total, dinars, rate);
}

Money::Amount liveTotal(const QString& price, const QString& discount, const QString& gst,
                        const QString& paid, bool dinars, float rate)
{
    return Money::owed(boxAmount(price, dinars, rate), boxPercent(discount), boxPercent(gst),
                       boxAmount(paid, dinars, rate))
        .remainder;
}

} // namespace ServiceMoney
