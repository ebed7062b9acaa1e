/*
 * Drives the program's start-up end to end against database files prepared in the program folder,
 * while ScriptedPrompter answers each message, file dialog and dialog in the order the test
 * scripts them. init clears the stored settings, deletes the database and its backup, points
 * DatabasePath at the program folder and creates the help file, so no prompt appears unless a row
 * asks for one. Healthy rows check the values read at start and what is written back. Failing rows
 * check that one critical message ends the start, that no window stays visible, and that files the
 * check rejects stay byte for byte.
 */
#include "tests/data/Format4Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "mainwindow/frmMain.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "shell/frmSplash.h"
#include "shell/modMain_ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// The settings section that every key in these tests is read from and written to.
const QString S = QStringLiteral("Settings");

// Keeps only the critical-icon message exchanges recorded since the last reset; a failed start
// must produce exactly one of them.
QList<ScriptedPrompter::Exchange> criticalMessages()
{
    QList<ScriptedPrompter::Exchange> found;
    for (const auto& ex : ScriptedPrompter::current().exchanges(ScriptedPrompter::Kind::Message))
        if (ex.icon == MsgIcon::Critical)
            found << ex;
    return found;
}

// Top-level widgets still shown, used to prove that a failed start leaves nothing on screen.
QList<QWidget*> visibleWindows()
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            found << w;
    return found;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsOnHealthyDatabase_data();
    void startsOnHealthyDatabase();
    void failedCheckEndsWithOneMessage_data();
    void failedCheckEndsWithOneMessage();
    void eventLoopReportsWhatNoHandlerCaught();
};

void TestStartup::init()
{
    // Each row starts from an empty store and says what it stores itself.
    TestWidgets::clearSettings();
    const QString db = programFile(QStringLiteral("Vamoris.mdb"));
    QFile::remove(db);
    // An earlier row's main window leaves a backup at exit.
    QFile::remove(programFile(QStringLiteral("Vamoris.bkp")));
    // Every row's start looks here, and the row then creates, damages or leaves out the database
    // at this path.
    SettingsStore::write(S, QStringLiteral("DatabasePath"), db);
    // The help file is there, so locating it asks nothing.
    QFile help(programFile(QStringLiteral("Vamoris.hlp")));
    // Opening for writing creates an empty file; only its presence is set up.
    QVERIFY(help.open(QIODevice::WriteOnly));
    // Reset last, so no expectation or record from an earlier row carries into this one.
    ScriptedPrompter::current().reset();
}

void TestStartup::cleanup()
{
    // Any exchange the prompter could not match to the script fails the row; the splash is
    // destroyed so the next start builds a fresh one.
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
    frmSplash::DistroySplashForm();
}

void TestStartup::startsOnHealthyDatabase_data()
{
    // rate is the expected KursKupovni after start, and rateAfter is the text the start leaves
    // stored under that key.
    QTest::addColumn<QStringList>("stored"); // key=value pairs written before the start
    QTest::addColumn<float>("rate");
    QTest::addColumn<QString>("rateAfter");
    QTest::addColumn<QList<bool>>("flags"); // CeneDinarske ... ShowTipsAtRandom
    QTest::addColumn<bool>("helpFile");     // false: missing, and the person declines to look

    // With nothing stored, defaults apply: rate 80 and the first four flags true, ShowTipsAtRandom
    // false.
    QTest::newRow("first run") << QStringList{} << 80.0f << QStringLiteral("80")
                               << QList<bool>{true, true, true, true, false} << true;
    QTest::newRow("stored values")
        << QStringList{QStringLiteral("KursKupovni=81.5"),
                       QStringLiteral("CeneDinarske=False"),
                       QStringLiteral("AskBeforeDelete=0"),
                       QStringLiteral("MakeProperCase=false"),
                       QStringLiteral("ShowTipsAtStartup=0"),
                       QStringLiteral("ShowTipsAtRandom=1")}
        << 81.5f << QStringLiteral("81,5") << QList<bool>{false, false, false, false, true} << true;
    // "1" and "TRUE" read as true, "0" and "false" as false; this row also removes the help file.
    QTest::newRow("numbers as Booleans")
        << QStringList{QStringLiteral("KursKupovni=81.5"),
                       QStringLiteral("CeneDinarske=1"),
                       QStringLiteral("AskBeforeDelete=0"),
                       QStringLiteral("MakeProperCase=0"),
                       QStringLiteral("ShowTipsAtStartup=TRUE"),
                       QStringLiteral("ShowTipsAtRandom=false")}
        << 81.5f << QStringLiteral("81,5") << QList<bool>{true, false, false, true, false} << false;
}

