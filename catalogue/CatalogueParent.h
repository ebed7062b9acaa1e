#pragma once

#include <QString>
#include <QtGlobal>

class DataControl;
class QTreeWidget;
class QWidget;

/// What the catalogue needs of the window that opened it to requisition parts: the
/// parts list of one service. The catalogue requisitions into it, asks it to refresh,
/// and asks it to reload after names it copied were changed.
class CatalogueParent
{
public:
    virtual ~CatalogueParent() = default;

    /// The parts list window itself (the catalogue's owner while it is shown).
    virtual QWidget* form() = 0;
    /// Its list of requisitioned products: rows keyed "K" & OpremaID; a product dropped
    /// strictly inside this list's rectangle is requisitioned.
    virtual QTreeWidget* ListView1() = 0;
    /// Its binding of the service's InvoiceData rows.
    virtual DataControl* Data1() = 0;
    virtual qint64 ServiceID() const = 0;
    /// Reloads the list after a requisition and gives it the focus.
    virtual void TrebovanjeRefresh(bool UnsortIt = false) = 0;
    /// Re-reads the rows keeping the selected one (after names were rewritten).
    virtual void UpdateDATA(const QString& KeyToBeSelected = {}, bool Unsort = false) = 0;
};
