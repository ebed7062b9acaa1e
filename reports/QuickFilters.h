#pragma once

#include "reports/core/ReportOptions.h"

#include <QObject>
#include <QString>

class FiltersHost;

/// The quick filters, their removal, the refresh, the report options and the text
/// report of the main window, which hosts one instance and forwards its members of the
/// same names here. Each filter rewrites the host instance's three saved queries, so
/// everything that reads them (the pickers, the services list, the report) sees only
/// the matching records.
class QuickFilters : public QObject
{
    Q_OBJECT

public:
    explicit QuickFilters(FiltersHost* host, QObject* parent = nullptr);

    /// Applies filter Index (0 to 4), reading one state of the file from the keys to the
    /// lists. False when it matched nothing or the file is held elsewhere (the filter in
    /// force and everything shown stay as they were), or when it failed: the saved
    /// queries, and the bindings if they were read anew, are put back and the error is
    /// shown. Leaves the toolbar to the caller.
    bool QuickFilter(qint16 Index);
    /// Back to the whole tables; shows no message and lets no failure through.
    void RemoveFilters();
    /// RemoveFilters with the services list's currency mark set anew.
    void RefreshData();
    /// The status bar's "Filter" panel: the caption of filter Index, or taken away.
    void SetFilterPanel(qint32 Index, bool Remove);
    /// Writes Report.txt into the program's folder and opens it.
    void CreateReport();
    /// The View menu's report options exchange with frmReportOptions.
    void ShowReportOptions();

    /// -1 when no filter is in force, else the filter's index.
    qint32 CurrentFilter = -1;
    /// The sixteen report options, read by LoadSettings and written by SaveSettings.
    ReportOptions Options;
    void LoadSettings() { Options.load(); }
    void SaveSettings() const { Options.save(); }

    /// The report's path: the program folder's "Report.txt".
    static QString reportPath();

private:
    /// Re-reads the three bindings over the saved queries and refills the pickers and
    /// the list. trap: a failing step is skipped and the next one runs.
    void reload(bool trap);
    void removeOrRefresh(int statusText, bool refresh);

    FiltersHost* m_host;
    /// The set of key tables the filter in force reads (QuickFilterRules::KeyTables).
    int m_keySet = 0;
};
