/*
 * Counts each requisition call and passes it on to the handler set by setHandler, if one is set;
 * calls() reads that count.
 */
#include "catalogue/RequisitionStandIn.h"

namespace {
int callCount = 0;
RequisitionStandIn::Handler installed = nullptr;
} // namespace

namespace RequisitionStandIn {

void Trebovanje(frmKonfiguratorEx& catalogue, CatalogueParent& parent)
{
    ++callCount;
    if (installed)
        installed(catalogue, parent);
}

int calls()
{
    return callCount;
}

void setHandler(Handler handler)
{
    installed = handler;
}

} // namespace RequisitionStandIn