void TestStartup::startsOnHealthyDatabase()
{
    QFETCH(QStringList, stored);
    QFETCH(float, rate);
    QFETCH(QString, rateAfter);
    QFETCH(QList<bool>, flags);
    QFETCH(bool, helpFile);

    if (!helpFile) {
        QFile::remove(programFile(QStringLiteral("Vamoris.hlp")));
        // A missing help file brings one question; answering No declines to look for it.
        ScriptedPrompter::current().expectMessage(MsgResult::No);
    }
    // Key is the text before the first '=', value everything after it, so a value that holds '='
    // stays whole.
    for (const QString& pair : stored)
        SettingsStore::write(S, pair.section(QLatin1Char('='), 0, 0),
                             pair.section(QLatin1Char('='), 1));
    createNewDatabase(programFile(QStringLiteral("Vamoris.mdb")), SettingsStore::databasePassword(),
                      false);
    // The main window opens the tip of the day when that setting is on.
    if (flags[3])
        ScriptedPrompter::current().expectDialog([](QDialog*) { return int(QDialog::Rejected); });

    frmMain* window = RunStartup();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Dorvanel"));
    // The splash is gone, or stays on top until its timer closes it.
    QVERIFY(!frmSplash::instance() || frmSplash::instance()->Timer1->isActive());
    QVERIFY(criticalMessages().isEmpty());
    QVERIFY2(ScriptedPrompter::current().done(), qPrintable(ScriptedPrompter::current().pending()));
    QVERIFY(DatabaseOpenedThisSession());

    // 81.5 read from "81.5" is stored back as "81,5"; the first run stores "80".
    QCOMPARE(KursKupovni, rate);
    QCOMPARE(SettingsStore::read(S, QStringLiteral("KursKupovni")), rateAfter);
    const QList<bool> values{CeneDinarske, AskBeforeDelete, MakeProperCase, ShowTipsAtStartup,
                             ShowTipsAtRandom};
    QCOMPARE(values, flags);
    delete window;
}

void TestStartup::failedCheckEndsWithOneMessage_data()
{
    QTest::addColumn<QString>("found");  // the database as the start finds it
    QTest::addColumn<bool>("backup");    // a backup stands
    QTest::addColumn<QString>("reason"); // start of what follows the first line

    // Shared by both rows that have no backup to fall back on.
    const QString noBackup =
        QStringLiteral("Failed to use backup database.\r\n\r\nCouldn't find the backup");
    QTest::newRow("user gives up locating the file")
        << QStringLiteral("missing") << true << QStringLiteral("User abort.");
    QTest::newRow("missing, no backup to offer") << QStringLiteral("missing") << false << noBackup;
    QTest::newRow("damaged, no backup") << QStringLiteral("cut short") << false << noBackup;
    // Neither is a case for a repair, and the file stays as it is.
    QTest::newRow("newer file format")
        << QStringLiteral("format 4") << true
        << LoadResStringEx(1092, {{QStringLiteral("%1"), QStringLiteral("{db}")}});
    QTest::newRow("tables missing")
        << QStringLiteral("tables missing") << true
        << LoadResStringEx(1093, {{QStringLiteral("%2"), QStringLiteral("Customers, JM")},
                                  {QStringLiteral("%1"), QStringLiteral("{db}")}});
}

