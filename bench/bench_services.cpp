// Times the services tab on a database of 100,000 services on 500 computers, both
// times the scale factor (1 by default), 200 of them on the selected computer at any
// scale: the fill of the list, a header-click sort, adding and editing a service, each
// beside the raw query for the same rows and as their ratio. The database of each
// scale is kept in the temporary folder between runs. Run by hand:
//   bench_services [scale] [runs]

#include "bench/BenchScale.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "shell/core/ProcessSetup.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "tests/services/ServicesTestHost.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Services and computers are multiplied by the same scale in main before the database is built, so
// computer 1 keeps 100000 / 500 = 200 services at any scale.
int kServices = 100000;
constexpr int kOnComputer = 200;
int kComputers = 500;

/// Answers the details dialog with a price and OK; every other exchange is a fault.
class BenchPrompter : public Prompter
{
public:
    // The price typed into the details dialog; main changes it before each add or edit.
    QString price = QStringLiteral("100");

    // Any message is printed as unexpected and answered OK so the run continues.
    MsgResult message(const QString& text, const QString&, MsgIcon, MsgButtons, MsgResult) override
    {
        std::printf("unexpected message: %s\n", qPrintable(text));
        return MsgResult::Ok;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QList<FileFilter>&, const QString&,
                                    bool) override
    {
        return std::nullopt;
    }
    OpenTargetResult openTarget(const QString&) override { return OpenTargetResult::Failed; }
    bool showHelp(const QString&, HelpCommand, int) override { return false; }
    void closeHelp() override {}
    void setWaitCursor(bool) override {}
    bool waitCursor() const override { return false; }
    // Types the price into the dialog's Text1_5 field and clicks Command1_0, then returns whatever
    // result the dialog set on that click.
    int execDialog(QDialog* d) override
    {
        d->findChild<QLineEdit*>(QStringLiteral("Text1_5"))->setText(price);
        d->findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
        return d->result();
    }
    QAction* popupMenu(QMenu*, const QPoint&) override { return nullptr; }
};

// Returns the kept database of this scale and builds it only when missing; the build goes into a
// ".building" file renamed after the commit, so an interrupted build is never taken as finished.
QString cachedDatabase(int scale)
{
    const QString folder = BenchScale::folder(QStringLiteral("dorvanel-bench-services"), scale);
    const QString path = QDir(folder).filePath(QStringLiteral("Vamoris.mdb"));
    if (QFileInfo::exists(path))
        return path;
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    createNewDatabase(building, TestDatabase::password());
    {
        Database db = Database::open(building, TestDatabase::password());
        Transaction tr(db);
        db.execute(
            QStringLiteral("INSERT INTO Customers (CustID, Surname) VALUES (1, 'Petrović')"));
        for (int m = 1; m <= kComputers; ++m)
            db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName) "
                                      "VALUES (?, 1, 'PC')"),
                       {m});
        for (int i = 0; i < kServices; ++i) {
            // Computer 1 gets one service in kComputers: 200 of them at any scale.
            const int machine = i % kComputers + 1;
            db.execute(QStringLiteral("INSERT INTO Services (MachineID, ServiceStarted, "
                                      "ServiceToBeFinished, ServiceFinished, Price, Discount, GST, "
                                      "Paid, ServiceTypes, Comments) VALUES (?, ?, ?, ?, ?, ?, 20, "
                                      "?, '1|3', ?)"),
                       {machine,
                        QStringLiteral("2024-%1-%2 10:00:00")
                            .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                            .arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                        QStringLiteral("2024-12-31 00:00:00"),
                        i % 3 ? QStringLiteral("1899-12-31 00:00:00")
                              : QStringLiteral("2024-12-20 00:00:00"),
                        double(i % 977), double(i % 15), double(i % 500),
                        QStringLiteral("Servis računara broj %1").arg(i)});
        }
        tr.commit();
    }
    QFile::rename(building, path);
    return path;
}

