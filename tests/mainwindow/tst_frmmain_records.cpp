// The customer and computer tabs of the main window, driven through its widgets.

#include "tests/support/MainWindowTest.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "data/Database.h"
#include "mainwindow/frmMain.h"
#include "services/ServicesList.h"
#include "shell/core/Formats.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/DateBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using TestDatabase::OtherConnection;
using namespace Qt::StringLiterals;

namespace {

// Exercises the main window's customer, computer and services tabs the way a person would, by
// typing into its boxes, clicking its tab strip, picking entries in its pickers and triggering its
// toolbar actions. Each check is made twice over: against the window's own pickers, captions,
// boxes and bindings, and against the database file read through a separate connection. Questions
// the window asks are answered by the scripted prompter. A test registers each expected message
// before the step that raises it, and cleanup fails the test on any message left unmatched. init
// gives every test function and data row a fresh fixture database, with the settings group S
// pointed at it.
const QString S = QStringLiteral("Settings");

// Hands back the opened window as an owning pointer, so each test's window is destroyed when the
// test function returns.
std::unique_ptr<frmMain> openWindow()
{
    return MainWindowTest::open();
}

// Looks the box up by the object name Text1_<i>; findChild gives null when no QLineEdit has that
// name, which the check of read-only boxes guards against.
QLineEdit* box(frmMain& w, int i)
{
    return w.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
}

// Combo1_0 is the customer picker and Combo1_1 the computer picker, as the tests below use them.
QComboBox* combo(frmMain& w, int k)
{
    return w.findChild<QComboBox*>(QStringLiteral("Combo1_%1").arg(k));
}

// Clears the box with select-all and Delete before typing, so an empty text leaves the box empty
// and still goes through the key path the window reacts to.
void replaceText(QLineEdit* e, const QString& text)
{
    // Focus first, so the key clicks and the window's focus handling land on this box.
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    for (QChar c : text) {
        // QTest::keyClick takes a single char, so only characters below 256 are typed as keys; any
        // other character, such as the Š of a surname, is inserted directly into the box.
        if (c.unicode() < 256)
            QTest::keyClick(e, char(c.unicode()));
        else
            e->insert(QString(c));
    }
}

/// Picks the entry with this text in a picker as the person would.
void pick(frmMain& w, int k, const QString& text)
{
    QComboBox* c = combo(w, k);
    const int i = c->findText(text);
    // A missing entry fails the test here, with the text sought as the message.
    QVERIFY2(i >= 0, qPrintable(text));
    c->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // it is emitted by hand to run whatever the window connects to a pick.
    emit c->activated(i);
}

// Reads one value through a connection of its own, so it sees what the file holds, never the
// window's unsaved edits; the connection closes when the function returns.
QString stored(const QString& sql)
{
    OtherConnection other(databasePath(), TestDatabase::password());
    return other.scalar(sql);
}

/// Clicks tab n (1 Tarveli, 2 Kompjuteri, 3 Usluge) of the window's tab strip.
void clickTab(frmMain& w, int n)
{
    auto* tabs = TestWidgets::child<QTabBar>(&w, "TabStrip1Tabs");
    // tabRect counts from zero while n counts from one, so tab 2 is tabRect(1); clicking its
    // centre goes through the mouse path a person would use.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(n - 1).center());
}

/// Does what a person does, one step a text: "tab n" clicks tab n, "type n text" types
/// text over box Text1(n), any other text triggers the toolbar button of that key.
void act(frmMain& w, const QString& step)
{
    // The step is split on spaces, but the text to type is taken with section(' ', 2), so it may
    // itself hold spaces. "type 20 Core i7" types "Core i7" into box 20, and "type 10 " yields an
    // empty text that empties box 10.
    const QStringList words = step.split(u' ');
    if (words.first() == QLatin1String("tab")) {
        clickTab(w, words.at(1).toInt());
    } else if (words.first() == QLatin1String("type")) {
        QLineEdit* e = box(w, words.at(1).toInt());
        e->setFocus();
        TestWidgets::retype(e, step.section(u' ', 2));
    } else {
        // Any other step is a toolbar key, and the test fails if that button is missing or
        // disabled, as a person could not press it then.
        QAction* button = w.toolbarButton(step);
        QVERIFY2(button && button->isEnabled(), qPrintable(step));
        button->trigger();
    }
}

/// What the tab shown shows of its record: the surname, the computer's name, or the
/// keys of the services listed.
QString shownOnTab(const frmMain& w)
{
    // On tab 3 the keys of every listed service are joined with commas, giving an empty text when
    // the list is empty. Tab 1 reads box 0 and tab 2 reads box 19.
    if (w.selectedTab() == 3) {
        QStringList keys;
        for (int i = 0; i < w.listView()->topLevelItemCount(); ++i)
            keys << ServicesList::itemKey(w.listView()->topLevelItem(i));
        return keys.join(u',');
    }
    return w.boxText(w.selectedTab() == 1 ? 0 : 19);
}

} // namespace

// Each private slot is a QtTest test function; a slot with a _data twin runs once per row of that
// table, and init and cleanup run around every such run.
class TestFrmMainRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pickersShowDisplayTextsAndKeys();
    void editThenPickWritesTheLeftRow();
    void saveRoutinesDiffer_data();
    void saveRoutinesDiffer();
    void failedWriteKeepsTypedValues_data();
    void failedWriteKeepsTypedValues();
    void saveShowsTheRecordAsStored_data();
    void saveShowsTheRecordAsStored();
    void goneRecordIsSaidOverTheRecordsAsTheyAre_data();
    void goneRecordIsSaidOverTheRecordsAsTheyAre();
    void deleteCustomerTakesComputersAndServices();
    void deletingTheLastRecordEmptiesItsFields_data();
    void deletingTheLastRecordEmptiesItsFields();
    void tabsRebuildOnlyToTheRight();
    void reopenReadsThePickedComputersServicesOnly();
    void tabStaysWhenRecordNeedsCorrecting();
    void addNewCustomerAndComputer();
    void searchBoxPicksByPrefix();
    void mistypedDateStopsLeavingTheRecord_data();
    void mistypedDateStopsLeavingTheRecord();
    void mistypedDatesOfANewCustomer();
    void datesShownReadBackInEveryLocale_data();
    void datesShownReadBackInEveryLocale();
    void openLink_data();
    void openLink();
};

