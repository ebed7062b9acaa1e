#pragma once

// A small stand-in for the main window around the services list: the services binding
// over the fixture's per-instance query, the toolbar buttons, the two boxes and the
// sort state as plain values, and a record of what the list asked of it.

#include "data/Database.h"
#include "services/ServicesHost.h"
#include "services/ServicesList.h"
#include "services/frmDetails.h"
#include "services/frmLegend.h"
#include "tests/support/TestDatabase.h"
#include "widgets/DataControl.h"

#include <QHash>
#include <QPoint>
#include <QStyle>
#include <QTreeWidget>
#include <QWidget>

#include "shell/core/SettingsStore.h"

#include <memory>

class ServicesTestHost : public ServicesHost
{
public:
    explicit ServicesTestHost(const QString& databasePath, qint64 machine = 1,
                              ServiceSort::State sort = {})
        : machineId(machine), sortState(sort)
    {
        window.resize(900, 400);
        data.setDatabaseName(databasePath);
        // Windows the list opens (parts list, print dialog) find the file by the setting.
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                             databasePath);
        data.setConnect(QStringLiteral(";Pwd=") + TestDatabase::password());
        data.setRecordSource(QStringLiteral("ServiceTypes"));
        data.Refresh();
        if (!data.Database().hasQueryDef(QStringLiteral("QDServices0")))
            data.Database().createQueryDef(QStringLiteral("QDServices0"),
                                           QStringLiteral("SELECT * FROM Services"), true);
        list = std::make_unique<ServicesList>(*this);
        list->ListView1()->resize(880, 300);
        details = std::make_unique<frmDetails>(&window);
    }

    /// Builds the columns, reads the kinds of work and binds the selected computer.
    void start()
    {
        QString err;
        columnsOk = list->CreateListViewColumns(err);
        columnsError = err;
        list->LoadServiceTypes();
        rebind();
    }
    /// The tab change: binds the selected computer's services and fills the list.
    void rebind()
    {
        data.setRecordSource(list->RecordSourceFor(machineId));
        data.Refresh();
        list->FillServicesListView(QString());
    }
    QStringList keys() const
    {
        QStringList k;
        for (int i = 0; i < list->ListView1()->topLevelItemCount(); ++i)
            k << ServicesList::itemKey(list->ListView1()->topLevelItem(i));
        return k;
    }

    QWidget* HostWindow() override { return &window; }
    DataControl& ServicesData() override { return data; }
    Database& CustomersDatabase() override { return data.Database(); }
    qint64 SelectedMachineID() const override { return machineId; }
    int SelectedTab() const override { return tab; }
    int QueryDefIndex() const override { return 0; }
    void EnableToolbarButton(const QString& key, bool enabled) override { buttons[key] = enabled; }
    void SetStatusText(const QString& text, bool) override { statusLog << text; }
    void UpdateToolbarButtons() override { ++toolbarUpdates; }
    void DeleteRecord(int recordKind) override
    {
        deleteCalls << recordKind;
        if (recordKind == 2)
            list->DeleteSelectedService();
    }
    void ShowServicesPopup(const QPoint& globalPos) override { popups << globalPos; }
    void ComputerDeletedElsewhere() override { ++computersGone; }
    QString Text1(int index) const override { return boxes.value(index); }
    void SetText1(int index, const QString& text) override { boxes[index] = text; }
    ServiceSort::State SortState() const override { return sortState; }
    void SetSortState(const ServiceSort::State& state) override { sortState = state; }
    qint16 DefaultGST() const override { return defaultGST; }
    QStringList ServiceTypeNames() const override { return typeNames; }
    void SetServiceTypeNames(const QStringList& names) override { typeNames = names; }
    frmDetails* DetailsForm() override { return details.get(); }
    QIcon ImageListIcon(int listIndex, const QString& key) const override
    {
        iconRequests << QStringLiteral("%1:%2").arg(listIndex).arg(key);
        if (listIndex == 1) {
            // Loaded once per key, as an image list holds its pictures.
            QIcon& icon = stateIcons[key];
            if (icon.isNull())
                icon = frmLegend::stateIcon(key);
            return icon;
        }
        // The arrows too are drawn once, as the main window's image list holds them.
        QIcon& icon = sortIcons[key];
        if (icon.isNull() && key == QLatin1String("SortUp"))
            icon = window.style()->standardIcon(QStyle::SP_ArrowUp);
        else if (icon.isNull() && key == QLatin1String("SortDown"))
            icon = window.style()->standardIcon(QStyle::SP_ArrowDown);
        return icon;
    }

    QWidget window;
    DataControl data;
    std::unique_ptr<ServicesList> list;
    std::unique_ptr<frmDetails> details;
    qint64 machineId = 1;
    int tab = 3;
    qint16 defaultGST = 0;
    ServiceSort::State sortState;
    QStringList typeNames;
    QHash<QString, bool> buttons;
    QHash<int, QString> boxes;
    QStringList statusLog;
    QList<int> deleteCalls;
    QList<QPoint> popups;
    int toolbarUpdates = 0;
    int computersGone = 0;
    bool columnsOk = false;
    QString columnsError;
    mutable QStringList iconRequests;
    mutable QHash<QString, QIcon> stateIcons;
    mutable QHash<QString, QIcon> sortIcons;
};
