#include "money/RowNet.h"

#include <cmath>

namespace Money {

Amount rowNet(double quantity, Amount unitPrice, int decimals)
{
    if (unitPrice.units == 0 || !std::isfinite(quantity))
        return {};
    const Decimal q = shortest(storedQuantity(quantity));
    if (q.digits == 0)
        return {};
    // unitPrice.units × q.digits × 10^-(4 + q.scale), exactly, then rounded once.
    Units product = 0;
    if (unitPrice.atEnd() || __builtin_mul_overflow(unitPrice.units, Units(q.digits), &product))
        return Amount::end((unitPrice.units > 0) == (q.digits > 0));
    return Amount::ofDigits(product, 4 + q.scale, decimals);
}

void Net::add(Amount row)
{
    if (m_beyond != 0 || row.units == 0)
        return;
    // Two figures inside the ends: their sum fits the 128 bits; one at an end decides.
    m_sum = m_sum + row;
    if (row.atEnd() || m_sum.atEnd())
        m_beyond = (row.atEnd() ? row.units : m_sum.units) > 0 ? 1 : -1;
}

Amount Net::total() const
{
    return m_beyond != 0 ? Amount::end(m_beyond > 0) : m_sum;
}

} // namespace Money