void TestFrmMainRecords::init()
{
    // Forgets the previous test's expectations and answers before anything can ask a question.
    ScriptedPrompter::current().reset();
    // Recreates the fixture database beside the program, so edits and deletions made by one test
    // never reach another.
    TestDatabase::createFixtureInProgramFolder();
    SettingsStore::write(S, QStringLiteral("DatabasePath"),
                         programFile(QStringLiteral("Vamoris.mdb")));
    // Turns off the backup copy on opening, so opening the window makes no extra file.
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("False"));
    // A short busy timeout lets a write blocked by another connection's lock fail soon instead of
    // stalling the test.
    Database::setDefaultBusyTimeout(200);
}

void TestFrmMainRecords::cleanup()
{
    // Any message the prompter was not told to expect, or one whose text did not match, was
    // recorded as a failure; this check reports them after every test.
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
}

void TestFrmMainRecords::pickersShowDisplayTextsAndKeys()
{
    auto w = openWindow();
    QComboBox* c = combo(*w, 0);
    QStringList texts;
    for (int i = 0; i < c->count(); ++i)
        texts << c->itemText(i);
    // Sorted without regard to letter case; a firm customer by the firm's name.
    QCOMPARE(texts, (QStringList{QStringLiteral("D'Ambrosio, Žaklina"),
                                 QStringLiteral("Petrović, Marko - Mare"),
                                 QStringLiteral("Računari Đorđević d.o.o.")}));
    // The binding stands on its first row (CustID 1), and the picker shows it.
    QCOMPARE(c->currentText(), QStringLiteral("Petrović, Marko - Mare"));
    // The customer tab's caption follows the picked record; the computer tab, not yet entered,
    // keeps its generic caption.
    QCOMPARE(w->tabCaption(1), QStringLiteral("Petrović, Marko - Mare"));
    QCOMPARE(w->tabCaption(2), QStringLiteral("Kompjuteri"));
    QCOMPARE(box(*w, 0)->text(), QStringLiteral("Petrović"));

    // Duplicate display texts: each entry keeps its own key.
    {
        // A second customer with exactly the same display text as customer 1 is added behind the
        // window's back, and ReopenDatabase then reloads the pickers.
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(QStringLiteral(
            "INSERT INTO Customers (CustID, Surname, GivenName, NickName, FirmAddress) VALUES "
            "(10, 'Petrović', 'Marko', 'Mare', 0)")));
    }
    QString err;
    QVERIFY2(w->ReopenDatabase(err), qPrintable(err));
    QCOMPARE(c->count(), 4);
    // After reopening, the binding is still on key 1, not on the first of the two identical
    // entries.
    QCOMPARE(c->currentData().toInt(), 1);
    // Moving away first makes the next pick a real change of record.
    pick(*w, 0, QStringLiteral("D'Ambrosio, Žaklina"));
    // The entry is found by its key, because findText would return whichever of the two identical
    // texts comes first.
    const int second = c->findData(10);
    c->setCurrentIndex(second);
    emit c->activated(second);
    QCOMPARE(w->data(0)->Recordset().field(QStringLiteral("CustID")).toInt(), 10);
    QCOMPARE(c->currentData().toInt(), 10);
}

void TestFrmMainRecords::editThenPickWritesTheLeftRow()
{
    auto w = openWindow();
    replaceText(box(*w, 7), QStringLiteral("Nova ulica 7"));
    // Typing into a field raises the tab's changed flag and enables Save.
    QVERIFY(w->recordChanged(0));
    QVERIFY(w->toolbarButton(QStringLiteral("SaveRecord"))->isEnabled());
    // Picking another customer writes the edit pending on the record being left, so the street
    // lands in CustID 1 while CustID 3, the one picked, keeps its own.
    pick(*w, 0, QStringLiteral("D'Ambrosio, Žaklina"));
    QVERIFY(!w->recordChanged(0));
    QCOMPARE(stored(QStringLiteral("SELECT Street FROM Customers WHERE CustID=1")),
             QStringLiteral("Nova ulica 7"));
    QCOMPARE(stored(QStringLiteral("SELECT Street FROM Customers WHERE CustID=3")),
             QStringLiteral("Gospodar Jevremova 3"));
    QCOMPARE(box(*w, 0)->text(), QStringLiteral("D'Ambrosio"));
    QCOMPARE(w->tabCaption(1), QStringLiteral("D'Ambrosio, Žaklina"));
    QVERIFY(!w->toolbarButton(QStringLiteral("SaveRecord"))->isEnabled());
}

void TestFrmMainRecords::saveRoutinesDiffer_data()
{
    QTest::addColumn<bool>("onSelect");   // SaveRecordOnSelect (a pick) or SaveRecord (Save)
    QTest::addColumn<QString>("surname"); // typed into Text1(0) of customer 1
    // The column answer selects the reply to the missing-surname question: 0 for no question at
    // all, 1 for Yes, which keeps the person on the record to correct it, and 2 for No, which
    // drops the edit.
    QTest::addColumn<int>("answer");      // 0 none, 1 Yes (correct it), 2 No (drop it)
    // result is what SaveRecord returns: 1 when the edit was written or dropped, 0 when the record
    // is kept for correcting.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("storedName"); // Surname of customer 1 afterwards
    QTest::addColumn<int>("shownKey");       // the record the binding shows afterwards
    QTest::addColumn<QString>("entry1");     // text of the picker entry of customer 1

    const QString was = QStringLiteral("Petrović");
    QTest::newRow("Save, valid edit: written, entry renamed")
        << false << QStringLiteral("Petrovic") << 0 << 1 << QStringLiteral("Petrovic") << 1
        << QStringLiteral("Petrovic, Marko - Mare");
    // On a pick a successful write lets the move go on, so the binding ends on customer 3; on Save
    // it stays on customer 1.
    QTest::newRow("pick, valid edit: written, entry renamed, moved on")
        << true << QStringLiteral("Petrovic") << 0 << 1 << QStringLiteral("Petrovic") << 3
        << QStringLiteral("Petrovic, Marko - Mare");
    QTest::newRow("Save, missing surname, Yes: stays")
        << false << QString() << 1 << 0 << was << 1 << QStringLiteral("Petrović, Marko - Mare");
    // Yes on a pick puts the picker back on customer 1, so shownKey stays 1.
    QTest::newRow("pick, missing surname, Yes: picker back")
        << true << QString() << 1 << 0 << was << 1 << QStringLiteral("Petrović, Marko - Mare");
    QTest::newRow("Save, missing surname, No: dropped")
        << false << QString() << 2 << 1 << was << 1 << QStringLiteral("Petrović, Marko - Mare");
    QTest::newRow("pick, missing surname, No: dropped, moved on")
        << true << QString() << 2 << 1 << was << 3 << QStringLiteral("Petrović, Marko - Mare");
}

