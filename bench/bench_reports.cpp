// Times the quick filters and the text report on 50,000 customers, 100,000 computers
// and 100,000 services: each filter until the bindings have read their rows again (the
// customers' keys, the first customer's computers, the first computer's services), and
// the whole report written, each beside the raw query that reads the same
// rows through the data layer, and as their ratio; for the report also the most memory
// the process held while it was written. Run by hand:
//   bench_reports [customers] [report]   ("report": the text report only)
// 200000 customers is four times the shop of the other benchmarks, 500000 ten times.
// The database is made once and kept in QDir::tempPath()/dorvanel-bench.

#include "bench/BenchScale.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "files/WritingMark.h"
#include "reports/QuickFilters.h"
#include "reports/core/QuickFilterRules.h"
#include "reports/core/TextReport.h"
#include "shell/core/Clock.h"
#include "shell/core/ProcessSetup.h"
#include "shell/core/Prompter.h"
#include "shell/core/TextFile.h"
#include "tests/reports/FiltersTestHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace QuickFilterRules;

namespace {

// One password both makes and opens the cached database, so a kept file from an earlier run still
// opens.
const QString password = QStringLiteral("bench-password");
// The fixed date drives every generated service date and also the program clock set in main, so
// date-based filters see the same data on every run.
const QDate Today(2026, 6, 15);

// Returns the kept database for this customer count and builds it only when no file has that name.
// The build goes into a ".part" file that is renamed only after the commit, so an interrupted
// build never leaves a file under the final name. Any leftover part file is deleted first.
QString cachedDatabase(int customers)
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("dorvanel-bench"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("reports-%1.mdb").arg(customers));
    if (QFile::exists(path))
        return path;
    std::printf("making %s ...\n", qPrintable(path));
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    createNewDatabase(part, password);
    {
        Database db = Database::open(part, password);
        Transaction tr(db);
        // Each customer gets two computers with one service each, so 50000 customers give 100000
        // computers and 100000 services.
        for (int c = 1; c <= customers; ++c) {
            db.execute(QStringLiteral("INSERT INTO Customers (CustID, Surname, GivenName, Street, "
                                      "City, ZIP, Country, Phone) VALUES (?, ?, 'Marko', "
                                      "'Ulica 1', 'Beograd', '11000', 'Srbija', '011 555 333')"),
                       {c, QStringLiteral("Petrović%1").arg((quint64(c) * 2654435761u) % 100003u)});
            for (int m = 0; m < 2; ++m) {
                // Machine keys are numbered per customer: customer 1 gets 1 and 2, customer 3 gets
                // 5 and 6.
                const int machine = (c - 1) * 2 + m + 1;
                db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName, "
                                          "Processor, RAMMem, OS) VALUES (?, ?, ?, 'i5', '16 GB', "
                                          "'Linux')"),
                           {machine, c, QStringLiteral("PC %1").arg(machine)});
                // r in 0..999 sets every field of the machine's service. Example r = 12: started
                // 12 days before Today, finished three days later since 12 % 3 is 0, due 12 days
                // after start, price 32, and paid 38.4 since 12 % 4 is 0.
                const int r = int((quint64(machine) * 40503u) % 1000u);
                const QDate started = Today.addDays(-(r % 400));
                const bool finished = r % 3 == 0;
                const double price = r % 10 == 0 ? 0.0 : 20.0 + r;
                const double paid = r % 4 == 0 ? price * 1.2 : (r % 4 == 1 ? 10.0 : 0.0);
                db.execute(
                    QStringLiteral("INSERT INTO Services (MachineID, ServiceStarted, "
                                   "ServiceToBeFinished, ServiceFinished, Price, Discount, GST, "
                                   "Paid, ServiceTypes, Comments) VALUES (?, ?, ?, ?, ?, 0, 20, ?, "
                                   "'1|3', 'Servis')"),
                    {machine, started.toString(QStringLiteral("yyyy-MM-dd 10:00:00")),
                     r % 5 ? started.addDays(r % 30).toString(QStringLiteral("yyyy-MM-dd 00:00:00"))
                           : QStringLiteral("1899-12-31 00:00:00"),
                     finished ? started.addDays(3).toString(QStringLiteral("yyyy-MM-dd 16:00:00"))
                              : QStringLiteral("1899-12-31 00:00:00"),
                     price, paid});
            }
        }
        tr.commit();
    }
    // The rename after the commit publishes the file; any ".lck" file left beside the part name is
    // then deleted.
    QFile::rename(part, path);
    QFile::remove(part + QStringLiteral(".lck"));
    return path;
}

