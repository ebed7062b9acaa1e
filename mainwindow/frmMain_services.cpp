// The services list hosted by the main window: the window's side of ServicesHost and
// its members of the list's names, which forward to the list.

#include "mainwindow/frmMain.h"

#include <QCheckBox>

#include "data/DbError.h"
#include "records/core/Records.h"
#include "services/ServicesHost.h"
#include "services/ServicesList.h"
#include "services/frmDetails.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/RecordPicker.h"

#include <QAction>

/// The main window as the services list's host; its members read and call the window's own.
class MainServicesHost : public ServicesHost
{
public:
    explicit MainServicesHost(frmMain& w) : m(w) {}

    QWidget* HostWindow() override { return &m; }
    DataControl& ServicesData() override { return *m.data(2); }
    Database& CustomersDatabase() override { return m.data(0)->Database(); }
    qint64 SelectedMachineID() const override { return m.selectedKey(1); }
    int SelectedTab() const override { return m.selectedTab(); }
    int QueryDefIndex() const override { return m.queryDefIndex(); }
    void EnableToolbarButton(const QString& key, bool enabled) override
    {
        if (QAction* a = m.toolbarButton(key))
            a->setEnabled(enabled);
    }
    void SetStatusText(const QString& text, bool remember) override
    {
        m.SetStatusText(text, remember);
    }
    void UpdateToolbarButtons() override { m.UpdateToolbarButtons(); }
    void DeleteRecord(int recordKind) override { m.DeleteRecord(recordKind); }
    void ShowServicesPopup(const QPoint& globalPos) override { m.showServicesPopup(globalPos); }
    void ComputerDeletedElsewhere() override { m.serviceComputerGone(); }
    QString Text1(int index) const override { return m.boxText(index); }
    void SetText1(int index, const QString& text) override { m.setBoxText(index, text); }
    ServiceSort::State SortState() const override
    {
        return {m.lvwSorted(), m.lvwSortField(), m.lvwSortOrder()};
    }
    void SetSortState(const ServiceSort::State& s) override
    {
        m.setSortState(s.sorted, s.field, s.order);
    }
    qint16 DefaultGST() const override { return m.DefaultGST; }
    QStringList ServiceTypeNames() const override { return m.serviceTypeNames(); }
    void SetServiceTypeNames(const QStringList& names) override { m.setServiceTypeNames(names); }
    frmDetails* DetailsForm() override { return m.DetailsForm; }
    InvoiceSource CustomerForInvoice() const override
    {
        InvoiceSource s;
        s.customerIsFirm = m.Check1 && m.Check1->isChecked();
        s.surname = m.boxText(0);
        s.givenName = m.boxText(1);
        s.pidNo = m.boxText(4);
        s.firmName = m.boxText(6);
        s.street = m.boxText(7);
        s.city = m.boxText(8);
        s.zip = m.boxText(10);
        return s;
    }
    QIcon ImageListIcon(int list, const QString& key) const override
    {
        return m.imageList(list).icon(key);
    }

private:
    frmMain& m;
};

void frmMain::createServicesList()
{
    m_servicesHost = std::make_unique<MainServicesHost>(*this);
    m_services = new ServicesList(*m_servicesHost, ListView1, this);
}

void frmMain::serviceComputerGone()
{
    DbEngine::clearErrors();
    const QString message = Records::deletedElsewhereText(shownRecordText(1));
    if (shownCustomerGone()) {
        // The computer went with its customer: the customers are read again, then the
        // computers of the one now shown.
        showRecordsAsTheyAre(0, Combo1[0]->shownKey(), Records::NoKey, QString());
        readComputersAgain();
    } else {
        showRecordsAsTheyAre(1, Combo1[1]->shownKey(), Records::NoKey, QString());
    }
    // The services are those of the computer now shown, so that the next new service is
    // saved for the computer the person sees.
    try {
        refreshBinding(2, servicesQuery());
        FillServicesListView(QString());
    } catch (const std::exception& e) {
        const QString failure = GetDAOErrors(e);
        DbEngine::clearErrors();
        msgBox(failure, MsgIcon::Critical, MsgButtons::Ok);
    }
    UpdateServiceButtons();
    UpdateToolbarButtons();
    // Said once the records are shown as they now are.
    msgBox(message, MsgIcon::Exclamation, MsgButtons::Ok);
}

ServicesList* frmMain::servicesList() const
{
    return m_services;
}

bool frmMain::CreateListViewColumns(QString& ErrText)
{
    return m_services->CreateListViewColumns(ErrText);
}
void frmMain::FillServicesListView(const QString& SelectKey)
{
    m_services->FillServicesListView(SelectKey);
}
void frmMain::LoadServiceTypes()
{
    m_services->LoadServiceTypes();
}
void frmMain::UpdateServiceButtons()
{
    m_services->UpdateServiceButtons();
}
void frmMain::ShowServiceDetails(qint16 Mode)
{
    m_services->ShowServiceDetails(Mode);
}
void frmMain::DeleteSelectedService()
{
    m_services->DeleteSelectedService();
}
void frmMain::EditServicePriceList()
{
    m_services->EditServicePriceList();
}
void frmMain::ShowPrintInvoice(qint32 OpenType)
{
    m_services->ShowPrintInvoice(OpenType);
}
void frmMain::UnsortServices()
{
    m_services->UnsortServices();
}
void frmMain::ShowLegend()
{
    m_services->ShowLegend();
}
