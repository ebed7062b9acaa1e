/*
 * Builds and keeps the services list's columns and toolbar buttons for the main window, recording
 * each command's name in m_last. frmMain's service members forward to ServicesStandIn, which reads
 * the window's state (selected tab, toolbar actions, data controls) back through frmMain. Column
 * captions come from resource strings and widths and order from the stored Settings; service type
 * names are read once from the ServiceTypes table of the first data control.
 */
#include "mainwindow/ServicesStandIn.h"

#include "mainwindow/frmMain.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/Twips.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"

#include <QAction>
#include <QHeaderView>
#include <QTreeWidget>

ServicesStandIn::ServicesStandIn(frmMain* main, QTreeWidget* list)
    : QObject(main), m_main(main), ListView1(list)
{}

bool ServicesStandIn::CreateListViewColumns(QString& ErrText)
{
    ErrText.clear();
    try {
        // Column keys by logical index, kept in each header item's Qt::UserRole so a column is
        // known by key once the person has moved it.
        static const QStringList keys{QStringLiteral("ServiceStarted"),
                                      QStringLiteral("ServiceToBeFinished"),
                                      QStringLiteral("ServiceFinished"),
                                      QStringLiteral("Price"),
                                      QStringLiteral("Discount"),
                                      QStringLiteral("GST"),
                                      QStringLiteral("Paid")};
        // Price (column 3) and Paid (column 6) carry the currency mark; captions are resource
        // strings 151 to 157.
        const QString mark = CeneDinarske ? QStringLiteral(" [DIN]") : QStringLiteral(" [EUR]");
        QStringList captions;
        for (int i = 0; i < 7; ++i) {
            QString c = LoadResStringEx(151 + i);
            if (i == 3 || i == 6)
                c += mark;
            captions << c;
        }
        ListView1->setColumnCount(7);
        ListView1->setHeaderLabels(captions);
        for (int i = 0; i < 7; ++i)
            ListView1->headerItem()->setData(i, Qt::UserRole, keys[i]);
        const QString S = QStringLiteral("Settings");
        // Widths are stored in twips, 1440 each by default; an entry that is missing falls back to
        // 1440, and each is converted by Twips::toPixels.
        const QStringList widths =
            SettingsStore::read(S, QStringLiteral("LVWColumnWidths"),
                                QStringLiteral("1440;1440;1440;1440;1440;1440;1440"))
                .split(QLatin1Char(';'));
        const QStringList positions = SettingsStore::read(S, QStringLiteral("LVWColumnPositions"),
                                                          QStringLiteral("1;2;3;4;5;6;7"))
                                          .split(QLatin1Char(';'));
        QHeaderView* header = ListView1->header();
        header->setSectionsMovable(true);
        for (int i = 0; i < 7; ++i) {
            const float w = i < widths.size() ? StrToSingle(widths[i]) : 1440.0f;
            header->resizeSection(i, Twips::toPixels(int(w)));
        }
        // Positions are stored 1-based by logical column: "2;1;3;4;5;6;7" moves column 0 to visual
        // place 1. Entries that are missing, not numbers or outside 1 to 7 leave their column
        // where it is.
        for (int i = 0; i < 7 && i < positions.size(); ++i) {
            bool ok = false;
            const int pos = positions[i].trimmed().toInt(&ok) - 1;
            if (ok && pos >= 0 && pos < 7)
                header->moveSection(header->visualIndex(i), pos);
        }
        return true;
    } catch (const std::exception& e) {
        // Resource string 167 followed by the exception's text after "[0]".
        ErrText = LoadResStringEx(167) + QStringLiteral("\r\n[0] ") + QString::fromUtf8(e.what());
        return false;
    }
}

void ServicesStandIn::FillServicesListView(const QString& SelectKey)
{
    // SelectKey is not used: the list is only emptied.
    Q_UNUSED(SelectKey)
    ListView1->clear();
    // With the list empty, this disables the four service buttons.
    UpdateServiceButtons();
    m_main->UpdateToolbarButtons();
}

void ServicesStandIn::LoadServiceTypes()
{
    // Names are loaded once; a failed read sets none, so the next call tries again.
    if (!m_main->serviceTypeNames().isEmpty())
        return;
    try {
        Recordset rs = m_main->data(0)->Database().openRecordset(QStringLiteral("ServiceTypes"),
                                                                 RecordsetType::Snapshot);
        QStringList names;
        while (!rs.eof()) {
            names << rs.field(QStringLiteral("Service")).toString();
            rs.moveNext();
        }
        m_main->setServiceTypeNames(names);
    } catch (...) {
    }
}

void ServicesStandIn::UpdateServiceButtons()
{
    // On only while tab 3 is selected and the list has items; actions not found are skipped.
    const bool on = m_main->selectedTab() == 3 && ListView1->topLevelItemCount() > 0;
    for (const char* key : {"PriceList", "Invoice", "Quotation", "EditRecord"})
        if (QAction* a = m_main->toolbarButton(QString::fromLatin1(key)))
            a->setEnabled(on);
}

void ServicesStandIn::ShowServiceDetails(qint16 Mode)
{
    m_last = QStringLiteral("ShowServiceDetails(%1)").arg(Mode);
}

void ServicesStandIn::DeleteSelectedService()
{
    m_last = QStringLiteral("DeleteSelectedService");
}

void ServicesStandIn::EditServicePriceList()
{
    m_last = QStringLiteral("EditServicePriceList");
}

void ServicesStandIn::ShowPrintInvoice(qint32 OpenType)
{
    m_last = QStringLiteral("ShowPrintInvoice(%1)").arg(OpenType);
}

void ServicesStandIn::UnsortServices()
{
    m_last = QStringLiteral("UnsortServices");
    // Sorting goes off, with ServiceStarted ascending as the key and order kept.
    m_main->setSortState(false, QStringLiteral("ServiceStarted"), QStringLiteral("ASC"));
}

void ServicesStandIn::ShowLegend()
{
    m_last = QStringLiteral("ShowLegend");
}

// --- frmMain's members of the services list, forwarded to the stand-in.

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