void TestStartup::failedCheckEndsWithOneMessage()
{
    QFETCH(QString, found);
    QFETCH(bool, backup);
    QFETCH(QString, reason);

    const QString db = programFile(QStringLiteral("Vamoris.mdb"));
    // The message shows the path in native form, so the placeholder gets the native path too.
    reason.replace(QStringLiteral("{db}"), QDir::toNativeSeparators(db));
    // The backup is a healthy database, so the rows that have one can be offered it.
    if (backup)
        createNewDatabase(programFile(QStringLiteral("Vamoris.bkp")),
                          SettingsStore::databasePassword(), false);
    auto& p = ScriptedPrompter::current();
    if (found == QStringLiteral("cut short")) {
        // A database cut short: it opens, and its check finds the damage.
        QFile f(TestDatabase::createFixtureInProgramFolder());
        QVERIFY(f.size() > 8192);
        QVERIFY(f.resize(8192));
        p.expectMessage(MsgResult::Ok, QStringLiteral("reapired"));
        // Nothing to offer: said with the repair's failure.
        p.expectMessage(MsgResult::Ok, QStringLiteral("There is no backup database"));
    } else if (found == QStringLiteral("missing")) {
        // The file dialog is cancelled, which gives "User abort."; with a backup, the offer to use
        // it is declined first.
        p.expectOpenFile(std::nullopt);
        if (backup)
            p.expectMessage(MsgResult::No, QStringLiteral("backup database instead"));
    } else if (found == QStringLiteral("format 4")) {
        // The stored password matches the raw file, so the open gets as far as the format check.
        SettingsStore::write(S, QStringLiteral("DatabasePassword"), Format4Database::password());
        QFile f(db);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Format4Database::bytes());
    } else if (found == QStringLiteral("tables missing")) {
        createNewDatabase(db, SettingsStore::databasePassword(), false);
        Database d = Database::open(db, SettingsStore::databasePassword());
        // Foreign keys are off so that the two drops are not checked against rows that refer to
        // them.
        d.execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
        d.execute(QStringLiteral("DROP TABLE JM"));
        d.execute(QStringLiteral("DROP TABLE Customers"));
    }
    // Lock files left by the setup's own opens are removed before the start.
    QFile::remove(db + QStringLiteral(".lck"));
    QFile::remove(programFile(QStringLiteral("Vamoris.bkp.lck")));
    QFile before(db);
    // Snapshot of the database before the start; it is empty when the file is absent.
    const QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    before.close();
    // The closing error message, answered Ok, is the last scripted exchange for every row.
    p.expectMessage(MsgResult::Ok, QStringLiteral("Error(s) encountered"));

    // A failed start returns no main window.
    QVERIFY(!RunStartup());
    QVERIFY2(p.done(), qPrintable(p.pending()));

    const auto critical = criticalMessages();
    QCOMPARE(critical.size(), 1);
    QCOMPARE(critical[0].title, QStringLiteral("Dorvanel"));
    QCOMPARE(critical[0].buttons, MsgButtons::Ok);
    const QString first =
        QStringLiteral("Error(s) encountered while accessing the client's database.\r\n");
    QVERIFY2(critical[0].text.startsWith(first + reason), qPrintable(critical[0].text));
    QVERIFY(!frmSplash::instance());
    QVERIFY(visibleWindows().isEmpty());
    // The two rows where the check rejects the file without repair must leave it exactly as
    // written.
    if (found == QStringLiteral("format 4") || found == QStringLiteral("tables missing")) {
        QFile after(db);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
    }
}

// The event loop's last resort: a failure that escaped every handler is said, and the
// program goes on with the next event instead of ending.
void TestStartup::eventLoopReportsWhatNoHandlerCaught()
{
    auto& p = ScriptedPrompter::current();
    p.expectMessage(MsgResult::Ok,
                    QStringLiteral("An unexpected error has occured - [5] database is locked"));
    // The handler raises a busy error with code 5; the wrapper reports it as "[5] database is
    // locked" and returns false instead of passing the failure on.
    QVERIFY(!DeliverReportingFailures([]() -> bool {
        DbEngine::raise(DbException(DbErrorKind::Busy, 5, QStringLiteral("database is locked")));
    }));
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(p.last().icon, MsgIcon::Critical);
    // Reporting the failure also empties the engine's error list.
    QVERIFY(DbEngine::errors().isEmpty());
    // A handler that succeeds has its true result returned and adds no message.
    QVERIFY(DeliverReportingFailures([] { return true; }));
    QCOMPARE(p.messages().size(), 1);
}

DORVANEL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
