#pragma once

#include "documents/InvoiceSource.h"

#include "services/core/ServiceSort.h"

#include <QIcon>
#include <QString>
#include <QStringList>

class Database;
class DataControl;
class frmDetails;
class QPoint;
class QWidget;

/// What the services list needs of the window that hosts it (the main window). Every
/// member is the host's own: the list only reads and calls them.
class ServicesHost
{
public:
    virtual ~ServicesHost() = default;

    /// The window that owns the list; owner of the dialogs the list opens.
    virtual QWidget* HostWindow() = 0;
    /// Data1(2): the services binding, restricted to the selected computer.
    virtual DataControl& ServicesData() = 0;
    /// The open database of Data1(0), from which the kinds of work are read.
    virtual Database& CustomersDatabase() = 0;
    /// The MachineID of the computer selected in Combo1(1), or -1 when none.
    virtual qint64 SelectedMachineID() const = 0;
    /// The tab selected in TabStrip1: 1 customers, 2 computers, 3 services.
    virtual int SelectedTab() const = 0;
    /// QueryDefIndex: the suffix of this instance's saved query QDServices<n>.
    virtual int QueryDefIndex() const = 0;

    /// Enables or disables the toolbar button with key ("PriceList", "Invoice",
    /// "Quotation", "EditRecord").
    virtual void EnableToolbarButton(const QString& key, bool enabled) = 0;
    /// SetStatusText(Text, Remember): "" shows the remembered default again.
    virtual void SetStatusText(const QString& text, bool remember) = 0;
    virtual void UpdateToolbarButtons() = 0;
    /// DeleteRecord(RecordKind): the window's delete command (asks, then calls
    /// ServicesList::DeleteSelectedService on the services tab).
    virtual void DeleteRecord(int recordKind) = 0;
    /// Shows the services context menu mnuPPopup at a global position, with
    /// mnuPopup(2) as its default entry; the chosen entry reaches
    /// ServicesList::mnuPopup_Click.
    virtual void ShowServicesPopup(const QPoint& globalPos) = 0;

    /// The selected computer is gone from the file (another workstation deleted it, or its
    /// customer): the host says so once and shows the records as they now are, the
    /// services list read again.
    virtual void ComputerDeletedElsewhere() = 0;

    /// The unbound boxes Text1(37) (comment) and Text1(38) (names of the kinds of work).
    virtual QString Text1(int index) const = 0;
    virtual void SetText1(int index, const QString& text) = 0;

    /// LVWSorted, LVWSortField and LVWSortOrder.
    virtual ServiceSort::State SortState() const = 0;
    virtual void SetSortState(const ServiceSort::State& state) = 0;
    /// DefaultGST: the tax percent of a new service.
    virtual qint16 DefaultGST() const = 0;
    /// ServiceTypeNames: as ServiceTypeList::load gives them (element k names type k,
    /// element 0 empty).
    virtual QStringList ServiceTypeNames() const = 0;
    virtual void SetServiceTypeNames(const QStringList& names) = 0;
    /// DetailsForm: the window's one service details dialog (null before the database
    /// opened).
    virtual frmDetails* DetailsForm() = 0;
    /// A picture of the window's image lists: list 1 the service states
    /// ("FinishedPayed" ...), list 2 the column-header arrows ("SortUp", "SortDown",
    /// "Dummy").
    virtual QIcon ImageListIcon(int list, const QString& key) const = 0;
    /// The customer fields of the customer tab that the print dialog shows (the
    /// service's own fields are filled in by the list).
    virtual InvoiceSource CustomerForInvoice() const { return {}; }
};
