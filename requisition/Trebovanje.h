#pragma once

struct ShownProduct;
class frmInvoiceEx;
class frmKonfiguratorEx;

namespace Trebovanje {

/// Requisitions the product the catalogue handed over into the parts list's service:
/// the quantity dialog over the catalogue, the stock checked and lowered and the row
/// added or merged in one transaction, then both lists refreshed.
void Execute(frmKonfiguratorEx& catalogue, frmInvoiceEx& parts, const ShownProduct& product);

} // namespace Trebovanje
