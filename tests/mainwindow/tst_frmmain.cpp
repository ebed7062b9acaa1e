// The main window's frame: start-up, the database connection and its queries, menus,
// toolbar, status bar and settings, driven through its widgets and the seams.

#include "tests/support/MainWindowTest.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "mainwindow/core/MainRules.h"
#include "mainwindow/frmMain.h"
#include "reports/core/ReportOptions.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/RecordPicker.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using TestDatabase::OtherConnection;

namespace {

// Name of the settings group that every SettingsStore read and write in these tests goes through.
const QString S = QStringLiteral("Settings");

// Each test gets its own window and owns it, so the window is destroyed when the test function
// returns, even if a check fails first.
std::unique_ptr<frmMain> openWindow()
{
    return MainWindowTest::open();
}

// Looks an action up by object name and stops the whole run with qFatal when it is absent, so a
// misspelt name fails loudly instead of leading to a null dereference further on.
QAction* action(frmMain& w, const QString& name)
{
    auto* a = w.findChild<QAction*>(name);
    if (!a)
        qFatal("no action %s", qPrintable(name));
    return a;
}

// Returns the enabled subset of the given names, in the order they were passed, so a comparison
// with an expected list also checks that order.
QStringList enabledOf(frmMain& w, const QStringList& names)
{
    QStringList on;
    // Each name goes through action(), so an unknown name aborts the run rather than counting as
    // disabled.
    for (const QString& n : names)
        if (action(w, n)->isEnabled())
            on << n;
    return on;
}

} // namespace

class TestFrmMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandRules_data();
    void commandRules();
    void startsOnNewDatabase();
    void menusAndToolbarFollowTheState();
    void shortcutMeetsTheRules();
    void queriesPerInstance();
    void twoInstancesOnOneDatabase();
    void reopenResetsFilterAndTab();
    void busyDatabaseIsNotRepaired();
    void backupOnlyAfterGoodOpen_data();
    void backupOnlyAfterGoodOpen();
    void settingsWrittenAtExit();
    void unreadableSettingsKeepDefaults();
    void statusTextKeepsDefault();
    void oneClickAfterTheClocksMessageOpensThePriceList();
    void exitAsksAboutChangedRecord();
    void commandsReachTheirActions();
};

// Runs before every test function and every data row, so each starts on a fresh fixture file,
// empty user settings and a prompter with no scripted answers.
void TestFrmMain::init()
{
    ScriptedPrompter::current().reset();
    TestDatabase::createFixtureInProgramFolder();
    // Removes any backup left by an earlier test, so the backup tests only see a file made by
    // their own close().
    QFile::remove(programFile(QStringLiteral("Vamoris.bkp")));
    // The store is synced on both sides of the direct QSettings clear, so its view and the INI
    // file agree before the defaults below are written.
    SettingsStore::sync();
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
              QStringLiteral("Dorvanel"))
        .clear();
    SettingsStore::sync();
    SettingsStore::write(S, QStringLiteral("DatabasePath"),
                         programFile(QStringLiteral("Vamoris.mdb")));
    // Backup is off by default; only backupOnlyAfterGoodOpen turns it on, before its window opens.
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("False"));
    // A 200 ms busy timeout keeps the tests that lock the file from another connection short.
    Database::setDefaultBusyTimeout(200);
}

void TestFrmMain::cleanup()
{
    // Any exchange the prompter did not expect, or a scripted answer it could not match, is
    // recorded as a failure and fails the test here, after its own checks have run.
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
}

// Each menu and toolbar string holds one character per flag, in the order named in the column
// comments. For example, "101001" means add, delete and search are on, and "1101" means new,
// delete and report are on while save is off.
void TestFrmMain::commandRules_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("customer");   // a customer selected (and entries)
    QTest::addColumn<bool>("computer");   // a computer selected (and entries)
    QTest::addColumn<int>("rows");        // services listed
    QTest::addColumn<bool>("changed");    // RecordChanged of the tab
    QTest::addColumn<QString>("menu");    // add edit del save documents search
    QTest::addColumn<QString>("toolbar"); // new delete save report

    QTest::newRow("empty database, customers")
        << 1 << false << false << 0 << false << QStringLiteral("100000") << QStringLiteral("1000");
    QTest::newRow("customer selected")
        << 1 << true << false << 0 << false << QStringLiteral("101001") << QStringLiteral("1101");
    QTest::newRow("customer changed")
        << 1 << true << false << 0 << true << QStringLiteral("101101") << QStringLiteral("1111");
    QTest::newRow("computers: add follows the customer")
        << 2 << true << false << 0 << false << QStringLiteral("100001") << QStringLiteral("1001");
    QTest::newRow("services, computer without services")
        << 3 << true << true << 0 << false << QStringLiteral("100001") << QStringLiteral("1001");
    QTest::newRow("services listed")
        << 3 << true << true << 2 << true << QStringLiteral("111011") << QStringLiteral("1101");
}