void TestFrmMainRecords::saveRoutinesDiffer()
{
    QFETCH(bool, onSelect);
    QFETCH(QString, surname);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(QString, storedName);
    QFETCH(int, shownKey);
    QFETCH(QString, entry1);

    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    replaceText(box(*w, 0), surname);
    // The expected answer is registered before the action, because the prompter must answer while
    // the action is still running.
    if (answer)
        p.expectMessage(answer == 1 ? MsgResult::Yes : MsgResult::No,
                        QStringLiteral("Missing Client's Surname."));
    if (onSelect) {
        pick(*w, 0, QStringLiteral("D'Ambrosio, Žaklina"));
        QCOMPARE(combo(*w, 0)->currentData().toInt(), shownKey);
    } else {
        // Only the Save path has a return value to check; a pick returns nothing.
        QCOMPARE(w->SaveRecord(1), result);
    }
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(stored(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=1")), storedName);
    QCOMPARE(w->data(0)->Recordset().field(QStringLiteral("CustID")).toInt(), shownKey);
    QComboBox* c = combo(*w, 0);
    // The entry is looked up by key 1, since its text is the very thing that may have changed.
    QCOMPARE(c->itemText(c->findData(1)), entry1);
    // The changed flag stays raised only when the record is kept for correcting (result 0).
    QCOMPARE(w->recordChanged(0), result == 0);
    if (answer == 1)
        QCOMPARE(box(*w, 0)->text(), surname);
}

void TestFrmMainRecords::failedWriteKeepsTypedValues_data()
{
    QTest::addColumn<bool>("onSelect");
    QTest::newRow("Save") << false;
    QTest::newRow("pick") << true;
}

void TestFrmMainRecords::failedWriteKeepsTypedValues()
{
    QFETCH(bool, onSelect);
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    replaceText(box(*w, 8), QStringLiteral("Zemun"));
    // Another workstation holds the file locked while the write is tried.
    OtherConnection other(databasePath(), TestDatabase::password());
    // An exclusive transaction on a second connection locks the file, so the window's write fails
    // just as if another workstation held it.
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    p.expectMessage(MsgResult::Ok, QStringLiteral("while in Edit mode and with Tab index 1:"));
    if (onSelect)
        pick(*w, 0, QStringLiteral("D'Ambrosio, Žaklina"));
    else
        QCOMPARE(w->SaveRecord(1), 0);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    // Only the framing of the detail is checked: the text must hold a CRLF followed by an opening
    // bracket.
    QVERIFY(p.last().text.contains(QStringLiteral("\r\n[")));
    QCOMPARE(p.last().icon, MsgIcon::Critical);
    // Nothing typed is lost: the record, its flag and the picker stay.
    QCOMPARE(box(*w, 8)->text(), QStringLiteral("Zemun"));
    QVERIFY(w->recordChanged(0));
    QCOMPARE(combo(*w, 0)->currentData().toInt(), 1);
    // Releasing the lock lets the same buffered edit be written on a second try with nothing
    // retyped.
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(w->SaveRecord(1), 1);
    QCOMPARE(stored(QStringLiteral("SELECT City FROM Customers WHERE CustID=1")),
             QStringLiteral("Zemun"));
}

void TestFrmMainRecords::saveShowsTheRecordAsStored_data()
{
    QTest::addColumn<int>("tab");
    // Each row names one act() step that edits a field, the SQL another workstation runs before
    // the save, and the boxes to check afterwards.
    QTest::addColumn<QString>("typed");     // a step of act()
    QTest::addColumn<bool>("dropped");      // No to the question of the missing field
    QTest::addColumn<QString>("elsewhere"); // changed by another workstation meanwhile
    QTest::addColumn<QStringList>("shown"); // "n=text": box Text1(n) afterwards

    const QString customer =
        u"UPDATE Customers SET City='Zemun', Comments='Preselio se' WHERE CustID=1"_s;
    const QString computer =
        u"UPDATE Computers SET RAMMem='32 GB', Comments='Nov disk' WHERE MachineID=1"_s;
    QTest::newRow("customer saved")
        << 1 << u"type 12 011/999-000"_s << false << customer
        << QStringList{u"8=Zemun"_s, u"18=Preselio se"_s, u"12=011/999-000"_s};
    QTest::newRow("customer, No to fixing it")
        << 1 << u"type 10 "_s << true << customer
        << QStringList{u"8=Zemun"_s, u"18=Preselio se"_s, u"10=11000"_s};
    QTest::newRow("computer saved")
        << 2 << u"type 20 Core i7"_s << false << computer
        << QStringList{u"23=32 GB"_s, u"36=Nov disk"_s, u"20=Core i7"_s};
    QTest::newRow("computer, No to fixing it")
        << 2 << u"type 19 "_s << true << computer
        << QStringList{u"23=32 GB"_s, u"36=Nov disk"_s, u"19=Markov desktop"_s};
}

// A save, or No to correcting the record, shows the record as the file now holds it,
// with what another workstation changed in its other fields meanwhile.
void TestFrmMainRecords::saveShowsTheRecordAsStored()
{
    QFETCH(int, tab);
    QFETCH(QString, typed);
    QFETCH(bool, dropped);
    QFETCH(QString, elsewhere);
    QFETCH(QStringList, shown);
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // Entering the computer tab first builds its binding, so the edit and the save reach a
    // computer record.
    if (tab == 2)
        clickTab(*w, 2);
    act(*w, typed);
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        // The outside change runs in its own scope, so that connection is closed before the window
        // saves.
        QVERIFY(other.exec(elsewhere));
    }
    if (dropped)
        p.expectMessage(MsgResult::No, u"Do you want to fix"_s);
    act(*w, u"SaveRecord"_s);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    for (const QString& s : shown) {
        // Each expectation is split at its first '='; "8=Zemun" says box 8 must show "Zemun".
        const int i = s.section(u'=', 0, 0).toInt();
        QCOMPARE(w->boxText(i), s.section(u'=', 1));
    }
    // tab counts from one, while recordChanged and data take a zero-based index.
    QVERIFY(!w->recordChanged(tab - 1));
    QVERIFY(!w->data(tab - 1)->hasUnsavedChanges());
}

void TestFrmMainRecords::goneRecordIsSaidOverTheRecordsAsTheyAre_data()
{
    QTest::addColumn<QStringList>("before"); // steps of act()
    QTest::addColumn<QString>("deleted");    // by another workstation
    QTest::addColumn<QString>("then");       // the step that finds it gone
    QTest::addColumn<QString>("message");
    // behind is what shownOnTab must read both while the message is up and after it is dismissed;
    // it is empty for the services row, where no service is left to list.
    QTest::addColumn<QString>("behind"); // shown on the tab while the message is up

    const QString customer = u"DELETE FROM Customers WHERE CustID=1"_s;
    const QString said = u"was deleted at another workstation"_s;
    QTest::newRow("the customer saved") << QStringList{u"type 12 011/999-000"_s} << customer
                                        << u"SaveRecord"_s << said << u"Đorđević"_s;
    QTest::newRow("the customer's computers")
        << QStringList() << customer << u"tab 2"_s << said << u"Kancelarija 1"_s;
    QTest::newRow("the computer's services")
        << QStringList{u"tab 3"_s, u"tab 1"_s} << u"DELETE FROM Computers WHERE MachineID=1"_s
        << u"tab 3"_s << said << QString();
    QTest::newRow("a new computer of the customer")
        << QStringList{u"tab 2"_s, u"NewRecord"_s, u"type 19 Novi"_s} << customer << u"SaveRecord"_s
        << u"so the new computer can not be saved"_s << u"Kancelarija 1"_s;
}

// While a record deleted at another workstation is said, the tab behind the message
// shows the records as they now are, nothing of the one that is gone.
void TestFrmMainRecords::goneRecordIsSaidOverTheRecordsAsTheyAre()
{
    QFETCH(QStringList, before);
    QFETCH(QString, deleted);
    QFETCH(QString, then);
    QFETCH(QString, message);
    QFETCH(QString, behind);
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    for (const QString& step : before)
        act(*w, step);
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(deleted));
    }
    QString shownBehind;
    // The callback runs while the message is still up, so it captures the tab as the person sees
    // it behind the message.
    p.expectMessage(MsgResult::Ok, message, [&] { shownBehind = shownOnTab(*w); });
    act(*w, then);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(shownBehind, behind);
    // Once the message is dismissed, the tab must still show the same records.
    QCOMPARE(shownOnTab(*w), behind);
}

