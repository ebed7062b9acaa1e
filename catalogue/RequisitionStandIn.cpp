#include "catalogue/RequisitionStandIn.h"

namespace {
int callCount = 0;
}

namespace RequisitionStandIn {

void Trebovanje(frmKonfiguratorEx&, CatalogueParent&)
{
    ++callCount;
}

int calls()
{
    return callCount;
}

} // namespace RequisitionStandIn