/// The median time of runs of work, in milliseconds.
double median(int runs, const std::function<void()>& work)
{
    // Sorts the run times and takes the middle one; with an even count it takes the upper middle,
    // e.g. index 2 of 4. Main always asks for at least one run, so the vector is never empty here.
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void report(const char* what, double ms, double raw)
{
    // The ratio is printed as 0 when the raw time is 0, and a step over 100 ms is marked.
    std::printf("%-46s %8.2f ms   raw query %8.2f ms   ratio %6.2f%s\n", what, ms, raw,
                raw > 0 ? ms / raw : 0.0, ms > 100 ? "   OVER 100 ms" : "");
}

// Adds up every column of computer 1's services, so the engine must read each value the tab shows,
// without the data layer.
const QString kAllColumns = QStringLiteral(
    "SELECT sum(ID + MachineID + length(ServiceStarted) + length(ServiceToBeFinished) + "
    "length(ServiceFinished) + Price + Discount + GST + Paid + length(ServiceTypes) + "
    "length(Comments)) FROM Services WHERE MachineID=1");

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    // The settings are a temporary folder's: the bench never reads or writes the
    // user's own.
    QTemporaryDir settings;
    // Set before the QApplication is made, so settings go to the temporary folder.
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The application and organisation names are set before any settings are read.
    QCoreApplication::setApplicationName(QStringLiteral("Dorvanel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Dorvanel"));
    const int scale = BenchScale::fromArguments(argc, argv);
    kServices *= scale;
    kComputers *= scale;
    // The second argument sets the number of runs, at least 1; without it there are 21.
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 21;
    BenchPrompter prompter;
    Prompter::install(&prompter);

    QElapsedTimer t;
    t.start();
    // The time printed covers building the database or finding a kept one.
    const QString path = cachedDatabase(scale);
    std::printf("database %s (%lld ms to make or find)\n", qPrintable(path), qint64(t.elapsed()));
    std::printf("scale %d: %d services, %d on the selected computer; median of %d runs\n", scale,
                kServices, kOnComputer, runs);

    // The host opens the tab on computer 1, the one with the 200 services.
    ServicesTestHost host(path, 1);
    host.start();
    Database raw = Database::open(path, TestDatabase::password());
    // An untimed first run of the raw query, so the first timed raw run is not the connection's
    // first read.
    raw.scalar(kAllColumns);

    // A fill is the binding's refresh followed by the list fill; each part is then timed alone
    // against the same raw figure.
    const double fill = median(runs, [&] {
        host.data.Refresh();
        host.list->FillServicesListView(QString());
    });
    const double fillRaw = median(runs, [&] { raw.scalar(kAllColumns); });
    report("fill the services tab (200 rows)", fill, fillRaw);
    report("  of which: the binding's refresh", median(runs, [&] { host.data.Refresh(); }),
           fillRaw);
    report("  of which: the list from the rows",
           median(runs, [&] { host.list->FillServicesListView(QString()); }), fillRaw);

    // Each run clicks the price column header; the raw side sorts the same rows by Price,
    // descending.
    const double sort = median(runs, [&] { host.list->ListView1_ColumnClick(3); });
    const double sortRaw =
        median(runs, [&] { raw.scalar(kAllColumns + QStringLiteral(" ORDER BY Price DESC")); });
    report("header click: sort by price", sort, sortRaw);
    // The sort is undone so the add and edit timings start from the unsorted list.
    host.list->UnsortServices();

    int n = 0;
    // Each add types a new price, 1, 2, 3 and so on, into the dialog through the prompter.
    const double add = median(runs, [&] {
        prompter.price = QString::number(++n);
        host.list->ShowServiceDetails(0);
    });
    // The raw add inserts one service for computer 2, with every column given.
    const double addRaw = median(runs, [&] {
        raw.execute(QStringLiteral("INSERT INTO Services (MachineID, ServiceStarted, "
                                   "ServiceToBeFinished, ServiceFinished, Price, Paid, Discount, "
                                   "GST, Comments, ServiceTypes) VALUES (2, '2026-12-14 00:00:00', "
                                   "'1899-12-31 00:00:00', '1899-12-31 00:00:00', 1, 0, 0, 0, '', "
                                   "'1')"));
    });
    report("add a service", add, addRaw);

    // The counter carries on from the adds, so every edit writes a price not used before.
    const double edit = median(runs, [&] {
        prompter.price = QString::number(++n);
        host.list->ShowServiceDetails(1);
    });
    const double editRaw = median(runs, [&] {
        // The raw edit writes a fresh price to the row with key kServices - 1.
        raw.execute(QStringLiteral("UPDATE Services SET Price=? WHERE ID=?"), {++n, kServices - 1});
    });
    report("edit a service", edit, editRaw);

    // The rows added by the runs above go, so the next run starts alike.
    raw.execute(QStringLiteral("DELETE FROM Services WHERE ID>?"), {kServices});
    return 0;
}
