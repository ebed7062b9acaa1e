#pragma once

#include "catalogue/core/ShownProduct.h"

#include <QString>
#include <QtGlobal>

class frmKonfiguratorEx;
class QTreeWidget;
class QWidget;

/// What the catalogue needs of the window that opened it to requisition parts: the
/// parts list of one service. The catalogue hands it the selected product to
/// requisition, and asks it to reload after names it copied were changed.
class CatalogueParent
{
public:
    virtual ~CatalogueParent() = default;

    /// The parts list window itself (the catalogue's owner while it is shown).
    virtual QWidget* form() = 0;
    /// Its list of requisitioned products: rows keyed "K" & OpremaID; a product dropped
    /// strictly inside this list's rectangle is requisitioned.
    virtual QTreeWidget* ListView1() = 0;
    virtual qint64 ServiceID() const = 0;
    /// Requisitions product into the service (Enter or a drop in the catalogue); the
    /// catalogue owns the dialogs this asks and is reloaded afterwards.
    virtual void Trebovanje(frmKonfiguratorEx& catalogue, const ShownProduct& product) = 0;
    /// Reloads the list after a requisition and gives it the focus.
    virtual void TrebovanjeRefresh(bool UnsortIt = false) = 0;
    /// Re-reads the rows keeping the selected one (after names were rewritten).
    virtual void UpdateDATA(const QString& KeyToBeSelected = {}, bool Unsort = false) = 0;
};
