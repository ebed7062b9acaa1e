/*
 * Counts each print call and ignores its arguments; calls() reads it.
 */
#include "catalogue/PrintStandIn.h"

namespace {
int callCount = 0;
}

namespace PrintStandIn {

void ShowPriceListPrint(QWidget*, qint64, qint64)
{
    ++callCount;
}

int calls()
{
    return callCount;
}

} // namespace PrintStandIn
