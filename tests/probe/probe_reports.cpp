// Probe commands of the quick filters and the text report, on the database of
// DatabasePath with this run's own saved queries.

#include "tests/probe/Probe.h"

#include "reports/QuickFilters.h"
#include "reports/core/QuickFilterRules.h"
#include "reports/core/TextReport.h"
#include "services/core/ServiceTypeList.h"
#include "shell/core/Clock.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"
#include "tests/reports/FiltersTestHost.h"

#include <memory>

namespace {

using namespace Probe;
using namespace QuickFilterRules;

// The host opens the database and picks the first number whose saved Customers query does not
// exist, then creates its queries under that number, so queries already in the database are left
// alone. Database errors become the probe's Error through GetDAOErrors.
std::unique_ptr<FiltersTestHost> openHost()
{
    auto host = std::make_unique<FiltersTestHost>();
    try {
        host->db = Database::open(databasePath(), SettingsStore::databasePassword());
        host->n = 1;
        // Only the Customers query name is probed. If numbers 1 and 2 are taken, n becomes 3.
        while (host->db.hasQueryDef(queryName(Kind::Customers, host->n)))
            ++host->n;
        host->createQueries();
    } catch (const DbException& e) {
        throw Error{GetDAOErrors(e)};
    }
    host->due =
        SettingsStore::readInt(QStringLiteral("Settings"), QStringLiteral("DueDateDiff"), 5);
    host->stats = false;
    return host;
}

QString queriesText(FiltersTestHost& host)
{
    return savedQueries(host.db, host.n).join(QStringLiteral(" | "));
}

QString quickFilter(const QStringList& a)
{
    const int index = toInt(a.at(0), QStringLiteral("N"));
    if (index < 0 || index >= FilterCount)
        throw Error{QStringLiteral("N must be 0 to 4: %1").arg(a.at(0))};
    if (a.size() > 1) {
        // The clock is fixed before the host is opened and the filter runs, so any use of Clock
        // during them sees TODAY at noon.
        const QDate today = QDate::fromString(a.at(1), QStringLiteral("yyyy-MM-dd"));
        if (!today.isValid())
            throw Error{QStringLiteral("TODAY must be yyyy-MM-dd: %1").arg(a.at(1))};
        Clock::setFixed(QDateTime(today, QTime(12, 0)));
    }
    auto host = openHost();
    QuickFilters filters(host.get());
    const bool matched = filters.QuickFilter(qint16(index));
    QString line =
        (matched ? QStringLiteral("True | ") : QStringLiteral("False | ")) + queriesText(*host);
    if (matched) {
        // What the saved queries now select.
        FilterCounts counts;
        // The slots are indexed by int(k), so this relies on the kinds numbering 0, 1 and 2 in the
        // order customers, computers, services.
        int* count[] = {&counts.customers, &counts.computers, &counts.services};
        for (Kind k : AllKinds)
            *count[int(k)] =
                host->db.scalar(QStringLiteral("SELECT count(*) FROM ") + queryName(k, host->n))
                    .toInt();
        line += QStringLiteral(" | ") + statisticsText(counts);
    }
    return oneLine(line);
}

QString removeFilters(const QStringList&)
{
    auto host = openHost();
    QuickFilters filters(host.get());
    filters.RemoveFilters();
    return queriesText(*host);
}

QString createReport(const QStringList& a)
{
    ReportOptions options;
    options.load();
    QStringList selection;
    // Arguments with '=' are report options; all others make up the selection. The two may be
    // mixed in any order. Each option name maps to a flag in the loaded options, and a name with
    // no flag is refused.
    for (const QString& arg : a.mid(1)) {
        if (!arg.contains(QLatin1Char('='))) {
            selection << arg;
            continue;
        }
        for (const auto& [name, value] : keyValues({arg})) {
            bool* o = options.option(name);
            if (!o)
                throw Error{QStringLiteral("unknown report option: %1").arg(name)};
            *o = toFlag(value, name);
        }
    }
    // The selection is either absent or exactly three values; one or two values are refused.
    if (!selection.isEmpty() && selection.size() != 3)
        throw Error{QStringLiteral("the selection is CUSTOMER COMPUTER SERVICE")};
    TextReport::Selection sel;
    if (!selection.isEmpty()) {
        sel.customerId = toInt(selection.at(0), QStringLiteral("CUSTOMER"));
        sel.computerId = toInt(selection.at(1), QStringLiteral("COMPUTER"));
        const int service = toInt(selection.at(2), QStringLiteral("SERVICE"));
        // A SERVICE of -1 leaves serviceKey unset. Any other value is prefixed with K, so 17
        // becomes "K17".
        if (service != -1)
            sel.serviceKey = QStringLiteral("K%1").arg(service);
    }
    // The currency the program's services list shows, as it reads it at start.
    sel.dinars =
        SettingsStore::readBool(QStringLiteral("Settings"), QStringLiteral("CeneDinarske"), true);
    sel.rate = GetExchangeRate();
    auto host = openHost();
    // The kinds of work as the main window loads them.
    const QStringList types = ServiceTypeList::load(host->db);
    try {
        // Written as it is built, as the program writes it.
        TextFile::StreamWriter file(a.at(0));
        // The report is written into the open file as it is built. The Empty and ClientNotFound
        // outcomes return their texts before commit, so commit is not reached for them.
        const TextReport::Result r =
            TextReport::build(host->db, host->n, options, sel, types, file.text());
        if (r.outcome == TextReport::Result::Outcome::Empty)
            return LoadResStringEx(8007);
        if (r.outcome == TextReport::Result::Outcome::ClientNotFound)
            return LoadResStringEx(8008);
        QString error;
        if (!file.commit(error))
            throw Error{error};
        // The line count is followed by the section-failure text when one section failed, as in
        // "120 lines, " plus that text.
        return QStringLiteral("%1 lines%2")
            .arg(r.lineCount)
            .arg(r.sectionFailed ? QStringLiteral(", ") + LoadResStringEx(8009) : QString());
    } catch (const DbException& e) {
        throw Error{GetDAOErrors(e)};
    }
}

const Registrar reg{{
    {QStringLiteral("QuickFilter"), QStringLiteral("N [TODAY]"), 1, 2, quickFilter},
    {QStringLiteral("RemoveFilters"), QString(), 0, 0, removeFilters},
    {QStringLiteral("CreateReport"),
     QStringLiteral("FILE [OPTION=True|False...] [CUSTOMER COMPUTER SERVICE]"), 1, -1,
     createReport},
}};

} // namespace