void TestFrmMain::commandRules()
{
    QFETCH(int, tab);
    QFETCH(bool, customer);
    QFETCH(bool, computer);
    QFETCH(int, rows);
    QFETCH(bool, changed);
    QFETCH(QString, menu);
    QFETCH(QString, toolbar);
    MainRules::CommandState s;
    s.tab = tab;
    // A single data column sets both the selected and the entries flag, so a row never describes a
    // selection without entries.
    s.customerSelected = s.customerEntries = customer;
    s.computerSelected = s.computerEntries = computer;
    s.serviceRows = rows;
    // Both tabs' change flags get the same value, so a row cannot describe only one tab as
    // changed.
    s.changed0 = s.changed1 = changed;
    const auto m = MainRules::databaseMenu(s);
    // Turns each flag into '0' or '1' so the rule result can be compared with the row's string in
    // one go.
    auto bit = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
    QCOMPARE(QString() + bit(m.add) + bit(m.edit) + bit(m.del) + bit(m.save) + bit(m.documents) +
                 bit(m.search),
             menu);
    const auto t = MainRules::toolbar(s);
    QCOMPARE(QString() + bit(t.newRecord) + bit(t.deleteRecord) + bit(t.saveRecord) +
                 bit(t.viewReport),
             toolbar);
}

void TestFrmMain::startsOnNewDatabase()
{
    // The fixture is replaced by a newly created empty database, so start-up is checked with no
    // rows. This is the "empty database, customers" row of commandRules.
    QFile::remove(programFile(QStringLiteral("Vamoris.mdb")));
    createNewDatabase(programFile(QStringLiteral("Vamoris.mdb")), TestDatabase::password());
    auto w = openWindow();
    QVERIFY(!w->unloaded());
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Dorvanel"));
    QCOMPARE(w->tabCaption(1), QStringLiteral("Tarveli"));
    QCOMPARE(w->tabCaption(2), QStringLiteral("Kompjuteri"));
    QCOMPARE(w->tabCaption(3), QStringLiteral("Usluge"));
    QCOMPARE(w->statusText(), QStringLiteral("Ready"));
    QCOMPARE(w->statusPanels(), (QStringList{QStringLiteral("Text"), QStringLiteral("Time")}));
    QVERIFY(w->findChild<QLineEdit*>(QStringLiteral("Text1_0"))->isReadOnly());
    QCOMPARE(w->listView()->columnCount(), 7);
    QCOMPARE(w->listView()->headerItem()->text(3), QStringLiteral("Price [DIN]"));
    QVERIFY(!w->tabImagesMissing());
    QCOMPARE(w->imageList(1).keys.size(), 16);
    QCOMPARE(w->serviceTypeNames().isEmpty(), false);
    QCOMPARE(SettingsStore::read(S, QStringLiteral("ProperlyClosed")), QStringLiteral("False"));
    // Right after start-up five buttons are off.
    QCOMPARE(enabledOf(*w, {QStringLiteral("EditRecord"), QStringLiteral("RemoveFilter"),
                            QStringLiteral("PriceList"), QStringLiteral("Invoice"),
                            QStringLiteral("Quotation")}),
             QStringList());
    // Only NewRecord is on, which matches the toolbar string "1000" of the empty-database row.
    QCOMPARE(enabledOf(*w, {QStringLiteral("NewRecord"), QStringLiteral("DeleteRecord"),
                            QStringLiteral("SaveRecord"), QStringLiteral("ViewReport")}),
             QStringList{QStringLiteral("NewRecord")});
    w->close();
    QCOMPARE(SettingsStore::read(S, QStringLiteral("ProperlyClosed")), QStringLiteral("True"));
}

