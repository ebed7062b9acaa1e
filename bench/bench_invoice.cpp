// Times the invoice of a service with 500 parts: from the print command (the settings
// saved, the number taken, the rows read) to the laid-out document, and the layout
// alone, each beside the raw query of the same rows and as a ratio.
// Run by hand:
//   bench_invoice [parts]

#include "data/Database.h"
#include "documents/core/InvoiceReport.h"
#include "documents/frmPrintInvoiceEx.h"
#include "shell/core/ProcessSetup.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Prints one figure beside its raw query and their ratio; a raw time of 0 prints a ratio of 0
// instead of dividing by it.
void line(const char* what, double ms, double rawMs)
{
    std::printf("%-44s %9.1f ms   raw query %8.1f ms   ratio %6.2f\n", what, ms, rawMs,
                rawMs > 0 ? ms / rawMs : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    // A platform already chosen in the environment is kept; only when none is set does the window
    // system run offscreen, so the bench needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings and the fixture database live in a temporary folder that is removed at exit, so
    // the bench never writes the user's own settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    // Parts default to 500; an argument that is not a number gives 0, and then no part rows are
    // inserted.
    const int parts = argc > 1 ? QByteArray(argv[1]).toInt() : 500;

    const QString path =
        TestDatabase::createFixtureAt(QDir(config.path()).filePath(QStringLiteral("Vamoris.mdb")));
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
    {
        // Scoped so that db and tr are destroyed before the timed runs open the same file.
        Database db = Database::open(path, SettingsStore::databasePassword());
        Transaction tr(db);
        // Service 1's existing rows are removed first, so it ends with exactly `parts` rows. For
        // 500 parts, OpremaID runs 1001..1500, Cena runs 11..510 and Stanje takes the values 1..4,
        // and every third row gets a serial number.
        db.execute(QStringLiteral("DELETE FROM InvoiceData WHERE ServiceID = 1"));
        for (int i = 1; i <= parts; ++i)
            db.execute(QStringLiteral(
                           "INSERT INTO InvoiceData (ServiceID, OpremaID, Grupa, Proizvodjac, "
                           "Naziv, Opis, SN, Stanje, Cena, JM) VALUES (1, ?, 'Grupa', 'Mft', ?, "
                           "'', ?, ?, ?, 'Kom.')"),
                       {1000 + i, QStringLiteral("Proizvod %1").arg(i, 4, 10, QLatin1Char('0')),
                        i % 3 ? QString() : QStringLiteral("SN-%1").arg(i), 1 + i % 4, 10.0 + i});
        tr.commit();
    }
    // Set before the dialog loads; the raw query below is given the same 117.3 and the service's
    // 20 % VAT.
    CeneDinarske = true;
    KursKupovni = 117.3f;
    InvoiceSource source;
    source.surname = QStringLiteral("Kupac");
    source.serviceId = 1; // 10 % discount, 20 % VAT

    const int runs = 3;
    double raw = 1e99, whole = 1e99, layout = 1e99;
    int pages = 0;
    // Each figure is the best of three runs, since other work on the machine only adds time; pages
    // comes from the last run.
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        // The raw figure counts opening the database as well as reading the rows.
        t.start();
        {
            Database db = Database::open(path, SettingsStore::databasePassword());
            InvoiceQuery::rows(db, 1, 117.3, 20, 2);
        }
        raw = std::min(raw, double(t.nsecsElapsed()) / 1e6);

        frmPrintInvoiceEx dialog;
        dialog.setOpenType(1);
        dialog.setSource(source);
        dialog.Load();
        InvoiceDocument doc;
        QList<InvoiceRow> rows;
        // The timer restarts after Load, so building and loading the dialog fall outside the whole
        // figure, which covers preparing the document and one layout.
        t.start();
        // A failed preparation ends the bench with 1 before any figure is printed.
        if (!dialog.PrepareDocument(true, doc, rows))
            return 1;
        const Report::Layout l = InvoiceReport::layOut(doc, rows);
        whole = std::min(whole, double(t.nsecsElapsed()) / 1e6);
        pages = int(l.pages.size());
        t.start();
        // Lays out the same document and rows again, so this figure has the rows already in memory
        // and measures the layout alone.
        InvoiceReport::layOut(doc, rows);
        layout = std::min(layout, double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%d parts, %d pages (best of %d runs)\n", parts, pages, runs);
    line("invoice: print command to laid-out document", whole, raw);
    line("invoice: layout alone", layout, raw);
    return 0;
}
