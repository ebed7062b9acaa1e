#include "requisition/Trebovanje.h"

#include "catalogue/CatalogueParent.h"
#include "catalogue/frmKonfiguratorEx.h"
#include "requisition/core/PartsList.h"
#include "requisition/core/Requisition.h"
#include "requisition/frmInputBox.h"
#include "shell/core/Prompter.h"
#include "widgets/DataControl.h"

#include <QListWidget>
#include <QTreeWidget>

namespace {

struct CatalogueHost : Requisition::Host
{
    frmKonfiguratorEx& catalogue;
    CatalogueParent& parent;
    CatalogueHost(frmKonfiguratorEx& c, CatalogueParent& p) : catalogue(c), parent(p) {}

    Requisition::Answer askQuantity() override
    {
        frmInputBox d(&catalogue);
        Prompter::instance().execDialog(&d);
        return {d.Cancelled(), d.Kolicina(), d.SeriskiBroj(), d.AppendSerialNumber()};
    }
    bool listed(const QString& key) override
    {
        QTreeWidget* list = parent.ListView1();
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
                return true;
        return false;
    }
    void reloadCatalogue(const QString& key) override { catalogue.DataUpdate(2, key, false); }
    void refreshParts() override { parent.TrebovanjeRefresh(); }
};

} // namespace

namespace Trebovanje {

void Execute(frmKonfiguratorEx& catalogue, CatalogueParent& parent)
{
    QTreeWidgetItem* row = catalogue.ListView1()->currentItem();
    if (!row || !row->isSelected() || !parent.Data1())
        return;
    Requisition::Product p;
    p.key = row->data(0, Qt::UserRole).toString();
    p.id = p.key.mid(1).toLongLong();
    p.manufacturer = row->text(0);
    p.name = row->text(1);
    p.description = row->text(2);
    p.shownPrice = row->text(3);
    p.shownStock = float(PartsList::readBack(row->text(4)));
    if (QListWidgetItem* group = catalogue.List1(0)->currentItem())
        p.group = group->text();
    p.unit = catalogue.CurrentUnit();
    CatalogueHost host(catalogue, parent);
    Requisition::execute(parent.Data1()->Database(), parent.ServiceID(), p, host);
}

} // namespace Trebovanje