void TestFrmMainRecords::deleteCustomerTakesComputersAndServices()
{
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // Yes to the delete question lets the delete go ahead.
    p.expectMessage(MsgResult::Yes, QStringLiteral("Do you wish to delete current record"));
    w->findChild<QAction*>(QStringLiteral("DeleteRecord"))->trigger();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustID=1")),
             QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Computers WHERE CustID=1")),
             QStringLiteral("0"));
    // Besides the customer row, the delete reaches the customer's computers and the services of
    // machines 1 and 2.
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM Services WHERE MachineID IN (1, 2)")),
             QStringLiteral("0"));
    // Picker, caption and fields name the same record afterwards.
    QComboBox* c = combo(*w, 0);
    // The fixture's three customers drop to two entries, and the picker, the binding and the
    // caption must agree on whichever record is shown next.
    QCOMPARE(c->count(), 2);
    const int shown = w->data(0)->Recordset().field(QStringLiteral("CustID")).toInt();
    QCOMPARE(c->currentData().toInt(), shown);
    QCOMPARE(w->tabCaption(1), c->currentText());

    // No answers No: nothing goes.
    p.expectMessage(MsgResult::No);
    w->DeleteRecord(0);
    QCOMPARE(c->count(), 2);
}

void TestFrmMainRecords::deletingTheLastRecordEmptiesItsFields_data()
{
    QTest::addColumn<int>("kind");              // 0 the only customer, 1 the only computer
    QTest::addColumn<QString>("othersDeleted"); // before the window opens
    // The other rows are deleted before the window opens, so the picker starts with a single
    // entry.
    QTest::newRow("the only customer") << 0 << "DELETE FROM Customers WHERE CustID<>1";
    QTest::newRow("the customer's only computer") << 1 << "DELETE FROM Computers WHERE MachineID=2";
}

