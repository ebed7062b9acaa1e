/*
 * Counts each hand-over to the parent's service and passes it on to the handler set by setHandler,
 * if any; calls() reads the count.
 */
#include "catalogue/RequisitionHandOver.h"

namespace {
int callCount = 0;
// Null until setHandler is called; a null handler makes Trebovanje only count.
RequisitionHandOver::Handler installed = nullptr;
} // namespace

namespace RequisitionHandOver {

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

} // namespace RequisitionHandOver