void TestFrmMain::menusAndToolbarFollowTheState()
{
    auto w = openWindow();
    // Opening the Database menu is what recomputes its entries' enabled state. Here entries 0, 3
    // and 7 come out on.
    w->mnuDDatabase_Click();
    QCOMPARE(enabledOf(*w, {QStringLiteral("mnuDatabase_0"), QStringLiteral("mnuDatabase_1"),
                            QStringLiteral("mnuDatabase_3"), QStringLiteral("mnuDatabase_5"),
                            QStringLiteral("mnuDatabase_7"), QStringLiteral("mnuQuickSearch_0")}),
             (QStringList{QStringLiteral("mnuDatabase_0"), QStringLiteral("mnuDatabase_3"),
                          QStringLiteral("mnuDatabase_7")}));
    w->mnuHHelp_Click();
    QVERIFY(!action(*w, QStringLiteral("mnuHelp_3"))->isEnabled());
    // A quick filter in force: Remove enabled, its entry checked.
    ScriptedPrompter::current().expectMessage(MsgResult::Ok,
                                              QStringLiteral("Filtering the database suceeded"));
    // In these tests quick-search index 3 gives filter 1 and index 5 gives filter 3, as
    // currentFilter shows afterwards.
    w->mnuQuickSearch_Click(5);
    w->mnuDDatabase_Click();
    QVERIFY(action(*w, QStringLiteral("mnuQuickSearch_0"))->isEnabled());
    QVERIFY(action(*w, QStringLiteral("mnuQuickSearch_5"))->isChecked());
    QVERIFY(!action(*w, QStringLiteral("mnuQuickSearch_2"))->isChecked());
    QVERIFY(action(*w, QStringLiteral("RemoveFilter"))->isEnabled());
    QVERIFY(!action(*w, QStringLiteral("NFNPDD"))->isEnabled());
    QVERIFY(w->statusPanels().contains(QStringLiteral("Filter")));
    // A filter that matches nothing leaves the filter in force and the entries as they were.
    ScriptedPrompter::current().expectMessage(MsgResult::Ok,
                                              QStringLiteral("didn't result with any data"));
    // The filter finds no rows, yet currentFilter stays 3, so the earlier filter and its entries
    // are kept.
    action(*w, QStringLiteral("FNP"))->trigger();
    QCOMPARE(w->currentFilter(), 3);
    QVERIFY(!action(*w, QStringLiteral("NFNPDD"))->isEnabled());
    // Applying filter 1 after it: every entry but NFNP enabled.
    ScriptedPrompter::current().expectMessage(MsgResult::Ok,
                                              QStringLiteral("Filtering the database suceeded"));
    action(*w, QStringLiteral("NFNP"))->trigger();
    QCOMPARE(w->currentFilter(), 1);
    QCOMPARE(enabledOf(*w, MainRules::filterKeys()),
             (QStringList{QStringLiteral("FNP"), QStringLiteral("NFP"), QStringLiteral("NFNPDD"),
                          QStringLiteral("NFPDD")}));
    action(*w, QStringLiteral("RemoveFilter"))->trigger();
    QVERIFY(!action(*w, QStringLiteral("RemoveFilter"))->isEnabled());
    // -1 means no filter is in force.
    QCOMPARE(w->currentFilter(), -1);
    QVERIFY(!w->statusPanels().contains(QStringLiteral("Filter")));

    // Toolbar hidden from the View menu: the next opening shows it unchecked.
    w->mnuVView_Click();
    QVERIFY(action(*w, QStringLiteral("mnuView_0"))->isChecked());
    const int tall = w->height();
    // Index 0 toggles the toolbar. Hiding it also shrinks the window, which the height check
    // confirms.
    w->mnuView_Click(0);
    QVERIFY(!w->toolbar()->isVisible());
    QVERIFY(w->height() < tall);
    w->mnuVView_Click();
    QVERIFY(!action(*w, QStringLiteral("mnuView_0"))->isChecked());

    // Services tab: Simboli enabled; with the computer's two services listed and no
    // sort, the context menu offers all but Unsort.
    w->selectTab(3);
    QCOMPARE(w->listView()->topLevelItemCount(), 2);
    w->mnuHHelp_Click();
    QVERIFY(action(*w, QStringLiteral("mnuHelp_3"))->isEnabled());
    // Opening the context menu recomputes its entries. Entry 12 stays off because the list is not
    // sorted.
    w->mnuPPopup_Click();
    QCOMPARE(enabledOf(*w, {QStringLiteral("mnuPopup_0"), QStringLiteral("mnuPopup_2"),
                            QStringLiteral("mnuPopup_3"), QStringLiteral("mnuPopup_5"),
                            QStringLiteral("mnuPopup_12")}),
             (QStringList{QStringLiteral("mnuPopup_0"), QStringLiteral("mnuPopup_2"),
                          QStringLiteral("mnuPopup_3"), QStringLiteral("mnuPopup_5")}));
}

