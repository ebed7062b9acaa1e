#pragma once

// Stand-in for the quick filters, the report options dialog and the text report
// until they land: the frmMain members of their names forward here and only say in
// the status bar what would have run; the filter state and the status bar's filter
// panel follow as the main window expects.

#include <QObject>
#include <QString>

class frmMain;

class FiltersStandIn : public QObject
{
    Q_OBJECT

public:
    explicit FiltersStandIn(frmMain* main);

    bool QuickFilter(qint16 Index);
    void RemoveFilters();
    void RefreshData();
    void CreateReport();
    /// The report options exchange of the View menu.
    void ShowReportOptions();

    QString lastCommand() const { return m_last; }

private:
    void resetFilterState();
    frmMain* m_main;
    QString m_last;
};