// The last record deleted leaves its tab empty: no field still shows what was deleted,
// and the fields are locked.
void TestFrmMainRecords::deletingTheLastRecordEmptiesItsFields()
{
    QFETCH(int, kind);
    QFETCH(QString, othersDeleted);
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(othersDeleted));
    }
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // Entering tab 2 builds the computer binding that the delete then acts on.
    if (kind == 1)
        w->selectTab(2);
    QCOMPARE(combo(*w, kind)->count(), 1);
    // The first field of the record: box 0 for a customer, box 19 for a computer. It must hold
    // text before the delete, or the emptiness checked afterwards would prove nothing.
    const int first = kind == 0 ? 0 : 19;
    QVERIFY(!box(*w, first)->text().isEmpty());
    p.expectMessage(MsgResult::Yes, QStringLiteral("Do you wish to delete current record"));
    w->findChild<QAction*>(QStringLiteral("DeleteRecord"))->trigger();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(combo(*w, kind)->count(), 0);
    QCOMPARE(w->tabCaption(kind + 1),
             kind == 0 ? QStringLiteral("Tarveli") : QStringLiteral("Kompjuteri"));
    // Each field of the record that must be emptied is listed here by its box index.
    const QList<int> boxes = kind == 0
                                 ? QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 18}
                                 : QList<int>{19, 20, 21, 23, 24, 35, 36};
    for (int i : boxes) {
        QVERIFY2(w->boxText(i).isEmpty(), qPrintable(QString::number(i) + u' ' + w->boxText(i)));
        // boxText reads any field, but read-only is checked only where the index names a
        // QLineEdit.
        if (auto* e = box(*w, i))
            QVERIFY(e->isReadOnly());
    }
    if (kind == 0) {
        // A customer record also has three date boxes and a firm check box, all of which must end
        // empty or unchecked and disabled.
        for (int d = 0; d < 3; ++d) {
            auto* date =
                TestWidgets::child<DateBox>(w.get(), QStringLiteral("DTPicker1_%1").arg(d));
            QVERIFY2(date->text().isEmpty(), qPrintable(date->text()));
            QVERIFY(!date->isEnabled());
        }
        auto* firm = TestWidgets::child<QCheckBox>(w.get(), "Check1");
        QVERIFY(!firm->isChecked());
        QVERIFY(!firm->isEnabled());
    }
    // Nothing is pending to be written anywhere.
    QVERIFY(!w->data(kind)->hasUnsavedChanges());
    QVERIFY(!w->recordChanged(kind));
}

void TestFrmMainRecords::tabsRebuildOnlyToTheRight()
{
    auto w = openWindow();
    // Entering tab 2 points the computer binding at customer 1's computers.
    w->selectTab(2);
    QCOMPARE(w->data(1)->RecordSource(),
             QStringLiteral("SELECT * FROM QDComputers0 WHERE CustID=1"));
    QCOMPARE(combo(*w, 1)->count(), 2);
    QCOMPARE(w->tabCaption(2), combo(*w, 1)->currentText());
    w->selectTab(3);
    // The machine chosen for the services depends on the computer picked, so only the prefix of
    // the query is fixed.
    const QString services = w->data(2)->RecordSource();
    QVERIFY(services.startsWith(QStringLiteral("SELECT * FROM QDServices0 WHERE MachineID=")));
    // Back to the left: nothing is rebuilt, even after another customer is picked.
    w->selectTab(1);
    pick(*w, 0, QStringLiteral("Računari Đorđević d.o.o."));
    QCOMPARE(w->tabCaption(2), QStringLiteral("Kompjuteri"));
    QCOMPARE(w->data(1)->RecordSource(),
             QStringLiteral("SELECT * FROM QDComputers0 WHERE CustID=1"));
    QCOMPARE(w->data(2)->RecordSource(), services);
    // Straight to the services: both follow the new customer.
    w->selectTab(3);
    QCOMPARE(w->data(1)->RecordSource(),
             QStringLiteral("SELECT * FROM QDComputers0 WHERE CustID=2"));
    QCOMPARE(w->data(2)->RecordSource(),
             QStringLiteral("SELECT * FROM QDServices0 WHERE MachineID=3"));
    QCOMPARE(w->tabCaption(2), QStringLiteral("Kancelarija 1"));
    QCOMPARE(w->currentTab(), 3);
    // Closed there: the services tab has nothing of its own to save.
    w->close();
    QVERIFY(w->unloaded());
}

// After reopening, the services are those of the picked computer: with none picked (the
// first customer has no computers) there are none, not every service of the shop.
void TestFrmMainRecords::reopenReadsThePickedComputersServicesOnly()
{
    auto w = openWindow();
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        // All of customer 1's computers are moved to customer 2 behind the window's back.
        QVERIFY(other.exec(QStringLiteral("UPDATE Computers SET CustID=2 WHERE CustID=1")));
    }
    QString err;
    QVERIFY2(w->ReopenDatabase(err), qPrintable(err));
    QCOMPARE(combo(*w, 0)->currentData().toInt(), TestDatabase::Fixture::CustPetrovic);
    QCOMPARE(combo(*w, 1)->count(), 0);
    Recordset services = w->data(2)->Recordset();
    // Both bof and eof hold only on an empty recordset, so no service at all was read.
    QVERIFY(services.bof() && services.eof());
}

void TestFrmMainRecords::tabStaysWhenRecordNeedsCorrecting()
{
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // Emptying box 1 leaves the given name missing, which blocks leaving the record.
    replaceText(box(*w, 1), QString());
    p.expectMessage(MsgResult::Yes, QStringLiteral("Missing Client's Given Name."));
    w->selectTab(2);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    // Yes keeps the person on tab 1: both the selected and the current tab stay at 1, the tab's
    // image is unchanged, and the edit is still pending.
    QCOMPARE(w->selectedTab(), 1);
    QCOMPARE(w->currentTab(), 1);
    QCOMPARE(w->tabImageKey(1), QStringLiteral("Vamoris"));
    QVERIFY(w->recordChanged(0));
}

