#pragma once

class CatalogueParent;
class frmKonfiguratorEx;

namespace Trebovanje {

/// Requisitions the product selected in the catalogue into the parent's service: the
/// quantity dialog over the catalogue, the stock checked and lowered and the row added
/// or merged in one transaction, then both lists refreshed.
void Execute(frmKonfiguratorEx& catalogue, CatalogueParent& parent);

} // namespace Trebovanje
