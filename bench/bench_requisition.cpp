// Times the parts list of a service with 500 rows: the fill (rules alone and the
// window's list) and one requisition with the refresh of the parts list and of the
// catalogue's product query, each beside the raw query for the same rows and as their
// ratio (targets: fill within 2x; a requisition with its refreshes under 100 ms). Run
// by hand:
//   bench_requisition [rows]
// Works in a temporary program folder and settings store of its own.

#include "catalogue/core/SortTag.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "requisition/core/PartsList.h"
#include "requisition/core/Requisition.h"
#include "requisition/frmInvoiceEx.h"
#include "shell/core/ProcessSetup.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Key of the only service row; every parts query and the requisition use it.
constexpr qint64 Service = 1;

// Returns the fastest of runs in ms; the start value of 1e12 is replaced by the first run.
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

void report(const char* what, double ms, const char* rawWhat, double rawMs)
{
    // The ratio divides the program step's time by the raw one: 1.50 means half again as long.
    std::printf("%-40s %9.2f ms   raw %-36s %9.2f ms   ratio %5.2f\n", what, ms, rawWhat, rawMs,
                ms / rawMs);
}

// Answers Yes to merging and OK to notices, as the person at the counter would.
class YesPrompter : public Prompter
{
public:
    // Returns OK when the buttons are OK alone, and Yes to every other question.
    MsgResult message(const QString&, const QString&, MsgIcon, MsgButtons b, MsgResult) override
    {
        return b == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Yes;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QList<FileFilter>&, const QString&,
                                    bool) override
    {
        return std::nullopt;
    }
    // Reports the target as failed without opening anything.
    OpenTargetResult openTarget(const QString&) override { return OpenTargetResult::Failed; }
    bool showHelp(const QString&, HelpCommand, int) override { return false; }
    void closeHelp() override {}
    void setWaitCursor(bool) override {}
    bool waitCursor() const override { return false; }
    int execDialog(QDialog*) override { return 0; }
    QAction* popupMenu(QMenu*, const QPoint&) override { return nullptr; }
};

// The catalogue's product query of one group, as its reload reads it.
int readProducts(Database& db)
{
    // Reads the seven named fields of every product in group 1; the loop starts on the current row
    // and stops at eof, so an empty result reads nothing.
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Oprema WHERE IDGrupe=1"),
                                    RecordsetType::Snapshot);
    int n = 0;
    for (; !rs.eof(); rs.moveNext(), ++n)
        for (const char* f : {"ID", "Naziv", "Opis", "Stanje", "Cena", "Napomena", "JM"})
            rs.field(QString::fromLatin1(f));
    return n;
}

int readParts(Database& db)
{
    // Reads the nine named fields of every parts row of the service, with the key passed as a
    // parameter.
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM InvoiceData WHERE ServiceID=?"),
                                    RecordsetType::Snapshot, {Service});
    int n = 0;
    for (; !rs.eof(); rs.moveNext(), ++n)
        for (const char* f :
             {"OpremaID", "Proizvodjac", "Grupa", "Naziv", "Opis", "SN", "Stanje", "Cena", "JM"})
            rs.field(QString::fromLatin1(f));
    return n;
}