void TestFrmMain::shortcutMeetsTheRules()
{
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // The Database menu was never opened: every entry is still enabled, yet Ctrl+S on
    // an unchanged record does nothing, and F4 on the customers tab does nothing.
    QVERIFY(action(*w, QStringLiteral("mnuDatabase_5"))->isEnabled());
    // The window must be active and a field focused for key clicks to reach the window's
    // shortcuts.
    QApplication::setActiveWindow(w.get());
    w->findChild<QLineEdit*>(QStringLiteral("Text1_3"))->setFocus();
    QTest::keyClick(w.get(), Qt::Key_F4);
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    // No prompter exchange at all means neither F4 nor Ctrl+S did anything.
    QVERIFY(p.exchanges().isEmpty());
    // Ctrl+N is allowed on the customers tab and enters add-new mode.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->addNewMode());
}

void TestFrmMain::queriesPerInstance()
{
    auto w = openWindow();
    // The fixture holds its own saved query OpremaGrupe: c = 1, suffix 0.
    QCOMPARE(w->queryDefIndex(), 0);
    QCOMPARE(w->data(0)->RecordSource(), QStringLiteral("SELECT * FROM QDCustomers0"));
    ::Database& db = w->data(0)->Database();
    QVERIFY(db.hasQueryDef(QStringLiteral("QDServices0")));
    QCOMPARE(db.queryDefSql(QStringLiteral("QDComputers0")),
             QStringLiteral("SELECT * FROM Computers"));
    // The queries are the connection's own: the file holds none of them.
    OtherConnection other(databasePath(), TestDatabase::password());
    // A separate connection sees only the schema stored in the file, so a count of 0 shows the QD
    // queries exist only in the window's own connection.
    QCOMPARE(
        other.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'QD%'")),
        QStringLiteral("0"));
    // A reopen drops them first and so keeps the suffix.
    QString err;
    QVERIFY2(w->ReopenDatabase(err), qPrintable(err));
    QCOMPARE(w->queryDefIndex(), 0);
    // The count stays equal across the reopen, so reopening does not pile up extra copies of the
    // queries.
    QCOMPARE(db.queryDefCount(), w->data(0)->Database().queryDefCount());
}

void TestFrmMain::twoInstancesOnOneDatabase()
{
    auto a = openWindow();
    auto b = openWindow();
    // Two windows on one file get different suffixes, so their query names never clash.
    QVERIFY(a->queryDefIndex() != b->queryDefIndex());
    // A quick filter of one rewrites only its own queries.
    a->data(0)->Database().setQueryDefSql(
        MainRules::instanceQueryName(QStringLiteral("QDCustomers"), a->queryDefIndex()),
        QStringLiteral("SELECT * FROM Customers WHERE CustID=1"));
    QString err;
    QVERIFY(b->ReopenDatabase(err));
    QCOMPARE(b->picker(0)->count(), 3);
    // A row saved by one is seen by the other after a refresh.
    a->EnterAddNewMode();
    const QStringList values{QStringLiteral("Novak"), QStringLiteral("Ivan")};
    // Types through the focused widget, as a user would, so the window's own change tracking sees
    // the edits.
    auto set = [&](int i, const QString& t) {
        auto* e = a->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
        e->setFocus();
        QTest::keyClicks(e, t);
    };
    set(0, QStringLiteral("Novak"));
    set(1, QStringLiteral("Ivan"));
    set(7, QStringLiteral("Ulica 2"));
    set(8, QStringLiteral("Beograd"));
    set(10, QStringLiteral("11000"));
    set(11, QStringLiteral("Srbija"));
    QCOMPARE(a->SaveRecord(1), 1);
    QVERIFY(b->ReopenDatabase(err));
    // The customer picker shows entries as "Surname, Name", so finding "Novak, Ivan" proves b read
    // the row a saved.
    QVERIFY(b->picker(0)->findText(QStringLiteral("Novak, Ivan")) >= 0);
    a->close();
    b->close();
}

