#include "reports/QuickFilters.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "reports/FiltersHost.h"
#include "reports/core/QuickFilterRules.h"
#include "reports/core/TextReport.h"
#include "reports/frmReportOptions.h"
#include "shell/core/Clock.h"
#include "shell/core/Prompter.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

#include <functional>
#include <optional>

using namespace QuickFilterRules;

namespace {

QString errorText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbException*>(&e))
        return GetDAOErrors(*db);
    return QString::fromLocal8Bit(e.what());
}

// Runs a step; with trap a failure is dropped and the caller goes on.
void step(bool trap, const std::function<void()>& f)
{
    if (!trap) {
        f();
        return;
    }
    try {
        f();
    } catch (const std::exception&) {
        DbEngine::clearErrors();
    }
}

// Takes the one read of the file that every later step of a command reads, so they all
// see one state of it. When another program holds the file, it is said in the engine's
// words after one busy wait, with the status text and pointer put back, and false is
// returned: nothing has been read again or changed. Any other failure (no database
// open) is left to the steps, which each meet it.
bool readOnce(FiltersHost& h, std::optional<ReadTransaction>& read)
{
    try {
        read.emplace(h.filtersDatabase());
    } catch (const std::exception& e) {
        const auto* db = dynamic_cast<const DbException*>(&e);
        if (db && db->kind() == DbErrorKind::Busy) {
            const QString text = errorText(e);
            DbEngine::clearErrors();
            h.SetStatusText(QString(), false);
            Prompter::instance().setWaitCursor(false);
            msgBox(text, MsgIcon::Critical);
            return false;
        }
        DbEngine::clearErrors();
    }
    return true;
}

} // namespace

QuickFilters::QuickFilters(FiltersHost* host, QObject* parent) : QObject(parent), m_host(host) {}

QString QuickFilters::reportPath()
{
    return programFile(QStringLiteral("Report.txt"));
}

void QuickFilters::reload(bool trap)
{
    FiltersHost& h = *m_host;
    const int n = h.QueryDefIndex();
    step(trap, [&] {
        h.rebind(0, customersSource(n));
        h.FillCustomersCombo();
    });
    step(trap, [&] {
        h.rebind(1, computersSource(n, h.selectedKey(0)));
        h.FillComputersCombo();
    });
    h.setComboLastIndex(1, -1);
    step(trap, [&] {
        h.rebind(
            2, servicesSource(n, h.selectedKey(1),
                              servicesOrderBy(h.LVWSorted(), h.LVWSortField(), h.LVWSortOrder())));
        h.FillServicesListView(QString());
    });
}

bool QuickFilters::QuickFilter(qint16 Index)
{
    FiltersHost& h = *m_host;
    Prompter& p = Prompter::instance();
    h.SetStatusText(LoadResStringEx(8001), false);
    p.setWaitCursor(true);
    // One state of the file from the keys to the lists, as for a refresh; ended before
    // any message, which must not keep other workstations from saving.
    std::optional<ReadTransaction> read;
    if (!readOnce(h, read))
        return false;
    const int n = h.QueryDefIndex();
    Database& db = h.filtersDatabase();
    QStringList previous;
    FilterCounts counts;
    // The set of key tables the saved queries do not read now.
    const KeyTables next{n, m_keySet == 0 ? 1 : 0};
    bool rebinding = false;
    try {
        previous = savedQueries(db, n);
        counts = fillKeyTables(db, next, Index, h.DueDateDiff(), Clock::today());
        DbEngine::idle();
        if (counts.empty()) {
            step(true, [&] { dropKeyTables(db, next); });
            read.reset();
            h.SetStatusText(QString(), false);
            p.setWaitCursor(false);
            msgBox(LoadResStringEx(8002), MsgIcon::Information);
            return false;
        }
        for (Kind k : AllKinds) {
            makeQueryTemporary(db, k, n);
            db.setQueryDefSql(queryName(k, n), filteredSql(k, next));
        }
        DbEngine::idle();
        rebinding = true;
        reload(false);
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        // Back to what was shown before: the saved queries, then the bindings over them
        // when they were read anew. Before that nothing shown was read again.
        if (!previous.isEmpty())
            step(true, [&] { restoreQueries(db, n, previous); });
        step(true, [&] { dropKeyTables(db, next); });
        if (rebinding)
            reload(true);
        read.reset();
        DbEngine::clearErrors();
        h.SetStatusText(QString(), false);
        p.setWaitCursor(false);
        msgBox(text, MsgIcon::Critical);
        return false;
    }
    // The keys of the filter before are read by nothing now.
    step(true, [&] { dropKeyTables(db, KeyTables{n, m_keySet}); });
    read.reset();
    m_keySet = next.set;
    h.SetStatusText(QString(), false);
    CurrentFilter = Index;
    SetFilterPanel(Index, false);
    p.setWaitCursor(false);
    if (h.ShowMsgBoxFilterResults())
        msgBox(statisticsText(counts), MsgIcon::Information);
    return true;
}

