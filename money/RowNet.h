#pragma once

#include "money/Amount.h"

namespace Money {

/// A row's net: its quantity (as stored: storedQuantity() reads it) times its
/// unit price as printed, rounded once to decimals, as the parts list and a document
/// print it.
Amount rowNet(double quantity, Amount unitPrice, int decimals = 2);

/// The net of a list of rows: the sum of their row nets (rowNet()), each rounded before
/// it is added, so that the rows printed add up to it: the parts list's total and the
/// invoice's "Ukupno bez PDV-a".
class Net
{
public:
    void add(Amount row);
    Amount total() const;

private:
    Amount m_sum;
    int m_beyond = 0; ///< past the type's ends: the side, 1 or -1
};

} // namespace Money