void TestFrmMainRecords::addNewCustomerAndComputer()
{
    auto w = openWindow();
    w->EnterAddNewMode();
    QVERIFY(w->addNewMode());
    // Add-new mode clears the picker and puts the generic caption on the tab.
    QCOMPARE(combo(*w, 0)->currentIndex(), -1);
    QCOMPARE(w->tabCaption(1), QStringLiteral("Tarveli"));
    QCOMPARE(w->statusText(), QStringLiteral("Add new mode..."));
    // A second add is refused.
    ScriptedPrompter::current().expectMessage(MsgResult::Ok, QStringLiteral("already adding"));
    w->EnterAddNewMode();
    // Values are indexed by box number; the empty entries, boxes 2 to 6 and 9, are skipped and
    // left as add-new mode set them.
    const QStringList values{QStringLiteral("Šušnjar"),
                             QStringLiteral("Čedomir"),
                             QString(),
                             QString(),
                             QString(),
                             QString(),
                             QString(),
                             QStringLiteral("Ulica 1"),
                             QStringLiteral("Niš"),
                             QString(),
                             QStringLiteral("18000"),
                             QStringLiteral("Srbija")};
    for (int i = 0; i < values.size(); ++i)
        if (!values[i].isEmpty())
            replaceText(box(*w, i), values[i]);
    QCOMPARE(w->SaveRecord(1), 1);
    QVERIFY(!w->addNewMode());
    QCOMPARE(combo(*w, 0)->currentText(), QStringLiteral("Šušnjar, Čedomir"));
    // The new customer's key is read from the picker, which the save moved onto the new entry.
    const int key = combo(*w, 0)->currentData().toInt();
    QCOMPARE(stored(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=%1").arg(key)),
             QStringLiteral("Šušnjar"));

    w->selectTab(2);
    // A new customer has no computers, so the computer picker is empty.
    QCOMPARE(combo(*w, 1)->count(), 0);
    w->EnterAddNewMode();
    replaceText(box(*w, 19), QStringLiteral("Novi računar"));
    QCOMPARE(w->SaveRecord(2), 1);
    // The new computer is stored under the new customer's key.
    QCOMPARE(
        stored(QStringLiteral("SELECT CustID FROM Computers WHERE MachineName='Novi računar'")),
        QString::number(key));
    QCOMPARE(w->tabCaption(2), QStringLiteral("Novi računar"));
}

void TestFrmMainRecords::searchBoxPicksByPrefix()
{
    auto w = openWindow();
    auto* search = w->findChild<QLineEdit*>(QStringLiteral("Text2_0"));
    search->setFocus();
    // The search picks the first entry whose text begins with what was typed, ignoring case, so
    // "ra" lands on customer 2.
    QTest::keyClicks(search, QStringLiteral("ra"));
    QCOMPARE(combo(*w, 0)->currentData().toInt(), 2);
    QCOMPARE(box(*w, 6)->text(), QStringLiteral("Računari Đorđević d.o.o."));
    // The text is now "razzz", which matches no entry, so the picker stays where it was.
    QTest::keyClicks(search, QStringLiteral("zzz"));
    QCOMPARE(combo(*w, 0)->currentData().toInt(), 2);
}

// A date box left with a text that is no date keeps it, shown as wrong, and every way
// of leaving the record is stopped with a message naming the field: nothing is stored
// and the window stays on the record. Emptied, the box stores no date and the command
// goes on.
void TestFrmMainRecords::mistypedDateStopsLeavingTheRecord_data()
{
    QTest::addColumn<QString>("locale");
    // 0 for the birth date, 1 for the date of issue, 2 for valid until, the same order as the
    // fields and labels arrays in the test.
    QTest::addColumn<int>("date");      // DTPicker1(date)
    QTest::addColumn<QString>("typed"); // no date in that locale
    QTest::addColumn<bool>("byTab");    // the box is left by Tab, else by a click elsewhere
    // "pick", "tab" and "Ctrl+Q" are run by run(), and any other value is the name of an action to
    // trigger.
    QTest::addColumn<QString>("command");

    QTest::newRow("pick another customer") << "sr_RS" << 0 << "31.02.2005" << true << "pick";
    QTest::newRow("quick filter") << "sr_RS" << 2 << "32.3.2024" << false << "NFNPDD";
    QTest::newRow("add a customer") << "sr_RS" << 1 << "1.13.2020" << true << "NewRecord";
    QTest::newRow("refresh, en_US") << "en_US" << 0 << "2/31/1985" << true << "Refresh";
    QTest::newRow("exit, en_US") << "en_US" << 1 << "13/1/2020" << false << "Ctrl+Q";
    QTest::newRow("computers tab, en_US") << "en_US" << 2 << "2/30/2024" << true << "tab";
}

void TestFrmMainRecords::mistypedDateStopsLeavingTheRecord()
{
    QFETCH(QString, locale);
    QFETCH(int, date);
    QFETCH(QString, typed);
    QFETCH(bool, byTab);
    QFETCH(QString, command);
    // The locale applies until the test returns, so the typed text is judged and shown in that
    // locale.
    const ScopedLocale inForce(locale);
    const QString fields[] = {QStringLiteral("BirthDate"), QStringLiteral("IssueDate"),
                              QStringLiteral("ValidUntil")};
    const QString labels[] = {QStringLiteral("Date of birth"), QStringLiteral("Date of issue"),
                              QStringLiteral("Valid until")};
    const QString sql = QStringLiteral("SELECT %1 FROM Customers WHERE CustID=1").arg(fields[date]);
    const QString before = stored(sql);
    // The stored date must not already look like the no-date value, or the later check of an
    // emptied box could pass without any write.
    QVERIFY2(!before.startsWith(QStringLiteral("1899")), qPrintable(before));

    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // The window has to be active for focus changes and key clicks to reach its widgets.
    QApplication::setActiveWindow(w.get());
    auto* d = TestWidgets::child<DateBox>(w.get(), QStringLiteral("DTPicker1_%1").arg(date));
    d->setFocus();
    TestWidgets::retype(d, typed);
    if (byTab)
        QTest::keyClick(d, Qt::Key_Tab);
    else
        QTest::mouseClick(box(*w, 5), Qt::LeftButton);
    // Leaving the box neither rejects nor rewrites the typed text; it keeps the text and marks it
    // as wrong.
    QVERIFY(!d->hasFocus());
    QCOMPARE(d->text(), typed);
    QVERIFY(d->showsMistyped());

    // Built once and run twice: first with the wrong date, which must be stopped, then with the
    // box emptied, which must go through.
    auto run = [&] {
        if (command == QLatin1String("pick")) {
            pick(*w, 0, QStringLiteral("D'Ambrosio, Žaklina"));
        } else if (command == QLatin1String("tab")) {
            QTabBar* bar = TestWidgets::child<QTabBar>(w.get(), "TabStrip1Tabs");
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        } else if (command == QLatin1String("Ctrl+Q")) {
            // Ctrl+Q is sent to whichever widget holds focus, as a person's key press would be.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            TestWidgets::child<QAction>(w.get(), command)->trigger();
        }
    };
    p.expectMessage(
        MsgResult::Ok,
        QStringLiteral("\"%1\" typed in \"%2\" can not be read").arg(typed, labels[date]));
    run();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(p.last().icon, MsgIcon::Exclamation);
    // Nothing stored, nothing left: the window, the tab, the customer, the filters.
    QCOMPARE(stored(sql), before);
    QVERIFY(w->isVisible());
    QCOMPARE(w->currentTab(), 1);
    QCOMPARE(combo(*w, 0)->currentData().toInt(), 1);
    QCOMPARE(w->data(0)->Recordset().field(QStringLiteral("CustID")).toInt(), 1);
    // The filter is expected to read -1 when no filter is applied, and add-new mode must not have
    // started.
    QCOMPARE(w->currentFilter(), -1);
    QVERIFY(!w->addNewMode());
    // The person is back in the box, which still shows what was typed.
    QVERIFY(d->hasFocus());
    QCOMPARE(d->text(), typed);

    // Emptied, the box stores no date.
    TestWidgets::retype(d, QString());
    QVERIFY(!d->showsMistyped());
    // The filter command reports its success with a message of its own, which needs an answer.
    if (command == QLatin1String("NFNPDD"))
        p.expectMessage(MsgResult::Ok, QStringLiteral("Filtering the database suceeded"));
    run();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    // A move to the right leaves the customer's binding where it is: the emptied date
    // is written when the binding next moves.
    if (command == QLatin1String("tab"))
        QVERIFY(w->data(0)->hasUnsavedChanges());
    else
        QVERIFY2(stored(sql).startsWith(QStringLiteral("1899-12-31")), qPrintable(stored(sql)));
    // Each command then does what it was stopped from doing before: exit hides the window, tab
    // moves to tab 2, pick moves to the other customer, and NewRecord starts add mode.
    if (command == QLatin1String("Ctrl+Q"))
        QVERIFY(!w->isVisible());
    else if (command == QLatin1String("tab"))
        QCOMPARE(w->currentTab(), 2);
    else if (command == QLatin1String("pick"))
        QCOMPARE(combo(*w, 0)->currentData().toInt(), TestDatabase::Fixture::CustDAmbrosio);
    else if (command == QLatin1String("NewRecord"))
        QVERIFY(w->addNewMode());
}

// A new customer with two dates typed wrong is not saved until both are put right:
// each Save names the first field still wrong; the emptied date stores no date.
void TestFrmMainRecords::mistypedDatesOfANewCustomer()
{
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    QApplication::setActiveWindow(w.get());
    TestWidgets::child<QAction>(w.get(), "NewRecord")->trigger();
    QVERIFY(w->addNewMode());
    // Pairs of box number and text fill the customer's required fields, so only the dates can
    // block the save.
    const QString values[][2] = {{QStringLiteral("0"), QStringLiteral("Šušnjar")},
                                 {QStringLiteral("1"), QStringLiteral("Čedomir")},
                                 {QStringLiteral("7"), QStringLiteral("Ulica 1")},
                                 {QStringLiteral("8"), QStringLiteral("Niš")},
                                 {QStringLiteral("10"), QStringLiteral("18000")},
                                 {QStringLiteral("11"), QStringLiteral("Srbija")}};
    for (const auto& v : values)
        replaceText(box(*w, v[0].toInt()), v[1]);
    auto* issued = TestWidgets::child<DateBox>(w.get(), "DTPicker1_1");
    auto* valid = TestWidgets::child<DateBox>(w.get(), "DTPicker1_2");
    issued->setFocus();
    TestWidgets::retype(issued, QStringLiteral("31.02.2005"));
    QTest::keyClick(issued, Qt::Key_Tab);
    valid->setFocus();
    TestWidgets::retype(valid, QStringLiteral("32.3.2024"));
    QTest::keyClick(valid, Qt::Key_Tab);
    // Both boxes keep their wrong texts and are marked as mistyped after they are left.
    QVERIFY(issued->showsMistyped() && valid->showsMistyped());

    QAction* save = TestWidgets::child<QAction>(w.get(), "SaveRecord");
    QVERIFY(save->isEnabled());
    const QString count = QStringLiteral("SELECT COUNT(*) FROM Customers");
    // The first Save names only the first wrong field, the date of issue, and puts focus back in
    // its box.
    p.expectMessage(MsgResult::Ok, QStringLiteral("\"31.02.2005\" typed in \"Date of issue\""));
    save->trigger();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY(issued->hasFocus());
    TestWidgets::retype(issued, QString());
    p.expectMessage(MsgResult::Ok, QStringLiteral("\"32.3.2024\" typed in \"Valid until\""));
    save->trigger();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    // After two refused saves no customer row has been added, and add mode is still on.
    QCOMPARE(stored(count), QString::number(TestDatabase::Fixture::CustomerCount));
    QVERIFY(w->addNewMode());
    QVERIFY(valid->hasFocus());
    TestWidgets::retype(valid, QStringLiteral("1.4.2024"));
    save->trigger();
    // Once both dates read, or are empty, the save goes through and add mode ends.
    QVERIFY(!w->addNewMode());
    QCOMPARE(stored(count), QString::number(TestDatabase::Fixture::CustomerCount + 1));
    const QString row = QStringLiteral("SELECT %1 FROM Customers WHERE Surname='Šušnjar'");
    QVERIFY(stored(row.arg(QStringLiteral("IssueDate"))).startsWith(QStringLiteral("1899-12-31")));
    QVERIFY(stored(row.arg(QStringLiteral("ValidUntil"))).startsWith(QStringLiteral("2024-04-01")));
    // The date takes the box's own form once it reads.
    QCOMPARE(valid->text(), QStringLiteral("1.4.2024."));
}

void TestFrmMainRecords::datesShownReadBackInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    // Every row types the same date in a form its locale reads.
    QTest::addColumn<QString>("typed"); // into "Date of issue": 15 March 2006
    QTest::addColumn<QString>("command");
    QTest::newRow("no locale (C), pick another customer") << "C"
                                                          << "15.3.2006"
                                                          << "pick";
    QTest::newRow("C.UTF-8, the computers tab") << "C.UTF-8"
                                                << "15 mar 2006"
                                                << "tab";
    QTest::newRow("C, exit") << "C"
                             << "15/3/06"
                             << "Ctrl+Q";
    QTest::newRow("sr_RS, pick another customer") << "sr_RS"
                                                  << "15.3.2006."
                                                  << "pick";
    QTest::newRow("en_US, the computers tab") << "en_US"
                                              << "3/15/2006"
                                              << "tab";
}

