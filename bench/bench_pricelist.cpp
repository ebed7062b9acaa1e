// Times the printed price list on a catalogue of 10,000 products in 60 groups and 200
// manufacturers: the raw price-list query, then the whole print run (query and layout
// of every page), the layout alone and opening the preview, each beside the raw query
// and as a ratio.
// Run by hand:
//   bench_pricelist [products]
// The catalogue is made once and kept in the temporary folder
// (dorvanel-bench-pricelist-N); BENCH_PDF=file also writes the price list as PDF.

#include "catalogue/core/PriceList.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "printing/ReportPreview.h"
#include "shell/core/ProcessSetup.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Builds the catalogue straight at path, in one transaction: 60 groups, 200 manufacturers and
// `products` products.
void makeCatalogue(const QString& path, int products)
{
    createNewDatabase(path, SettingsStore::databasePassword());
    Database db = Database::open(path, SettingsStore::databasePassword());
    Transaction tr(db);
    // The three tables are emptied before filling, so the catalogue holds only the rows inserted
    // here, whatever the new database starts with.
    db.execute(QStringLiteral("DELETE FROM Oprema"));
    db.execute(QStringLiteral("DELETE FROM Grupe"));
    db.execute(QStringLiteral("DELETE FROM Proizvodjaci"));
    for (int g = 1; g <= 60; ++g)
        db.execute(QStringLiteral("INSERT INTO Grupe (ID, Grupa) VALUES (?, ?)"),
                   {g, QStringLiteral("Grupa %1").arg(g, 2, 10, QLatin1Char('0'))});
    for (int m = 1; m <= 200; ++m)
        db.execute(QStringLiteral("INSERT INTO Proizvodjaci (ID, Proizvodjac) VALUES (?, ?)"),
                   {m, QStringLiteral("Mft %1").arg(m, 3, 10, QLatin1Char('0'))});
    // A linear congruential step with a fixed seed, so every build of the same size gives the same
    // catalogue; next() returns bits 8 to 23 of the seed, a value from 0 to 65535.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 1; i <= products; ++i) {
        // About one product in ten gets the long description; the rest get a short one.
        const QString description =
            next() % 10 == 0
                ? QStringLiteral("Opis proizvoda %1 koji je dovoljno dugacak da ne stane u "
                                 "jedan red cenovnika, pa se prelama u drugi red")
                      .arg(i)
                : QStringLiteral("Opis proizvoda %1").arg(i);
        // A braced list is evaluated left to right, so the draws come in the order group (1..60),
        // manufacturer (1..200), stock (0..19), then price. Because next() is at most 65535,
        // prices run from 0.00 to 655.35.
        db.execute(QStringLiteral("INSERT INTO Oprema (IDGrupe, IDProizvodjaca, Naziv, Opis, "
                                  "Stanje, Cena, Napomena, JM) VALUES (?, ?, ?, ?, ?, ?, '', "
                                  "'Kom.')"),
                   {int(next() % 60) + 1, int(next() % 200) + 1,
                    QStringLiteral("Proizvod %1").arg(i), description, int(next() % 20),
                    double(next() % 100000) / 100.0});
    }
    tr.commit();
}

// Prints one figure beside the raw query and their ratio, or a ratio of 0 when the raw time is 0.
void line(const char* what, double ms, double rawMs)
{
    std::printf("%-44s %9.1f ms   raw query %8.1f ms   ratio %6.2f\n", what, ms, rawMs,
                rawMs > 0 ? ms / rawMs : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The bench's own settings, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    // Products default to 10,000; an argument that is not a number gives 0.
    const int products = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    // One folder per product count, so each size keeps its own catalogue between runs. A catalogue
    // is built, and its build time printed, only when its file is missing.
    const QString folder =
        QDir::temp().filePath(QStringLiteral("dorvanel-bench-pricelist-%1").arg(products));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Vamoris.mdb"));
    QElapsedTimer t;
    if (!QFileInfo::exists(path)) {
        t.start();
        makeCatalogue(path, products);
        std::printf("made the catalogue %s in %.0f ms\n", qPrintable(path),
                    double(t.nsecsElapsed()) / 1e6);
    }
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
    CeneDinarske = true;
    KursKupovni = 117.3f;

    PriceList::Options o;
    o.PageHeader = QStringLiteral("Cenovnik");
    o.PageFooter = QStringLiteral("Dorvanel");
    o.UseFirmsData = false;
    o.PriceRoundUp = 2;
    // The price list's statement and parameters, which the raw figure runs directly.
    const PriceList::Query q = PriceList::query(o);

    // Warm the file and the fonts once.
    PriceList::Result warm = PriceList::run(o, PriceList::report());
    if (!warm.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(warm.errorText));
        return 1;
    }

    const int runs = 3;
    double raw = 1e99, whole = 1e99, layout = 1e99;
    int rows = 0, pages = 0;
    // Best of three runs for each figure; rows and pages come from the last run.
    for (int i = 0; i < runs; ++i) {
        // The raw figure counts opening the database, running the statement and collecting every
        // row.
        t.start();
        {
            Database db = Database::open(path, SettingsStore::databasePassword());
            Recordset rs = db.openRecordset(q.sql, RecordsetType::Snapshot, q.params);
            rows = Report::Rows::fromRecordset(rs).count();
        }
        raw = std::min(raw, double(t.nsecsElapsed()) / 1e6);

        t.start();
        PriceList::Result r = PriceList::run(o, PriceList::report());
        whole = std::min(whole, double(t.nsecsElapsed()) / 1e6);
        pages = int(r.layout.pages.size());

        // The rows are read before the timer starts, so the layout figure leaves the query out.
        Database db = Database::open(path, SettingsStore::databasePassword());
        Recordset rs = db.openRecordset(q.sql, RecordsetType::Snapshot, q.params);
        const Report::Rows data = Report::Rows::fromRecordset(rs);
        t.start();
        PriceList::report().layOut(data);
        layout = std::min(layout, double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%d products, %d pages (best of %d runs)\n", rows, pages, runs);
    line("price list: query and layout of every page", whole, raw);
    line("price list: layout alone", layout, raw);

    // Timed across the whole block, so both the preview's construction and its destruction count.
    t.start();
    {
        // Opening the preview paints every page once.
        ReportPreview preview(warm.layout, true, QStringLiteral("Cenovnik"));
    }
    line("opening the preview (every page painted)", double(t.nsecsElapsed()) / 1e6, raw);

    const QByteArray pdf = qgetenv("BENCH_PDF");
    // Written only when BENCH_PDF names a file; a failed write prints the error and still reports
    // the time.
    if (!pdf.isEmpty()) {
        QString error;
        t.start();
        if (!Report::writePdf(warm.layout, QString::fromLocal8Bit(pdf), error))
            std::fprintf(stderr, "%s\n", qPrintable(error));
        line("writing the PDF", double(t.nsecsElapsed()) / 1e6, raw);
    }
    return 0;
}
