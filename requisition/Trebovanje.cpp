/*
 * Connects the requisition logic to two windows. A host object answers its questions through the
 * catalogue window and the parts list window. Execute runs one requisition against the parts
 * list's database and service.
 */
#include "requisition/Trebovanje.h"

#include "catalogue/frmKonfiguratorEx.h"
#include "requisition/core/Requisition.h"
#include "requisition/frmInputBox.h"
#include "requisition/frmInvoiceEx.h"
#include "shell/core/Prompter.h"
#include "widgets/DataControl.h"

#include <QTreeWidget>

namespace {

struct CatalogueHost : Requisition::Host
{
    frmKonfiguratorEx& catalogue;
    frmInvoiceEx& parts;
    CatalogueHost(frmKonfiguratorEx& c, frmInvoiceEx& p) : catalogue(c), parts(p) {}

    // Shows the quantity dialog modally over the catalogue and hands back its cancel flag,
    // quantity, serial number and append choice, in that order.
    Requisition::Answer askQuantity() override
    {
        frmInputBox d(&catalogue);
        Prompter::instance().execDialog(&d);
        return {d.Cancelled(), d.Kolicina(), d.SeriskiBroj(), d.AppendSerialNumber()};
    }
    bool listed(const QString& key) override
    {
        QTreeWidget* list = parts.ListView1();
        // A key counts as listed when some top-level row holds it as user data in column 0; with
        // no list, nothing is listed.
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
                return true;
        return false;
    }
    void reloadCatalogue(const QString& key) override { catalogue.DataUpdate(2, key, false); }
    void refreshParts() override { parts.TrebovanjeRefresh(); }
};

} // namespace

namespace Trebovanje {

void Execute(frmKonfiguratorEx& catalogue, frmInvoiceEx& parts, const ShownProduct& product)
{
    // Nothing happens without a product key, or without the parts list's data control, whose
    // database the requisition uses.
    if (product.key.isEmpty() || !parts.Data1())
        return;
    CatalogueHost host(catalogue, parts);
    const Requisition::Result r =
        Requisition::execute(parts.Data1()->Database(), parts.ServiceID(), product, host);
    if (r.outcome == Requisition::Outcome::ServiceMissing)
        parts.setServiceGoneSaid();
}

} // namespace Trebovanje