void TestFrmMain::reopenResetsFilterAndTab()
{
    auto w = openWindow();
    ScriptedPrompter::current().expectMessage(MsgResult::Ok);
    w->mnuQuickSearch_Click(3);
    QCOMPARE(w->currentFilter(), 1);
    w->selectTab(2);
    // Utilities entry 3 reopens the database. This resets the filter, its panel and its entries,
    // returns to tab 1 and leaves the status text and cursor at rest.
    w->mnuUtilities_Click(3);
    QCOMPARE(w->currentFilter(), -1);
    QVERIFY(!w->statusPanels().contains(QStringLiteral("Filter")));
    QVERIFY(!action(*w, QStringLiteral("RemoveFilter"))->isEnabled());
    QCOMPARE(enabledOf(*w, MainRules::filterKeys()), MainRules::filterKeys());
    QCOMPARE(w->selectedTab(), 1);
    QCOMPARE(w->statusText(), QStringLiteral("Ready"));
    QVERIFY(!ScriptedPrompter::current().waitCursor());
}

void TestFrmMain::busyDatabaseIsNotRepaired()
{
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // Another workstation holds the file locked during a reopen: the engine's text is
    // shown, and no repair or restore is tried; the program ends.
    OtherConnection other(databasePath(), TestDatabase::password());
    // An exclusive transaction on another connection makes the reopen fail once the 200 ms busy
    // timeout runs out.
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    p.expectMessage(MsgResult::Ok, QStringLiteral("Restarting database has failed."));
    w->mnuUtilities_Click(3);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    // Exactly one message is shown, so no repair or restore question followed the failure.
    QCOMPARE(p.messages().size(), 1);
    QVERIFY(p.messages().last().contains(QStringLiteral("[5] database is locked")));
    QVERIFY(p.messages().last().endsWith(QStringLiteral("Aplication will terminate.")));
    QVERIFY(w->unloaded());
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    QVERIFY(!QFile::exists(programFile(QStringLiteral("Vamoris.bkp"))));
}

void TestFrmMain::backupOnlyAfterGoodOpen_data()
{
    QTest::addColumn<bool>("goodOpen");
    QTest::newRow("clean session") << true;
    QTest::newRow("failed reopen") << false;
}

void TestFrmMain::backupOnlyAfterGoodOpen()
{
    QFETCH(bool, goodOpen);
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("True"));
    auto w = openWindow();
    QVERIFY(w->AlwaysCreateBackupDB);
    if (!goodOpen) {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QString err;
        // With the file held exclusively, the reopen fails and reports its own error text.
        QVERIFY(!w->ReopenDatabase(err));
        QVERIFY(err.startsWith(QStringLiteral("Unexpected error(s) occured while reopening")));
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    }
    w->close();
    // close() leaves a backup file only when the last open succeeded. A failed reopen suppresses
    // it even though backup is on.
    QCOMPARE(QFile::exists(programFile(QStringLiteral("Vamoris.bkp"))), goodOpen);
}

void TestFrmMain::settingsWrittenAtExit()
{
    {
        auto w = openWindow();
        QCOMPARE(w->geometry().topLeft(), QPoint(33, 33));
        QVERIFY(w->reportOptions().IncludeVamoris && w->reportOptions().PrintComputerComments &&
                w->ShowMsgBoxFilterResults);
        QCOMPARE(w->DueDateDiff, 5);
        w->close();
    }
    QCOMPARE(SettingsStore::read(S, QStringLiteral("MainPosition")), QStringLiteral("500;500"));
    // Columns start at 1440 twips, wider where their headings need more room.
    QStringList widths =
        SettingsStore::read(S, QStringLiteral("LVWColumnWidths")).split(QLatin1Char(';'));
    QCOMPARE(widths.size(), 7);
    for (const QString& width : widths)
        QVERIFY2(width.toInt() >= 1440, qPrintable(width));
    QCOMPARE(SettingsStore::read(S, QStringLiteral("LVWColumnPositions")),
             QStringLiteral("1;2;3;4;5;6;7"));
    QCOMPARE(SettingsStore::read(S, QStringLiteral("ShowFilterStatistics")),
             QStringLiteral("True"));
    QCOMPARE(SettingsStore::read(S, QStringLiteral("DueDateDiff")), QStringLiteral("5"));
    QCOMPARE(SettingsStore::read(S, QStringLiteral("LVWSortField")),
             QStringLiteral("ServiceStarted"));
    {
        auto w = openWindow();
        w->listView()->header()->resizeSection(2, 2000 / 15);
        // Moving logical column 0 to visual place 6 makes the stored positions "7;1;2;3;4;5;6":
        // each column's one-based visual place, listed in logical order.
        w->listView()->header()->moveSection(0, 6);
        // Index 1 toggles the status bar, and the change is saved as StatusbarVisible False.
        w->mnuView_Click(1);
        w->reportOptions().PrintOSDetails = false;
        w->close();
    }
    // Reuses the widths from the first run, with only column 2 replaced, so the check also proves
    // the other columns were written back unchanged.
    widths[2] = QStringLiteral("1995");
    QCOMPARE(SettingsStore::read(S, QStringLiteral("LVWColumnWidths")),
             widths.join(QLatin1Char(';')));
    QCOMPARE(SettingsStore::read(S, QStringLiteral("LVWColumnPositions")),
             QStringLiteral("7;1;2;3;4;5;6"));
    QCOMPARE(SettingsStore::read(S, QStringLiteral("StatusbarVisible")), QStringLiteral("False"));
    QCOMPARE(SettingsStore::read(S, QStringLiteral("PrintOSDetails")), QStringLiteral("False"));
    // The third window reads back what the second wrote: the hidden status bar and the moved
    // column.
    auto w = openWindow();
    QVERIFY(w->statusBar()->isHidden());
    QCOMPARE(w->listView()->header()->visualIndex(0), 6);
}

