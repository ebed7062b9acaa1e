#pragma once

// What the quick filters and the text report need of the window that hosts them (the
// main window). Binding kinds: 0 customers, 1 computers, 2 services.

#include <QString>
#include <QStringList>

class Database;
class QWidget;

class FiltersHost
{
public:
    virtual ~FiltersHost() = default;

    /// The open database of the customers binding.
    virtual Database& filtersDatabase() = 0;
    /// The number n of this instance's saved queries QDCustomers n, QDComputers n, QDServices n.
    virtual int QueryDefIndex() const = 0;
    virtual int DueDateDiff() const = 0;
    virtual bool ShowMsgBoxFilterResults() const = 0;

    /// Sets binding k's record source and reads it again; throws on failure.
    virtual void rebind(int k, const QString& recordSource) = 0;
    virtual void FillCustomersCombo() = 0;
    virtual void FillComputersCombo() = 0;
    virtual void FillServicesListView(const QString& SelectKey) = 0;
    /// The key (item data) of picker k's selected entry, -1 when none.
    virtual qint64 selectedKey(int k) const = 0;
    virtual void setComboLastIndex(int k, int index) = 0;
    /// The services list's sort state (the window keeps it guarded).
    virtual bool LVWSorted() const = 0;
    virtual QString LVWSortField() const = 0;
    virtual QString LVWSortOrder() const = 0;
    /// The key of the services list's selected row ("K" + ID), "" when none.
    virtual QString selectedServiceKey() const = 0;
    /// The main window's names of the kinds of work (ServiceTypeList::load).
    virtual QStringList ServiceTypeNames() const = 0;
    /// Captions of the Price and Paid columns end in the currency mark (" [DIN]" or
    /// " [EUR]").
    virtual void setCurrencyMark(const QString& mark) = 0;

    virtual void SetStatusText(const QString& Text, bool Remember = false) = 0;
    /// The status bar's "Filter" panel: shown first with caption, or taken away.
    virtual void showFilterPanel(const QString& caption) = 0;
    virtual void removeFilterPanel() = 0;
    /// No filter in force: "RemoveFilter" disabled, every "ApplyFilter" entry enabled.
    virtual void resetFilterButtons() = 0;
    /// The owner of the windows and messages the component opens.
    virtual QWidget* hostWindow() = 0;
};