// Where the locale's short form names the month (no locale set: "12 Apr 1980"), the
// customer's dates read back as they are shown: the customer is left with no word,
// the dates stay as stored, and a date typed in digits is stored.
void TestFrmMainRecords::datesShownReadBackInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    const ScopedLocale inForce(locale);
    const QString sql =
        QStringLiteral("SELECT BirthDate || ' ' || IssueDate || ' ' || ValidUntil FROM Customers "
                       "WHERE CustID=1");
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    QApplication::setActiveWindow(w.get());
    auto* birth = TestWidgets::child<DateBox>(w.get(), "DTPicker1_0");
    // With no date typed, the birth date is shown in the form given by Formats::dateText.
    QCOMPARE(birth->text(), Formats::dateText(QDate(1980, 4, 12)));
    // Through every date box as a person tabs through them: each stays as shown.
    for (int d = 0; d < 3; ++d) {
        auto* date = TestWidgets::child<DateBox>(w.get(), QStringLiteral("DTPicker1_%1").arg(d));
        const QString shown = date->text();
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Tab);
        QCOMPARE(date->text(), shown);
        QVERIFY(!date->showsMistyped());
    }
    auto* issued = TestWidgets::child<DateBox>(w.get(), "DTPicker1_1");
    issued->setFocus();
    TestWidgets::retype(issued, typed);
    QTest::keyClick(issued, Qt::Key_Tab);
    QVERIFY(!issued->showsMistyped());
    // Each command moves off the customer, so the binding writes the typed date.
    if (command == QLatin1String("pick")) {
        pick(*w, 0, QStringLiteral("D'Ambrosio, Žaklina"));
        QCOMPARE(combo(*w, 0)->currentData().toInt(), TestDatabase::Fixture::CustDAmbrosio);
    } else if (command == QLatin1String("tab")) {
        QTabBar* bar = TestWidgets::child<QTabBar>(w.get(), "TabStrip1Tabs");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(w->currentTab(), 2);
        // The move to the right leaves the customer's binding where it is: the date is
        // written when it next moves.
        pick(*w, 1, QStringLiteral("Markov laptop"));
        w->selectTab(1);
        pick(*w, 0, QStringLiteral("D'Ambrosio, Žaklina"));
    } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!w->isVisible());
    }
    // No message at all may appear, which covers a wrongly read date as well as an unexpected
    // question.
    QVERIFY2(p.messages().isEmpty(), qPrintable(p.messages().join(u'\n')));
    // The three dates are joined in one query: the birth and valid-until dates are unchanged, and
    // the date of issue is the typed 15 March 2006.
    QCOMPARE(stored(sql), QStringLiteral("1980-04-12 00:00:00 2006-03-15 00:00:00 "
                                         "2025-06-01 00:00:00"));
}

