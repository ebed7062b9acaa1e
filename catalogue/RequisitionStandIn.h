#pragma once

class CatalogueParent;
class frmKonfiguratorEx;

/// Stands in for the requisition of the selected product into the parent's service
/// until that lands: it does nothing but count the calls.
namespace RequisitionStandIn {

void Trebovanje(frmKonfiguratorEx& catalogue, CatalogueParent& parent);
int calls();

} // namespace RequisitionStandIn