// askQuantity gives the same answer each time and listed accepts every name, so a requisition
// never waits on a person. The other two hooks call the std::functions set in main; they must be
// set before a requisition runs, as an empty std::function throws std::bad_function_call when
// called.
struct BenchHost : Requisition::Host
{
    std::function<void()> refresh;
    std::function<void()> reload;
    Requisition::Answer askQuantity() override { return {false, 1, QStringLiteral("SN"), true}; }
    bool listed(const QString&) override { return true; }
    void reloadCatalogue(const QString&) override { reload(); }
    void refreshParts() override { refresh(); }
};

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    QTemporaryDir dir;
    // The program folder and config home point into the temporary folder and are set before the
    // QApplication is made.
    qputenv("DORVANEL_PROGRAM_FOLDER", dir.filePath(QStringLiteral("program")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    QDir().mkpath(dir.filePath(QStringLiteral("program")));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QSettings in INI format also writes its user files into the temporary config folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       dir.filePath(QStringLiteral("config")));
    YesPrompter prompter;
    Prompter::install(&prompter);
    // These two globals are set before any list is loaded; the same values are passed to
    // PartsList::load.
    CeneDinarske = true;
    KursKupovni = 117.2f;
    // The first argument sets the number of parts rows; without one it is 500.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 500;

    const QString path = databasePath();
    createNewDatabase(path, SettingsStore::databasePassword());
    // The database is made and opened with the password from the settings store, which now lives
    // in the temporary folder.
    Database db = Database::open(path, SettingsStore::databasePassword());
    {
        Transaction t(db);
        db.execute(QStringLiteral("INSERT INTO Customers (CustID, Surname, GivenName, Street, "
                                  "City, ZIP, Country) VALUES (1, 'Petrović', 'Marko', 'Ulica 1', "
                                  "'Beograd', '11000', 'Srbija')"));
        db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName) VALUES "
                                  "(1, 1, 'PC')"));
        db.execute(QStringLiteral("INSERT INTO Services (ID, MachineID) VALUES (1, 1)"));
        db.execute(QStringLiteral("INSERT INTO Grupe (ID, Grupa) VALUES (1, 'Delovi')"));
        db.execute(
            QStringLiteral("INSERT INTO Proizvodjaci (ID, Proizvodjac) VALUES (1, 'Firma')"));
        // Products run to rows + 1 but parts rows only to rows, so the last product is in the
        // catalogue and not on the service: with 500 rows, 501 products and 500 parts, and product
        // 501 is the one requisitioned. Each product starts with a stock of 1000000.
        for (int i = 1; i <= rows + 1; ++i) {
            db.execute(QStringLiteral("INSERT INTO Oprema (ID, IDGrupe, IDProizvodjaca, Naziv, "
                                      "Opis, Stanje, Cena, JM) VALUES (?, 1, 1, ?, ?, 1000000, ?, "
                                      "'Kom.')"),
                       {i, QStringLiteral("Deo %1").arg(i), QStringLiteral("Opis dela %1").arg(i),
                        1.0 + i * 0.37});
            if (i <= rows)
                db.execute(
                    QStringLiteral("INSERT INTO InvoiceData (ServiceID, OpremaID, "
                                   "Proizvodjac, Grupa, Naziv, Opis, SN, Stanje, Cena, JM) "
                                   "VALUES (1, ?, 'Firma', 'Delovi', ?, ?, ?, ?, ?, 'Kom.')"),
                    {i, QStringLiteral("Deo %1").arg(i), QStringLiteral("Opis dela %1").arg(i),
                     QStringLiteral("SN-%1").arg(i), 1 + i % 4, 1.0 + i * 0.37});
        }
        t.commit();
    }
    std::printf("%d rows of parts\n", rows);

    int n = 0;
    // The raw parts read runs seven times, the same as each step it is compared with.
    const double raw = best(7, [&] { n = readParts(db); });
    PartsList::SortState sort;
    // The sort state comes from the tag string, as the catalogue's sort tags are parsed.
    SortTag::parse(QStringLiteral("1Naziv0"), sort);
    // Only the rules run here, with no window, so this figure and the window fill below share the
    // same raw baseline.
    const double rules = best(7, [&] {
        n = int(PartsList::load(db, Service, sort, CeneDinarske, KursKupovni).rows.size());
    });
    report("parts list rows and total (rules)", rules, "parts query", raw);

    frmInvoiceEx w;
    w.setServiceID(Service);
    w.show();
    // The window is shown before the timing, so each fill updates a visible list.
    const double fill = best(7, [&] { w.UpdateDATA(); });
    // The check expects one item more than the parts rows and prints the count when it differs.
    if (w.ListView1()->topLevelItemCount() != rows + 1)
        std::printf("unexpected list: %d rows\n", w.ListView1()->topLevelItemCount());
    report("parts list window fill", fill, "parts query", raw);

    Requisition::Product product;
    // The product is read as shown for key rows + 1, the one not yet on the service.
    Requisition::productAsShown(db, rows + 1, product);
    BenchHost host;
    // Both hooks are set before any requisition runs: the parts refresh goes to the window and the
    // catalogue reload to the raw product read.
    host.refresh = [&] { w.TrebovanjeRefresh(); };
    host.reload = [&] { readProducts(db); };
    const double requisition = best(7, [&] { Requisition::execute(db, Service, product, host); });
    // The raw requisition lowers the product's stock and raises the service row's in one
    // transaction, then reads the parts and products after the commit, as the two refreshes do.
    const double rawRequisition = best(7, [&] {
        Transaction t(db);
        db.execute(QStringLiteral("UPDATE Oprema SET Stanje = Stanje - 1 WHERE ID=?"), {rows + 1});
        db.execute(QStringLiteral("UPDATE InvoiceData SET Stanje = Stanje + 1 WHERE ServiceID=1 "
                                  "AND OpremaID=?"),
                   {rows + 1});
        t.commit();
        readParts(db);
        readProducts(db);
    });
    report("requisition with both refreshes", requisition, "writes + parts + products",
           rawRequisition);
    return 0;
}