void QuickFilters::removeOrRefresh(int statusText, bool refresh)
{
    FiltersHost& h = *m_host;
    h.SetStatusText(LoadResStringEx(statusText), false);
    Prompter::instance().setWaitCursor(true);
    // Every step reads one state of the file, held from here to the end: another
    // program that holds the file is met once, after one busy wait, and then nothing
    // has been read again or changed, so the tabs and the filter stay as they were.
    std::optional<ReadTransaction> read;
    if (!readOnce(h, read))
        return;
    const int n = h.QueryDefIndex();
    int whole = 0;
    for (Kind k : AllKinds)
        step(true, [&] {
            h.filtersDatabase().setQueryDefSql(queryName(k, n), wholeTableSql(k));
            DbEngine::idle();
            ++whole;
        });
    // Keys no saved query reads any more; kept while one might still read them.
    if (whole == 3)
        for (int set : {0, 1})
            step(true, [&] { dropKeyTables(h.filtersDatabase(), KeyTables{n, set}); });
    if (refresh)
        step(true, [&] {
            h.setCurrencyMark(CeneDinarske ? QStringLiteral(" [DIN]") : QStringLiteral(" [EUR]"));
        });
    reload(true);
    read.reset();
    CurrentFilter = -1;
    step(true, [&] { SetFilterPanel(CurrentFilter, true); });
    step(true, [&] { h.resetFilterButtons(); });
    h.SetStatusText(QString(), false);
    Prompter::instance().setWaitCursor(false);
    DbEngine::clearErrors();
}

void QuickFilters::RemoveFilters()
{
    removeOrRefresh(8004, false);
}

void QuickFilters::RefreshData()
{
    removeOrRefresh(8005, true);
}

void QuickFilters::SetFilterPanel(qint32 Index, bool Remove)
{
    if (Remove)
        m_host->removeFilterPanel();
    else
        m_host->showFilterPanel(filterCaption(Index));
}

void QuickFilters::CreateReport()
{
    FiltersHost& h = *m_host;
    Prompter& p = Prompter::instance();
    h.SetStatusText(LoadResStringEx(8006), false);
    p.setWaitCursor(true);
    auto done = [&] {
        h.SetStatusText(QString(), false);
        p.setWaitCursor(false);
    };
    // Written as it is built: the whole database makes a file of a few hundred MB.
    TextFile::StreamWriter file(reportPath());
    TextReport::Result r;
    try {
        DbEngine::idle();
        TextReport::Selection sel;
        sel.customerId = h.selectedKey(0);
        sel.computerId = h.selectedKey(1);
        sel.serviceKey = h.selectedServiceKey();
        sel.dinars = CeneDinarske;
        sel.rate = KursKupovni;
        r = TextReport::build(h.filtersDatabase(), h.QueryDefIndex(), Options, sel,
                              h.ServiceTypeNames(), file.text());
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        DbEngine::clearErrors();
        done();
        msgBox(LoadResStringEx(8009) + QStringLiteral("\r\n\r\n") + text, MsgIcon::Critical);
        return;
    }
    if (r.outcome != TextReport::Result::Outcome::Written) {
        done();
        msgBox(LoadResStringEx(r.outcome == TextReport::Result::Outcome::Empty ? 8007 : 8008),
               MsgIcon::Exclamation);
        return;
    }
    QString writeError;
    const bool written = file.commit(writeError);
    // Only a file that was written is opened: an older report would pass for this one.
    if (written)
        ShellOpen(h.hostWindow(), reportPath());
    done();
    if (!written)
        msgBox(LoadResStringEx(8009) + QStringLiteral("\r\n\r\n") + writeError, MsgIcon::Critical);
    else if (r.sectionFailed)
        msgBox(LoadResStringEx(8009), MsgIcon::Critical);
}

void QuickFilters::ShowReportOptions()
{
    frmReportOptions dialog(m_host->hostWindow());
    dialog.setOptions(Options);
    dialog.Display();
    if (!dialog.Cancelled())
        Options = dialog.options();
}
