// The quick filters and the text report hosted by the main window: the window's side
// of FiltersHost, its members of the component's names, and the status bar's filter
// panel.

#include "mainwindow/frmMain.h"

#include "data/Database.h"
#include "mainwindow/core/MainRules.h"
#include "records/core/SaveRules.h"
#include "reports/FiltersHost.h"
#include "reports/QuickFilters.h"
#include "services/ServicesList.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

/// The main window as the quick filters' host; its members read and call the window's own.
class MainFiltersHost : public FiltersHost
{
public:
    explicit MainFiltersHost(frmMain& w) : m(w) {}

    Database& filtersDatabase() override { return m.data(0)->Database(); }
    int QueryDefIndex() const override { return m.queryDefIndex(); }
    int DueDateDiff() const override { return m.DueDateDiff; }
    bool ShowMsgBoxFilterResults() const override { return m.ShowMsgBoxFilterResults; }
    void rebind(int k, const QString& recordSource) override
    {
        DataControl* d = m.data(k);
        d->setRecordSource(recordSource);
        DbEngine::idle();
        // The window settled the records shown before the filter ran (settleShownRecord,
        // which stops the filter when a write fails): nothing held here is to be kept.
        d->Refresh(RefreshMode::DiscardChanges);
    }
    void FillCustomersCombo() override { m.FillCustomersCombo(); }
    void FillComputersCombo() override { m.FillComputersCombo(); }
    void FillServicesListView(const QString& SelectKey) override
    {
        m.FillServicesListView(SelectKey);
    }
    qint64 selectedKey(int k) const override { return m.selectedKey(k); }
    void setComboLastIndex(int k, int index) override { m.ComboLastIndex[k] = index; }
    bool LVWSorted() const override { return m.lvwSorted(); }
    QString LVWSortField() const override { return m.lvwSortField(); }
    QString LVWSortOrder() const override { return m.lvwSortOrder(); }
    QString selectedServiceKey() const override { return m.servicesList()->SelectedKey(); }
    QStringList ServiceTypeNames() const override { return m.serviceTypeNames(); }
    void setCurrencyMark(const QString& mark) override
    {
        QTreeWidgetItem* header = m.listView()->headerItem();
        for (int c : {3, 6})
            if (c < m.listView()->columnCount())
                header->setText(c, LoadResStringEx(151 + c) + mark);
    }
    void SetStatusText(const QString& Text, bool Remember) override
    {
        m.SetStatusText(Text, Remember);
    }
    void showFilterPanel(const QString& caption) override { m.showFilterPanel(caption); }
    void removeFilterPanel() override { m.removeFilterPanel(); }
    void resetFilterButtons() override
    {
        if (QAction* a = m.toolbarButton(QStringLiteral("RemoveFilter")))
            a->setEnabled(false);
        for (const QString& key : MainRules::filterKeys())
            if (QAction* a = m.applyFilterEntry(key))
                a->setEnabled(true);
    }
    QWidget* hostWindow() override { return &m; }

private:
    frmMain& m;
};

void frmMain::createQuickFilters()
{
    m_filtersHost = std::make_unique<MainFiltersHost>(*this);
    m_filters = new QuickFilters(m_filtersHost.get(), this);
}

int frmMain::currentFilter() const
{
    return m_filters->CurrentFilter;
}

void frmMain::setCurrentFilter(int f)
{
    m_filters->CurrentFilter = f;
}

ReportOptions& frmMain::reportOptions()
{
    return m_filters->Options;
}

bool frmMain::settleShownRecord()
{
    // A changed record is saved (or dropped) by the window's rules before the bindings
    // are read again; 0 means the person chose to correct it, so nothing is rebound.
    if (!m_lastOpenOk)
        return true;
    return SaveRecord(selectedTab()) != 0 && writePendingChanges();
}

bool frmMain::writePendingChanges()
{
    // A change that raised no change flag (a date: the save rules do not see it) is
    // written as a move to another record writes it, without a question. A failed
    // write keeps it, as a failed save does.
    bool written = true;
    for (int k : {0, 1}) {
        DataControl* d = Data1[k];
        if (d->isAddingNew() || !d->hasUnsavedChanges())
            continue;
        DbEngine::clearErrors();
        try {
            d->UpdateRecord();
        } catch (const std::exception& e) {
            if (RecordBinding::rowDeletedElsewhere(e)) {
                // Its record is gone: the change goes with it, and nothing is held up.
                recordDeletedElsewhere(k);
                continue;
            }
            written = false;
            msgBox(Records::saveErrorText(1044, k + 1, GetDAOErrors()), MsgIcon::Critical,
                   MsgButtons::Ok);
        }
        DbEngine::clearErrors();
    }
    return written;
}

bool frmMain::QuickFilter(qint16 Index)
{
    if (!settleShownRecord())
        return false;
    return m_filters->QuickFilter(Index);
}
void frmMain::RemoveFilters()
{
    if (settleShownRecord())
        m_filters->RemoveFilters();
}
void frmMain::RefreshData()
{
    if (settleShownRecord())
        m_filters->RefreshData();
}
void frmMain::CreateReport()
{
    m_filters->CreateReport();
}
void frmMain::ShowReportOptions()
{
    m_filters->ShowReportOptions();
}
void frmMain::SetFilterPanel(qint32 Index, bool Remove)
{
    m_filters->SetFilterPanel(Index, Remove);
}

void frmMain::showFilterPanel(const QString& caption)
{
    if (!m_filterPanel) {
        m_filterPanel = new QLabel(StatusBar1);
        m_filterPanel->setObjectName(QStringLiteral("Filter"));
        m_filterPanel->installEventFilter(this);
        StatusBar1->insertWidget(0, m_filterPanel);
        m_filterPanel->show();
    }
    m_filterPanel->setText(caption);
}

void frmMain::removeFilterPanel()
{
    if (m_filterPanel) {
        StatusBar1->removeWidget(m_filterPanel);
        delete m_filterPanel;
        m_filterPanel = nullptr;
    }
}
