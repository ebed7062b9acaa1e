// Times the main window on a large shop: 50,000 customers, 80,000 computers and
// 100,000 services, times the scale factor (1 by default). The database of each scale
// is built once and kept in the temporary folder (dorvanel-bench-mainwindow/, and
// dorvanel-bench-mainwindow-x4/ for the scale 4). Each figure is printed beside the raw
// query that reads the same rows through the data layer, and as their ratio; the
// memory line gives the most the process held while the window started. Run by hand:
//   QT_QPA_PLATFORM=offscreen bench_mainwindow [scale]

#include "bench/BenchScale.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "mainwindow/frmMain.h"
#include "shell/core/ProcessSetup.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

int Customers = 50000;
int Computers = 80000;
int Services = 100000;
constexpr int Repeats = 3;

double ms(QElapsedTimer& t)
{
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

void line(const char* what, double window, double raw)
{
    std::printf("%-42s %9.1f ms   raw %9.1f ms   ratio %6.2f\n", what, window, raw,
                raw > 0 ? window / raw : 0.0);
}

void build(const QString& path, const QString& password)
{
    // Built under another name and renamed when complete: a build cut short is not
    // taken for a database the next time.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    createNewDatabase(part, password);
    Database db = Database::open(part, password);
    Transaction tr(db);
    static const char* surnames[] = {"Petrović", "Šćepanović", "Đorđević", "Jovanović",
                                     "Čolić",    "Nikolić",    "Žarković", "Ilić",
                                     "Marković", "Stojanović"};
    for (int i = 1; i <= Customers; ++i)
        db.execute(
            QStringLiteral("INSERT INTO Customers (CustID, Surname, GivenName, Street, City, "
                           "ZIP, Country, FirmAddress) VALUES (?, ?, ?, 'Ulica 1', 'Beograd', "
                           "'11000', 'Srbija', 0)"),
            {i, QString::fromUtf8(surnames[i % 10]) + QString::number(qint64(i) * 7919 % 100003),
             QStringLiteral("Ime%1").arg(i % 997)});
    for (int i = 1; i <= Computers; ++i)
        db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName) VALUES "
                                  "(?, ?, ?)"),
                   {i, (i - 1) % Customers + 1, QStringLiteral("Računar %1").arg(i)});
    for (int i = 1; i <= Services; ++i)
        db.execute(
            QStringLiteral("INSERT INTO Services (MachineID, ServiceStarted, "
                           "ServiceToBeFinished, ServiceFinished, Price, Discount, GST, Paid, "
                           "ServiceTypes, Comments) VALUES (?, '2024-01-01 10:00:00', "
                           "'2024-01-05 00:00:00', '1899-12-31 00:00:00', ?, 0, 20, 0, '1|3', "
                           "'Servis')"),
            {(i - 1) % Computers + 1, double(i % 500)});
    tr.commit();
    db.close();
    QFile::rename(part, path);
    QFile::remove(part + QStringLiteral(".lck"));
}

