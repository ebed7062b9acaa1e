// Times the catalogue window on 10,000 products in 60 groups and 200 manufacturers,
// products and manufacturers times the scale factor (1 by default): opening until the
// panes are filled, a click on a group, a column sort of the first group's products
// (2,000 times the scale) and a prefix search, each beside the raw query for the same
// rows and as their ratio. The database of each scale is kept in the temporary folder
// between runs. Run by hand:
//   bench_catalogue [scale] [repeats]

#include "bench/BenchScale.h"
#include "catalogue/core/CatalogueStore.h"
#include "catalogue/frmKonfiguratorEx.h"
#include "data/Schema.h"
#include "shell/core/ProcessSetup.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/ScriptedPrompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString Password = QStringLiteral("bench-password");
constexpr int Groups = 60;
int Products = 10000, Manufacturers = 200, BigGroup = 2000, Scale = 1;

QString benchFolder()
{
    return BenchScale::folder(QStringLiteral("dorvanel-bench-catalogue"), Scale);
}

QString makeDatabase()
{
    const QString path = QDir(benchFolder()).filePath(QStringLiteral("Vamoris.mdb"));
    if (QFileInfo::exists(path))
        return path;
    // Built under another name and renamed when complete.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    createNewDatabase(part, Password);
    Database db = Database::open(part, Password);
    Transaction tr(db);
    for (int g = 1; g <= Groups; ++g)
        db.execute(
            QStringLiteral("INSERT INTO Grupe (ID, Grupa) VALUES (?, ?)"),
            {g, QStringLiteral("Grupa %1 računarske opreme").arg(g, 2, 10, QLatin1Char('0'))});
    for (int m = 1; m <= Manufacturers; ++m)
        db.execute(QStringLiteral("INSERT INTO Proizvodjaci (ID, Proizvodjac) VALUES (?, ?)"),
                   {m, QStringLiteral("Proizvođač %1").arg(m, 3, 10, QLatin1Char('0'))});
    // The first group holds a fifth of the products, the others share the rest.
    for (int i = 0; i < Products; ++i) {
        const int group = i < BigGroup ? 1 : 2 + (i - BigGroup) % (Groups - 1);
        db.execute(
            QStringLiteral("INSERT INTO Oprema (IDGrupe, IDProizvodjaca, Naziv, Opis, Stanje, "
                           "Cena, Napomena, JM) VALUES (?, ?, ?, ?, ?, ?, ?, 'Kom.')"),
            {group, 1 + (i * 7) % Manufacturers,
             QStringLiteral("Proizvod %1 š").arg((qint64(i) * 7919) % 100003),
             QStringLiteral("Opis proizvoda broj %1").arg(i), double(i % 13), 10.0 + i % 997,
             i % 3 ? QVariant() : QVariant(QStringLiteral("Napomena %1").arg(i))});
    }
    tr.commit();
    db.close();
    QFile::rename(part, path);
    QFile::remove(part + QStringLiteral(".lck"));
    return path;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeIt(int repeats, const std::function<void()>& prepare, const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int r = 0; r < repeats; ++r) {
        prepare();
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

/// The raw query: the statement run through the data layer and every field read.
void rawQuery(Database& db, const CatalogueStore::Query& q)
{
    Recordset rs = db.openRecordset(q.sql, RecordsetType::Snapshot, q.params);
    const int fields = int(rs.fieldNames().size());
    qint64 sum = 0;
    for (; !rs.eof(); rs.moveNext())
        for (int f = 0; f < fields; ++f)
            sum += rs.field(f).toString().size();
    if (sum < 0)
        std::puts("");
}

void report(const char* what, double window, double raw)
{
    std::printf("%-42s %9.2f ms  raw %8.2f ms  ratio %5.2f\n", what, window, raw, window / raw);
}

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    Scale = BenchScale::fromArguments(argc, argv);
    Products *= Scale;
    Manufacturers *= Scale;
    BigGroup *= Scale;
    const QString config = QDir(benchFolder()).filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("DORVANEL_PROGRAM_FOLDER", benchFolder().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope,
                       config + QStringLiteral("-system"));
    ScriptedPrompter prompter;
    Prompter::install(&prompter);
    const int repeats = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 9;

    const QString path = makeDatabase();
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePassword"), Password);
    const QString section = QStringLiteral("frmKonfiguratorEx");
    SettingsStore::write(section, QStringLiteral("PrikaziSveProizvodjace"), QStringLiteral("True"));
    SettingsStore::write(section, QStringLiteral("PRDSort"), QStringLiteral("0Naziv0"));
    std::printf("(scale %d: %d products, %d groups, %d manufacturers; %d in the first group; "
                "median of %d)\n",
                Scale, Products, Groups, Manufacturers, BigGroup, repeats);
    Database db = Database::open(path, Password);

    using namespace CatalogueStore;
    ProductFilter first;
    first.groupId = 1;
    first.allManufacturers = true;

    // Opening: the window until its three panes are filled (its first activation).
    std::unique_ptr<frmKonfiguratorEx> w;
    const double open = timeIt(
        repeats, [&] { w.reset(); },
        [&] {
            w = std::make_unique<frmKonfiguratorEx>();
            w->show();
            while (w->ListView1()->topLevelItemCount() == 0)
                QCoreApplication::processEvents();
        });
    const double openRaw = timeIt(
        repeats, [] {},
        [&] {
            rawQuery(db, listQuery(Pane::Groups, {}));
            rawQuery(db, listQuery(Pane::Manufacturers, {}));
            rawQuery(db, productQuery(first));
        });
    report("open until the panes are filled", open, openRaw);
    // The same three fills on the open window, without building and showing it.
    const double fills = timeIt(
        repeats, [] {},
        [&] {
            w->DataUpdate(0);
            w->DataUpdate(1);
            w->DataUpdate(2);
        });
    report("  of which: the three panes refilled", fills, openRaw);

    // A click on a group (the products of an ordinary group).
    QListWidget* groups = w->List1(0);
    int toggle = 0;
    const double click = timeIt(
        repeats,
        [&] {
            // Alternate two ordinary groups, so each click reloads.
            toggle = 1 - toggle;
        },
        [&] {
            // What a click does: the entry becomes the selection, then the click.
            QListWidgetItem* item = groups->item(10 + toggle);
            groups->setCurrentItem(item);
            emit groups->itemClicked(item);
        });
    ProductFilter ordinary = first;
    ordinary.groupId = 12;
    const double clickRaw = timeIt(
        repeats, [] {}, [&] { rawQuery(db, productQuery(ordinary)); });
    report(QByteArray("click on a group (~" +
                      QByteArray::number((Products - BigGroup) / (Groups - 1)) + " products)")
               .constData(),
           click, clickRaw);

    // A column sort of the products of the first group.
    groups->setCurrentRow(0);
    w->DataUpdate(2);
    if (w->ListView1()->topLevelItemCount() != BigGroup)
        std::printf("the first group lists %d products\n", w->ListView1()->topLevelItemCount());
    const double sort = timeIt(
        repeats, [] {}, [&] { w->ListView1()->header()->sectionClicked(1); });
    ProductFilter sorted = first;
    sorted.sort = {true, QStringLiteral("Naziv"), QStringLiteral("DESC")};
    const double sortRaw = timeIt(
        repeats, [] {}, [&] { rawQuery(db, productQuery(sorted)); });
    report(QByteArray("column sort of " + QByteArray::number(BigGroup) + " products").constData(),
           sort, sortRaw);

    // A prefix search in the manufacturer list (its last entry).
    QLineEdit* box = w->findChild<QLineEdit*>(QStringLiteral("Text1_1"));
    box->setFocus();
    const double search = timeIt(
        repeats, [&] { box->clear(); }, [&] { box->setText(QStringLiteral("proizvođač 2")); });
    const double searchRaw = timeIt(
        repeats, [] {}, [&] { rawQuery(db, listQuery(Pane::Manufacturers, {})); });
    report(QByteArray("prefix search in " + QByteArray::number(Manufacturers) + " manufacturers")
               .constData(),
           search, searchRaw);
    w.reset();
    return 0;
}