void TestFrmMainRecords::openLink_data()
{
    QTest::addColumn<bool>("web");
    // web selects the web-address check; otherwise the text is treated as an e-mail address.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened"); // "" when refused or nothing happens
    QTest::addColumn<QString>("message");

    QTest::newRow("web without scheme") << true << QStringLiteral(" www.example.rs ")
                                        << QStringLiteral("http://www.example.rs") << QString();
    QTest::newRow("https kept") << true << QStringLiteral("https://example.rs")
                                << QStringLiteral("https://example.rs") << QString();
    QTest::newRow("HTTP in capitals kept") << true << QStringLiteral("HTTP://EXAMPLE.RS")
                                           << QStringLiteral("HTTP://EXAMPLE.RS") << QString();
    QTest::newRow("web without dot") << true << QStringLiteral("localhost") << QString()
                                     << QStringLiteral("not a valid Internet address");
    QTest::newRow("file scheme refused")
        << true << QStringLiteral("file:///etc/passwd") << QString()
        << QStringLiteral("not a valid Internet address");
    QTest::newRow("javascript refused")
        << true << QStringLiteral("javascript:alert(1).x") << QString()
        << QStringLiteral("not a valid Internet address");
    QTest::newRow("mail") << false << QStringLiteral("ana@example.rs")
                          << QStringLiteral("mailto:ana@example.rs") << QString();
    QTest::newRow("MAILTO kept") << false << QStringLiteral("MAILTO:ana@example.rs")
                                 << QStringLiteral("MAILTO:ana@example.rs") << QString();
    QTest::newRow("mail without @") << false << QStringLiteral("ana.example.rs") << QString()
                                    << QStringLiteral("not a valid e-mail address");
    // Blank text neither opens anything nor asks anything.
    QTest::newRow("blank") << false << QStringLiteral("   ") << QString() << QString();
}

void TestFrmMainRecords::openLink()
{
    QFETCH(bool, web);
    QFETCH(QString, text);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    auto w = openWindow();
    auto& p = ScriptedPrompter::current();
    // An open is expected only when something should open; a refusal is expected to show a message
    // instead.
    if (!opened.isEmpty())
        p.expectOpenTarget();
    if (!message.isEmpty())
        p.expectMessage(MsgResult::Ok, message);
    w->OpenLink(text, web);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    const auto targets = p.exchanges(ScriptedPrompter::Kind::OpenTarget);
    // Compares the first target handed over for opening with the expected one, or an empty text
    // when nothing was opened.
    QCOMPARE(targets.isEmpty() ? QString() : targets.first().text, opened);
}

// Runs this class as a test program of its own; the .moc include below supplies the meta-object
// code that Q_OBJECT needs for a class defined in a .cpp file.
DORVANEL_TEST_MAIN(TestFrmMainRecords)
#include "tst_frmmain_records.moc"
