/*
 * Keeps the main window's filter state and the status bar's filter panel in step as quick filters
 * are applied and removed, and records each command's name for lastCommand(). frmMain's filter and
 * report members forward to FiltersStandIn, which calls back into frmMain for status text, the
 * current filter, the panel and toolbar actions. SetFilterPanel, defined here for frmMain, makes
 * and deletes the panel label.
 */
#include "mainwindow/FiltersStandIn.h"

#include "mainwindow/core/MainRules.h"
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>

FiltersStandIn::FiltersStandIn(frmMain* main) : QObject(main), m_main(main) {}

bool FiltersStandIn::QuickFilter(qint16 Index)
{
    m_last = QStringLiteral("QuickFilter(%1)").arg(Index);
    // The status text shows only while the filter is set and is cleared once the panel has its
    // caption.
    m_main->SetStatusText(QStringLiteral("Filtering data... Please wait..."));
    m_main->setCurrentFilter(Index);
    m_main->SetFilterPanel(Index, false);
    m_main->SetStatusText(QString());
    return true;
}

// The panel of the current filter goes, -1 then means none; RemoveFilter is disabled and each
// entry of MainRules::filterKeys() enabled again. Actions that cannot be found are skipped.
void FiltersStandIn::resetFilterState()
{
    m_main->SetFilterPanel(m_main->currentFilter(), true);
    m_main->setCurrentFilter(-1);
    if (QAction* a = m_main->toolbarButton(QStringLiteral("RemoveFilter")))
        a->setEnabled(false);
    for (const QString& key : MainRules::filterKeys())
        if (QAction* a = m_main->applyFilterEntry(key))
            a->setEnabled(true);
}

void FiltersStandIn::RemoveFilters()
{
    m_last = QStringLiteral("RemoveFilters");
    m_main->SetStatusText(QStringLiteral("Removing filters... Please wait..."));
    resetFilterState();
    m_main->SetStatusText(QString());
}

void FiltersStandIn::RefreshData()
{
    m_last = QStringLiteral("RefreshData");
    m_main->SetStatusText(QStringLiteral("Refreshing... Please wait..."));
    resetFilterState();
    m_main->SetStatusText(QString());
}

// Neither this nor ShowReportOptions() touches the window: they only record the command.
void FiltersStandIn::CreateReport()
{
    m_last = QStringLiteral("CreateReport");
}

void FiltersStandIn::ShowReportOptions()
{
    m_last = QStringLiteral("ShowReportOptions");
}

// --- frmMain's members of the quick filters and the report, forwarded here.

bool frmMain::QuickFilter(qint16 Index)
{
    return m_filters->QuickFilter(Index);
}
void frmMain::RemoveFilters()
{
    m_filters->RemoveFilters();
}
void frmMain::RefreshData()
{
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
    // Captions by Index, 0 to 4; the range check below keeps lookups inside this table.
    static const char* captions[] = {"FILTER: Finished but not paid services",
                                     "FILTER: Not finished and not paid services",
                                     "FILTER: Not finished but paid services",
                                     "FILTER: Not finished and not paid services with due date",
                                     "FILTER: Not finished but paid services with due date"};
    // Removing ignores Index and does nothing when no panel is shown.
    if (Remove) {
        if (m_filterPanel) {
            StatusBar1->removeWidget(m_filterPanel);
            delete m_filterPanel;
            m_filterPanel = nullptr;
        }
        return;
    }
    if (Index < 0 || Index > 4)
        throw std::out_of_range("Invalid procedure call or argument");
    // Made once and put first in the status bar, with the main window filtering its events; later
    // calls change only its text.
    if (!m_filterPanel) {
        m_filterPanel = new QLabel(StatusBar1);
        m_filterPanel->setObjectName(QStringLiteral("Filter"));
        m_filterPanel->installEventFilter(this);
        StatusBar1->insertWidget(0, m_filterPanel);
        m_filterPanel->show();
    }
    m_filterPanel->setText(QString::fromLatin1(captions[Index]));
}