void TestFrmMain::unreadableSettingsKeepDefaults()
{
    // These five values cannot all be used as stored. One start-up message reports them all, and
    // each field keeps or takes its default as checked below.
    SettingsStore::write(S, QStringLiteral("MainPosition"), QStringLiteral("abc"));
    SettingsStore::write(S, QStringLiteral("DueDateDiff"), QStringLiteral("99999"));
    SettingsStore::write(S, QStringLiteral("LVWSorted"), QStringLiteral("True"));
    SettingsStore::write(S, QStringLiteral("LVWSortField"), QStringLiteral("ID; DROP TABLE x"));
    SettingsStore::write(S, QStringLiteral("LVWSortOrder"), QStringLiteral("DESC"));
    auto& p = ScriptedPrompter::current();
    p.expectMessage(MsgResult::Ok, QStringLiteral("retriving application's settings"));
    auto w = openWindow();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    // 99999 is rejected and the default of 5 is kept.
    QCOMPARE(w->DueDateDiff, 5);
    QVERIFY(w->lvwSorted());
    // A sort field that is not a plain column name is replaced by the default ServiceStarted,
    // while the sorted flag and the DESC order are still taken.
    QCOMPARE(w->lvwSortField(), QStringLiteral("ServiceStarted"));
    QCOMPARE(w->lvwSortOrder(), QStringLiteral("DESC"));
    w->selectTab(3);
    // The ORDER BY is applied when the services tab loads, and it carries the default field, not
    // the stored text.
    QVERIFY(w->data(2)->RecordSource().endsWith(QStringLiteral(" ORDER BY ServiceStarted DESC")));
}

void TestFrmMain::statusTextKeepsDefault()
{
    auto w = openWindow();
    w->SetStatusText(QStringLiteral("Working... Please Wait..."));
    QCOMPARE(w->statusText(), QStringLiteral("Working... Please Wait..."));
    // An empty text puts the default "Ready" back.
    w->SetStatusText(QString());
    QCOMPARE(w->statusText(), QStringLiteral("Ready"));
    // A click on the status bar shows the price list of every product; one on Time
    // does not.
    ScriptedPrompter::current().expectDialog([](QDialog* d) {
        return d->objectName().isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("Text")), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("Time")), Qt::LeftButton);
    // Only the click on the Text panel opened a dialog; the click on Time opened none.
    QCOMPARE(ScriptedPrompter::current().exchanges(ScriptedPrompter::Kind::Dialog).size(), 1);
    // A double click on the Time panel: no date settings program here, message 162.
    ScriptedPrompter::current().expectMessage(MsgResult::Ok, QStringLiteral("Date/Time"));
    w->StatusBar1_PanelDblClick(QStringLiteral("Time"));
    QVERIFY2(ScriptedPrompter::current().done(), qPrintable(ScriptedPrompter::current().pending()));
}

