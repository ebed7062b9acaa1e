#include "money/StoredAmount.h"

#include "money/ShownPrice.h"

#include <cmath>

namespace Money {

std::optional<double> stored(const Typed& typed, bool dinars, float rate)
{
    // A double holds the typed decimal, or nothing is kept as typed.
    const double amount = toDouble(typed.value);
    if (typed.cut || shortest(amount) != typed.value)
        return std::nullopt;
    if (!dinars || amount == 0)
        return amount;
    const double r = shownFactor(dinars, rate);
    if (!(r > 0) || !std::isfinite(r))
        return std::nullopt;
    // The quotient, or a neighbour of it where that shows the typed amount nearer: shown
    // as typed to the cent (below some 10^11 dinars to the ten-thousandth). Far up,
    // neighbouring doubles show amounts more than a cent apart, and some amounts no
    // double shows.
    const Amount wanted = Amount::of(typed.value);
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

std::optional<double> euroAmount(Amount amount, bool dinars, float rate)
{
    const Amount wanted = amount.cents();
    const double divisor = shownFactor(dinars, rate);
    if (divisor == 0)
        return std::nullopt;
    // The shortest form of the quotient, or else the double that shows the amount again.
    const double quotient = storedDouble(wanted.toDouble() / divisor);
    if (shown(quotient, dinars, rate).cents() == wanted)
        return quotient;
    return stored(Typed{wanted.decimal(), false}, dinars, rate).value_or(quotient);
}

double euroPrice(double shown, bool dinars, float rate, int decimals)
{
    return storedDouble(rounded(shown / shownFactor(dinars, rate), decimals));
}

std::optional<double> storedPrice(double shown, bool dinars, float rate, std::optional<double> own)
{
    if (!std::isfinite(shown))
        return std::nullopt;
    if (!dinars)
        return storedDouble(shown);
    if (!(rate > 0))
        return std::nullopt;
    // Never narrowed to a Single; the fewest decimals that the parts list and the
    // invoice print as the shown price again.
    const Amount wanted = Amount::of(shown).cents();
    const double factor = shownFactor(true, rate);
    // The product's own price is what the shown one was made of: a figure worked back
    // from the shown one may differ from it in decimals the dinars do not show.
    if (own && std::isfinite(*own) && shownPrice(*own, factor, 2) == wanted)
        return *own;
    for (int decimals = 0; decimals <= 15; ++decimals) {
        const double candidate = euroPrice(shown, true, rate, decimals);
        if (shownPrice(candidate, factor, 2) == wanted)
            return candidate;
    }
    const std::optional<double> euros = euroAmount(wanted, true, rate);
    if (!euros || !std::isfinite(*euros))
        return std::nullopt;
    return euros;
}

} // namespace Money
