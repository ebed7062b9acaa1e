// Times the customer picker on 50,000 customers: filling it from the customers query
// and a prefix search, each beside the raw query that reads the same rows through the
// data layer, and as their ratio (target: within 2x). Run by hand:
//   bench_records [customers]
// The database is made once and kept in QDir::tempPath()/dorvanel-bench.

#include "data/Database.h"
#include "data/Schema.h"
#include "records/core/RecordSources.h"
#include "shell/core/ProcessSetup.h"
#include "widgets/RecordPicker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Records;

namespace {

// The same password creates and opens the cached database.
const QString password = QStringLiteral("bench-password");

// One file per customer count, dorvanel-bench/records-N.mdb in the temporary folder, reused
// whenever it exists. It is built under a .part name and renamed only when complete, so a build
// cut short is not taken for a database the next time.
QString cachedDatabase(int customers)
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("dorvanel-bench"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("records-%1.mdb").arg(customers));
    if (QFile::exists(path))
        return path;
    std::printf("making %s ...\n", qPrintable(path));
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    createNewDatabase(part, password);
    {
        const QStringList surnames{
            QStringLiteral("Petrović"),   QStringLiteral("Đorđević"), QStringLiteral("Šćepanović"),
            QStringLiteral("Čolić"),      QStringLiteral("Ćirić"),    QStringLiteral("Žarković"),
            QStringLiteral("Jovanović"),  QStringLiteral("Nikolić"),  QStringLiteral("Marković"),
            QStringLiteral("Stojanović"), QStringLiteral("Ilić"),     QStringLiteral("Pavlović"),
        };
        const QStringList given{QStringLiteral("Marko"),  QStringLiteral("Ana"),
                                QStringLiteral("Jelena"), QStringLiteral("Đorđe"),
                                QStringLiteral("Milica"), QStringLiteral("Stefan")};
        Database db = Database::open(part, password);
        Transaction tr(db);
        for (int i = 0; i < customers; ++i) {
            // r scatters i over 0..1000002 and picks every field. For i = 0, r = 0: a firm (0 % 17
            // == 0), surname Petrović0, given name Marko, nickname Mali. For i = 1, r = 427799: no
            // firm, Pavlović2544, Stefan, no nickname.
            const int r = int((quint64(i) * 2654435761u) % 1000003u);
            // About one customer in 17 is a firm; its FirmName keeps the spaces at both ends, and
            // FirmAddress takes the same flag.
            const bool firm = r % 17 == 0;
            db.execute(QStringLiteral("INSERT INTO Customers (Surname, GivenName, NickName, "
                                      "FirmName, FirmAddress, Street, City, ZIP, Country) VALUES "
                                      "(?, ?, ?, ?, ?, 'Ulica 1', 'Beograd', '11000', 'Srbija')"),
                       {surnames.at(r % surnames.size()) + QString::number(r % 5003),
                        given.at(r % given.size()),
                        r % 7 == 0 ? QVariant(QStringLiteral("Mali")) : QVariant(),
                        firm ? QVariant(QStringLiteral(" Firma %1 d.o.o. ").arg(r)) : QVariant(),
                        firm});
        }
        tr.commit();
    }
    // Renamed only after the commit, once the scope has ended db; the .lck file left under the
    // part name is removed too.
    QFile::rename(part, path);
    QFile::remove(part + QStringLiteral(".lck"));
    return path;
}

