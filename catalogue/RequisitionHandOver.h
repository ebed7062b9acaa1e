#pragma once

class CatalogueParent;
class frmKonfiguratorEx;

/// The catalogue's hand-over of the selected product to the parent's service: counts
/// the calls and runs the requisition that the parts list window installs (none while
/// no parts list window was made, as in the catalogue's own tests).
namespace RequisitionHandOver {

using Handler = void (*)(frmKonfiguratorEx& catalogue, CatalogueParent& parent);

void Trebovanje(frmKonfiguratorEx& catalogue, CatalogueParent& parent);
int calls();
void setHandler(Handler handler);

} // namespace RequisitionHandOver