/// Reads every row of a query through the data layer (the best of a few reads).
double raw(Database& db, const QString& sql, const QVariantList& params = {})
{
    double best = 1e12;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer t;
        t.start();
        Recordset rs = db.openRecordset(sql, RecordsetType::Dynaset, params);
        while (!rs.eof()) {
            rs.field(0);
            rs.moveNext();
        }
        best = std::min(best, ms(t));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const int scale = BenchScale::fromArguments(argc, argv);
    Customers *= scale;
    Computers *= scale;
    Services *= scale;
    const QString folder = BenchScale::folder(QStringLiteral("dorvanel-bench-mainwindow"), scale);
    qputenv("DORVANEL_PROGRAM_FOLDER", folder.toLocal8Bit());
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());

    const QString path = QDir(folder).filePath(QStringLiteral("Vamoris.mdb"));
    const QString password = SettingsStore::databasePassword();
    if (!QFile::exists(path)) {
        std::printf("building %s ...\n", qPrintable(path));
        build(path, password);
    }
    const QString S = QStringLiteral("Settings");
    SettingsStore::write(S, QStringLiteral("DatabasePath"), path);
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("False"));
    ShowTipsAtStartup = false;
    std::printf("scale %d: %d customers, %d computers, %d services\n", scale, Customers, Computers,
                Services);

    // The check and the window each open the file the way the program does at start;
    // the best of three, since other work on the machine only ever adds time.
    QElapsedTimer t;
    double check = 1e12;
    for (int i = 0; i < Repeats; ++i) {
        t.restart();
        QString errText;
        if (!CheckDatabase(errText))
            std::printf("the database check failed: %s\n", qPrintable(errText));
        check = std::min(check, ms(t));
    }

    const double before = BenchScale::residentMB();
    double display = 1e12;
    double peak = 0;
    frmMain* w = nullptr;
    for (int i = 0; i < Repeats; ++i) {
        delete w;
        BenchScale::resetPeak();
        t.restart();
        w = new frmMain;
        w->Display();
        display = std::min(display, ms(t));
        peak = std::max(peak, BenchScale::peakMB());
    }

    Database db = Database::open(path, password);
    // What the check may read, in the raw: every row of the three tables.
    line("database check at start", check,
         raw(db, QStringLiteral("SELECT * FROM Customers")) +
             raw(db, QStringLiteral("SELECT * FROM Computers")) +
             raw(db, QStringLiteral("SELECT * FROM Services")));
    // The same rows: every customer, the first customer's computers and the first
    // computer's services.
    const double rawOpen = raw(db, QStringLiteral("SELECT * FROM Customers")) +
                           raw(db, QStringLiteral("SELECT * FROM Computers WHERE CustID=?"), {1}) +
                           raw(db, QStringLiteral("SELECT * FROM Services WHERE MachineID=?"), {1});
    line("Display until shown", display, rawOpen);
    std::printf("%-42s %9.1f MB   (%.1f MB before the window)\n", "memory while the window started",
                peak, before);

    double fill = 1e12;
    for (int i = 0; i < Repeats; ++i) {
        t.restart();
        w->FillCustomersCombo();
        fill = std::min(fill, ms(t));
    }
    line("fill the customers picker", fill, raw(db, QStringLiteral("SELECT * FROM Customers")));

    QComboBox* customers = w->findChild<QComboBox*>(QStringLiteral("Combo1_0"));
    const int target = customers->count() / 2;
    const qint64 pickedKey = customers->itemData(target).toLongLong();
    t.restart();
    customers->setCurrentIndex(target);
    const double select = ms(t);
    emit customers->activated(target);
    const double pick = select + ms(t);
    line("pick in the customers picker", pick,
         raw(db, QStringLiteral("SELECT * FROM Customers WHERE CustID=?"), {pickedKey}));
    line("  (of which the list's selection)", select,
         raw(db, QStringLiteral("SELECT * FROM Customers WHERE CustID=?"), {pickedKey}));

    t.restart();
    w->data(0)->FindFirst(QStringLiteral("CustID=%1").arg(pickedKey));
    line("  (of which the binding's find)", ms(t),
         raw(db, QStringLiteral("SELECT * FROM Customers WHERE CustID=?"), {pickedKey}));

    // After the pick the tabs to the right read the picked customer's rows; right
    // after Display they would show the rows Display read, and read nothing.
    t.restart();
    w->selectTab(2);
    const double toComputers = ms(t);
    line("switch to the computers tab", toComputers,
         raw(db, QStringLiteral("SELECT * FROM Computers WHERE CustID=?"), {pickedKey}));

    const qint64 machine = w->selectedKey(1);
    t.restart();
    w->selectTab(3);
    const double toServices = ms(t);
    line("switch to the services tab", toServices,
         raw(db, QStringLiteral("SELECT * FROM Services WHERE MachineID=?"), {machine}));
    w->selectTab(1);

    // The search box looks in the picker's list, which is in memory, and then picks the
    // entry it found: the rows it reads are the found customer's.
    auto* search = w->findChild<QLineEdit*>(QStringLiteral("Text2_0"));
    t.restart();
    search->setText(QStringLiteral("Žarković5"));
    emit search->textEdited(search->text());
    const double prefix = ms(t);
    line("prefix search in the customers search box", prefix,
         raw(db, QStringLiteral("SELECT * FROM Customers WHERE CustID=?"),
             {customers->currentData().toLongLong()}));

    delete w;
    return 0;
}