// The best of a few runs, in milliseconds: on a shared machine the best is the steady
// figure.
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
    std::printf("%-42s %9.2f ms   raw %-34s %9.2f ms   ratio %5.2f\n", what, ms, rawWhat, rawMs,
                ms / rawMs);
}

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Customers default to 50,000; an argument that is not a number gives 0 and a file of its own.
    const int customers = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const QString path = cachedDatabase(customers);

    Database db = Database::open(path, password);
    // Named here so that the keyed reads in searchRaw can select from it by customersQueryName(0).
    db.createQueryDef(customersQueryName(0), QStringLiteral("SELECT * FROM Customers"), true);
    const QString source = customersRecordSource(0);
    std::printf("%d customers\n", customers);

    // Raw: the customers query read through the data layer, every row's key and name
    // fields, as a walk of the binding's rows would.
    int rawRows = 0;
    // rawRows is reset on each run and kept from the last one, so the picker's count can be
    // checked against it below.
    const double raw = best(5, [&] {
        Recordset rs = db.openRecordset(source, RecordsetType::Snapshot);
        rs.moveLast();
        rs.moveFirst();
        rawRows = 0;
        while (!rs.eof()) {
            rs.field(QStringLiteral("CustID"));
            rs.field(QStringLiteral("Surname"));
            rs.field(QStringLiteral("GivenName"));
            rs.field(QStringLiteral("NickName"));
            rs.field(QStringLiteral("FirmName"));
            rs.field(QStringLiteral("FirmAddress"));
            ++rawRows;
            rs.moveNext();
        }
    });

    // Shown and given one event pass before any timing, so the first show is not counted.
    RecordPicker picker;
    picker.show();
    app.processEvents();
    // read times the entries statement alone. fill adds the picker taking the entries, moving to
    // the middle key and painting.
    const double read = best(5, [&] { loadPickerEntries(db, RecordKind::Customer, source); });
    const double fill = best(5, [&] {
        picker.setEntries(loadPickerEntries(db, RecordKind::Customer, source));
        picker.showKey(picker.keyAt(picker.count() / 2));
        app.processEvents();
    });
    // If the picker does not hold one entry per row, the bench ends with 1 before any figure is
    // printed.
    if (picker.count() != rawRows) {
        std::printf("the picker holds %d entries for %d rows\n", picker.count(), rawRows);
        return 1;
    }
    PickerEntries entries = loadPickerEntries(db, RecordKind::Customer, source);
    // The entries are loaded once, and each run copies them inside the timing, because setEntries
    // takes the copy by move and entries must stay for the next run.
    const double model = best(5, [&] {
        PickerEntries copy = entries;
        picker.setEntries(std::move(copy));
        app.processEvents();
    });
    report("fill the picker (read, sort in SQL, show)", fill, "customers query", raw);
    report("  of which the entries statement", read, "customers query", raw);
    report("  of which the picker taking them", model, "customers query", raw);

    // Opening the list shows a screenful of the 50,000 entries.
    picker.setEntries(loadPickerEntries(db, RecordKind::Customer, source));
    picker.showKey(picker.keyAt(picker.count() / 2));
    const double popup = best(5, [&] {
        picker.showPopup();
        app.processEvents();
        picker.hidePopup();
        app.processEvents();
    });
    report("open and close the list", popup, "customers query", raw);

    // Prefix search: the picker's search against the query that reads the row found.
    const QStringList prefixes{QStringLiteral("šće"), QStringLiteral("Petrović12"),
                               QStringLiteral("ž"),   QStringLiteral("firma 9"),
                               QStringLiteral("ĆIR"), QStringLiteral("nikolić4999, st"),
                               QStringLiteral("zzz")};
    // Refilled and moved to the first key before the timed searches.
    picker.setEntries(loadPickerEntries(db, RecordKind::Customer, source));
    picker.showKey(picker.keyAt(0));
    QList<int> found;
    const double search = best(5, [&] {
        found.clear();
        for (const QString& p : prefixes) {
            // A negative row means no entry matched. Only matches add a key, and found is cleared
            // on each run, so it holds the last run's keys.
            const int row = picker.selectPrefix(p);
            if (row >= 0)
                found << picker.keyAt(row);
        }
    });
    // One keyed read of the named query per key found, reading its Surname, as the raw counterpart
    // of the search.
    const double searchRaw = best(5, [&] {
        for (int key : found) {
            Recordset rs = db.openRecordset(
                QStringLiteral("SELECT * FROM %1 WHERE CustID=?").arg(customersQueryName(0)),
                RecordsetType::Snapshot, {key});
            rs.field(QStringLiteral("Surname"));
        }
    });
    std::printf("(%d of %d prefixes found)\n", int(found.size()), int(prefixes.size()));
    report("prefix search", search, "the rows found", searchRaw);
    return 0;
}