void TestFrmMain::oneClickAfterTheClocksMessageOpensThePriceList()
{
    // The test is skipped when any of these programs is found, because the message it relies on
    // appears only when none is.
    for (const char* program :
         {"gnome-control-center", "systemsettings", "xfce4-datetime-settings", "time-admin"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            QSKIP("a date settings program is installed here: the clock opens no message");
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // The clock's double click opens a message, which takes the button's last release:
    // the status bar never sees it.
    p.expectMessage(MsgResult::Ok, QStringLiteral("Date/Time"));
    // The double click ends with a release that goes to the message box, as the comment above
    // says.
    QTest::mouseDClick(w->findChild<QWidget*>(QStringLiteral("Time")), Qt::LeftButton);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QString shown;
    // Records which dialog the single click opens, then dismisses it.
    p.expectDialog([&shown](QDialog* d) {
        shown = d->objectName();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("Text")), Qt::LeftButton);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    // The next single click on the Text panel opens the report preview, so the swallowed release
    // left the status bar ready for a normal click.
    QCOMPARE(shown, QStringLiteral("ReportPreview"));
}

void TestFrmMain::exitAsksAboutChangedRecord()
{
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    auto* surname = w->findChild<QLineEdit*>(QStringLiteral("Text1_0"));
    surname->setFocus();
    surname->selectAll();
    // Emptying the surname makes the customer record changed but incomplete.
    QTest::keyClick(surname, Qt::Key_Delete);
    // Answering Yes to "fix it" cancels the exit command, so the window stays loaded.
    p.expectMessage(MsgResult::Yes, QStringLiteral("Missing Client's Surname."));
    action(*w, QStringLiteral("mnuDatabase_12"))->trigger();
    QVERIFY(!w->unloaded());
    // Answering No drops the change and lets close() go on.
    p.expectMessage(MsgResult::No, QStringLiteral("Missing Client's Surname."));
    w->close();
    QVERIFY(w->unloaded());
    QVERIFY2(p.done(), qPrintable(p.pending()));
    OtherConnection other(databasePath(), TestDatabase::password());
    // The file still holds the fixture's surname, so the dropped change was never written.
    QCOMPARE(other.scalar(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=1")),
             QStringLiteral("Petrović"));
}

void TestFrmMain::commandsReachTheirActions()
{
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    p.expectMessage(MsgResult::Ok, QStringLiteral("additional feature"));
    // Database entry 7 and the ApplyFilter action only show information messages.
    w->mnuDatabase_Click(7);
    p.expectMessage(MsgResult::Ok, QStringLiteral("little down arrow"));
    action(*w, QStringLiteral("ApplyFilter"))->trigger();
    // An index with no View entry is reported by name and index.
    p.expectMessage(MsgResult::Ok, QStringLiteral("Unknown index: mnuView_Click(2)"));
    w->mnuView_Click(2);
    // Help contents and index open the help viewer.
    QFile(programFile(QStringLiteral("Vamoris.hlp"))).open(QIODevice::WriteOnly);
    action(*w, QStringLiteral("Help"))->trigger();
    w->mnuHelp_Click(1);
    const auto help = p.exchanges(ScriptedPrompter::Kind::Help);
    // Two requests reach the help viewer, one each from the Help action and from Help entry 1; the
    // first is Contents.
    QCOMPARE(help.size(), 2);
    QCOMPARE(help[0].helpCommand, HelpCommand::Contents);
    // Options: cancelled changes nothing; About: a modal splash.
    p.expectDialog([](QDialog* d) {
        // Cancelling the Options dialog leaves DueDateDiff at the 9 set just before it, rather
        // than resetting it.
        d->reject();
        return int(QDialog::Rejected);
    });
    w->DueDateDiff = 9;
    w->mnuView_Click(8);
    QCOMPARE(w->DueDateDiff, 9);
    p.expectDialog([](QDialog*) { return int(QDialog::Accepted); });
    // Help entry 5 opens a modal dialog, accepted here.
    w->mnuHelp_Click(5);
    // F1 on a field opens its help context.
    auto* town = w->findChild<QLineEdit*>(QStringLiteral("Text1_8"));
    QApplication::setActiveWindow(w.get());
    town->setFocus();
    QTest::keyClick(town, Qt::Key_F1);
    // F1 on the town field asks for help context 514.
    QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Help).last().context, 514);
    QVERIFY2(p.done(), qPrintable(p.pending()));
}

// Supplies main() for this test class.
DORVANEL_TEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