// Runs work the given number of times and returns the fastest run in ms; the start value of 1e12
// is replaced by the first run, and is returned unchanged only when runs is 0.
double best(int runs, const std::function<void()>& work)
{
    double ms = 1e12;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms = std::min(ms, double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

// The ratio is the measured time over the raw time: 2.00 means the program step took twice as long
// as the raw query.
void report(const QString& what, double ms, const char* rawWhat, double rawMs)
{
    std::printf("%-44s %9.2f ms   raw %-28s %9.2f ms   ratio %5.2f\n", qPrintable(what), ms,
                rawWhat, rawMs, ms / rawMs);
}

// Reads the first field of every row of a snapshot and counts the rows; the bof/eof test skips
// moveFirst when the result is empty.
int readAll(Database& db, const QString& sql)
{
    Recordset rs = db.openRecordset(sql, RecordsetType::Snapshot);
    int rows = 0;
    if (!rs.bof() || !rs.eof())
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            rs.field(0);
            ++rows;
        }
    return rows;
}

/// Answers every message with OK and opens nothing.
class QuietPrompter : public Prompter
{
public:
    // Every message returns OK at once without showing anything, so no prompt raised during a
    // filter or the report waits for input.
    MsgResult message(const QString&, const QString&, MsgIcon, MsgButtons, MsgResult) override
    {
        return MsgResult::Ok;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QList<FileFilter>&, const QString&,
                                    bool) override
    {
        return std::nullopt;
    }
    // Reports the target as opened without opening anything.
    OpenTargetResult openTarget(const QString&) override { return OpenTargetResult::Opened; }
    bool showHelp(const QString&, HelpCommand, int) override { return false; }
    void closeHelp() override {}
    void setWaitCursor(bool) override {}
    bool waitCursor() const override { return false; }
    int execDialog(QDialog*) override { return 0; }
    QAction* popupMenu(QMenu*, const QPoint&) override { return nullptr; }
};

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    // Uses the offscreen platform unless the caller chose one, so the bench runs without a
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompter prompter;
    Prompter::install(&prompter);
    // The clock is fixed at 09:00 on the same date the service dates were built from.
    Clock::setFixed(QDateTime(Today, QTime(9, 0)));
    const int customers = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const QString path = cachedDatabase(customers);

    FiltersTestHost host;
    host.db = Database::open(path, password);
    // The host's queries are created before QuickFilters is built on it and before any filter
    // runs.
    host.createQueries();
    host.stats = false;
    QuickFilters filters(&host);
    std::printf("%d customers, %d services\n", customers,
                host.db.scalar(QStringLiteral("SELECT COUNT(*) FROM Services")).toInt());

    // With "report" as the second argument the filter and remove-filter timings are skipped and
    // only the text report runs.
    const bool reportOnly = argc > 2 && QByteArray(argv[2]) == "report";
    for (int i = 0; i < FilterCount && !reportOnly; ++i) {
        // Raw: the filter's own statement, then the keys of the customers it found (what
        // the customers binding keeps), the first one's computers and the first
        // computer's services, as the window reads them.
        const QString statement = filterStatement(i);
        const QVariantList params = filterParams(i, host.due, Today);
        const double raw = best(3, [&] {
            // The raw run treats column 0 of the first row as the customer key and column 1 as the
            // machine key, and reads column 2 on every row.
            Recordset rs = host.db.openRecordset(statement, RecordsetType::Snapshot, params);
            // Both keys stay -1 when the filter finds nothing; the follow-up queries then match no
            // row, since the keys here start at 1.
            qint64 cust = -1, machine = -1;
            if (!rs.bof() || !rs.eof()) {
                cust = rs.field(0).toLongLong();
                machine = rs.field(1).toLongLong();
                for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                    rs.field(2);
            }
            // The filter statement is wrapped as a subquery, so its parameters are passed again
            // with the wrapped statement.
            Recordset c = host.db.openRecordset(
                QStringLiteral(
                    "SELECT CustID FROM Customers WHERE CustID IN (SELECT CustID FROM (") +
                    statement + QStringLiteral("))"),
                RecordsetType::Snapshot, params);
            if (!c.bof() || !c.eof())
                for (c.moveFirst(); !c.eof(); c.moveNext())
                    c.field(0);
            readAll(host.db, QStringLiteral("SELECT * FROM Computers WHERE CustID=%1").arg(cust));
            readAll(host.db,
                    QStringLiteral("SELECT * FROM Services WHERE MachineID=%1").arg(machine));
        });
        const double filter = best(3, [&] { filters.QuickFilter(qint16(i)); });
        // The services count is read after the last timed run, from the query named by queryName
        // for the services kind.
        const int found =
            host.db
                .scalar(QStringLiteral("SELECT count(*) FROM ") + queryName(Kind::Services, host.n))
                .toInt();
        report(QStringLiteral("filter %1 (%2 services)").arg(filterKey(i)).arg(found), filter,
               "filter statement and rows", raw);
    }
    if (!reportOnly) {
        // Raw side of removing filters: every customer key, then customer 1's computers and
        // machine 1's services.
        const double remove = best(3, [&] { filters.RemoveFilters(); });
        const double removeRaw = best(3, [&] {
            readAll(host.db, QStringLiteral("SELECT CustID FROM Customers"));
            readAll(host.db, QStringLiteral("SELECT * FROM Computers WHERE CustID=1"));
            readAll(host.db, QStringLiteral("SELECT * FROM Services WHERE MachineID=1"));
        });
        report(QStringLiteral("remove filters"), remove, "every customer's key", removeRaw);
    }

    ReportOptions all;
    // With the selected-client option off the report covers the whole database.
    all.ShowOnlySelectedClient = false;
    const QStringList types{QStringLiteral("Opšti servis"), QStringLiteral("Dijagnostika"),
                            QStringLiteral("Instalacija")};
    const QString file =
        QDir(QDir::tempPath()).filePath(QStringLiteral("dorvanel-bench/Report.txt"));
    qsizetype lines = 0;
    double peak = 0;
    // Resident memory before the report, printed beside the peak for comparison.
    const double before = BenchScale::residentMB();
    const double whole = best(3, [&] {
        // The peak is reset at the start of each run and the largest of the runs' peaks is kept.
        BenchScale::resetPeak();
        TextFile::StreamWriter out(file);
        const TextReport::Result r = TextReport::build(host.db, host.n, all, {}, types, out.text());
        QString error;
        // A failed commit is printed but the timing still counts that run.
        if (!out.commit(error))
            std::printf("the report could not be written: %s\n", qPrintable(error));
        lines = r.lineCount;
        peak = std::max(peak, BenchScale::peakMB());
    });
    // The size of the last written report fixes how many bytes the raw write copies.
    const qint64 bytes = QFileInfo(file).size();
    const double readRaw = best(3, [&] {
        readAll(host.db, QStringLiteral("SELECT * FROM Customers ORDER BY Surname"));
        readAll(host.db, QStringLiteral("SELECT * FROM Computers ORDER BY MachineName"));
        readAll(host.db, QStringLiteral("SELECT * FROM Services ORDER BY ServiceStarted"));
    });
    // The write of as many bytes through the same checked writer, in blocks.
    const QString copy = file + QStringLiteral(".raw");
    // Writes the report's size in 1 MiB blocks, the last one cut short: 2.5 MiB is written as 1, 1
    // and 0.5 MiB.
    const double writeRaw = best(3, [&] {
        const QByteArray block(1 << 20, 'x');
        Files::CheckedFile out(copy, 0600);
        for (qint64 left = bytes; left > 0; left -= block.size())
            out.write(QByteArrayView(block).first(qsizetype(std::min<qint64>(left, block.size()))));
        QString error;
        out.commit(error);
    });
    // Only the copy is removed; Report.txt stays in the bench folder.
    QFile::remove(copy);
    // The raw figure is the ordered reads of the three tables plus the write of as many bytes.
    report(QStringLiteral("text report, whole database (%1 lines)").arg(lines), whole,
           "tables in order + write", readRaw + writeRaw);
    std::printf("  (raw: the three tables in order %.2f ms, writing %.1f MB %.2f ms)\n", readRaw,
                double(bytes) / 1048576.0, writeRaw);
    std::printf("%-44s %9.1f MB   (%.1f MB before the report)\n",
                "memory while the report was written", peak, before);
    return 0;
}
