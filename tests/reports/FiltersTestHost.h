#pragma once

// A host for the filter component in tests: three "bindings" that read their record
// source into a list of keys, pickers that select the first record, and a log of what
// the component asked of the window.

#include "data/Database.h"
#include "reports/FiltersHost.h"

#include <QList>
#include <QStringList>

class FiltersTestHost : public FiltersHost
{
public:
    Database db;
    int n = 1;
    int due = 5;
    bool stats = true;
    bool sorted = false;
    QString sortField = QStringLiteral("ServiceStarted"), sortOrder = QStringLiteral("ASC");
    QString serviceKey;
    QStringList typeNames;

    QString sources[3];
    QList<qint64> rows[3]; ///< keys read by each binding's last rebind
    qint64 picked[2] = {-1, -1};
    /// A customer the picker selects when listed (else the first).
    qint64 preferCustomer = -1;
    QList<qint64> listed; ///< the services list
    int comboLastIndex1 = 5;
    QStringList status;
    QString panel;
    bool panelShown = false;
    int buttonResets = 0;
    QString currencyMark;
    /// Binding whose next rebind fails (-1: none).
    int failRebind = -1;

    Database& filtersDatabase() override { return db; }
    int QueryDefIndex() const override { return n; }
    int DueDateDiff() const override { return due; }
    bool ShowMsgBoxFilterResults() const override { return stats; }
    void rebind(int k, const QString& source) override
    {
        sources[k] = source;
        if (failRebind == k) {
            failRebind = -1;
            DbEngine::raise(
                DbException(DbErrorKind::Other, 3078, QStringLiteral("Binding failed")));
        }
        // The keys of the rows, as the main window's customers binding reads them.
        static const char* const keys[] = {"CustID", "MachineID", "ID"};
        rows[k].clear();
        Recordset rs = db.openRecordset(
            QStringLiteral("SELECT %1 FROM (%2)").arg(QLatin1String(keys[k]), source),
            RecordsetType::Snapshot);
        if (!rs.bof() || !rs.eof())
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                rows[k] << rs.field(0).toLongLong();
    }
    void FillCustomersCombo() override
    {
        picked[0] = rows[0].contains(preferCustomer) ? preferCustomer : rows[0].value(0, -1);
    }
    void FillComputersCombo() override { picked[1] = rows[1].value(0, -1); }
    void FillServicesListView(const QString&) override { listed = rows[2]; }
    qint64 selectedKey(int k) const override { return picked[k]; }
    void setComboLastIndex(int k, int index) override
    {
        if (k == 1)
            comboLastIndex1 = index;
    }
    bool LVWSorted() const override { return sorted; }
    QString LVWSortField() const override { return sortField; }
    QString LVWSortOrder() const override { return sortOrder; }
    QString selectedServiceKey() const override { return serviceKey; }
    QStringList ServiceTypeNames() const override { return typeNames; }
    void setCurrencyMark(const QString& mark) override { currencyMark = mark; }
    void SetStatusText(const QString& text, bool) override { status << text; }
    void showFilterPanel(const QString& caption) override
    {
        panel = caption;
        panelShown = true;
    }
    void removeFilterPanel() override
    {
        panel.clear();
        panelShown = false;
    }
    void resetFilterButtons() override { ++buttonResets; }
    QWidget* hostWindow() override { return nullptr; }

    /// Creates the instance's three saved queries over the whole tables.
    void createQueries()
    {
        for (const char* q : {"QDCustomers", "QDComputers", "QDServices"})
            db.createQueryDef(QString::fromLatin1(q) + QString::number(n),
                              QStringLiteral("SELECT * FROM ") + QString::fromLatin1(q + 2), true);
    }
};
