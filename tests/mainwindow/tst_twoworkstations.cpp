// Two workstations on one database file: this test's main window and another
// workstation's, in a process of its own (other_workstation.cpp), as in a shop where
// two computers open the file on a shared folder.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include "catalogue/frmKonfiguratorEx.h"
#include "data/Database.h"
#include "mainwindow/frmMain.h"
#include "resources/StringTable.h"
#include "services/ServicesList.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/RecordPicker.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

using TestDatabase::OtherConnection;
using namespace Qt::StringLiterals;

namespace {

const QString S = QStringLiteral("Settings");

/// The other workstation's program. Every wait has a deadline; the process is killed
/// when the test ends early.
class OtherWorkstation
{
public:
    ~OtherWorkstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(TestWait::Deadline);
        }
    }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Its own settings store; the same program folder and so the same database.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), TestDatabase::newFolder());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(OTHER_WORKSTATION), QStringList{});
    }

    /// The rest of the next line that starts with word; "" when none came in time
    /// (then failure says why).
    QString expect(const QString& word, QString& failure, int ms = TestWait::Deadline)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(word + QLatin1Char(' ')) || line == word)
                    return line.mid(word.size() + 1);
                failure += line + QLatin1Char('\n');
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                failure += QStringLiteral("no %1 from the other workstation (%2)")
                               .arg(word, m_process.errorString());
                return {};
            }
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }

    void send(const QByteArray& command) { m_process.write(command + '\n'); }

    bool finished(int ms = TestWait::Deadline)
    {
        return m_process.waitForFinished(ms) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

/// The main window as a person finds it after the start, active; it makes no backup when
/// it closes.
std::unique_ptr<frmMain> shownMainWindow()
{
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("False"));
    auto w = std::make_unique<frmMain>();
    w->Display();
    QApplication::setActiveWindow(w.get());
    return w;
}

/// Clicks tab n (1 Tarveli, 2 Kompjuteri, 3 Usluge) of the window's tab strip.
void clickTab(frmMain& w, int n)
{
    auto* tabs = TestWidgets::child<QTabBar>(&w, "TabStrip1Tabs");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(n - 1).center());
}

void type(frmMain& w, int box, const QString& text)
{
    auto* e = TestWidgets::child<QLineEdit>(&w, QStringLiteral("Text1_%1").arg(box));
    e->setFocus();
    TestWidgets::retype(e, text);
}

QStringList entries(const RecordPicker* picker)
{
    QStringList out;
    for (int i = 0; i < picker->count(); ++i)
        out << picker->itemText(i);
    return out;
}

/// The services listed, by key, in list order.
QStringList serviceKeys(const frmMain& w)
{
    QStringList out;
    for (int i = 0; i < w.listView()->topLevelItemCount(); ++i)
        out << ServicesList::itemKey(w.listView()->topLevelItem(i));
    return out;
}

/// Clicks the service of key in the services list.
void clickService(frmMain& w, const QString& key)
{
    QTreeWidget* list = w.listView();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (ServicesList::itemKey(list->topLevelItem(i)) == key)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(i)).center());
}

/// Every row of these tables in the file, one text each.
QStringList fileRows(const QStringList& tables = {u"Customers"_s, u"Computers"_s})
{
    ::Database db = ::Database::open(databasePath(), TestDatabase::password());
    QStringList out;
    for (const QString& table : tables) {
        Recordset rs = db.openRecordset(u"SELECT * FROM "_s + table, RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList values;
            for (const QString& f : rs.fieldNames())
                values << rs.field(f).toString();
            out << table + u':' + values.join(u'|');
        }
    }
    return out;
}

/// The per-instance queries that a connection sees, with their SQL.
QStringList instanceQueries(::Database& db)
{
    QStringList out;
    for (const QString& name : db.queryDefNames())
        if (name.startsWith(QLatin1String("QD")))
            out << name + QLatin1Char('=') + db.queryDefSql(name);
    out.sort();
    return out;
}

} // namespace

class TestTwoWorkstations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachSeesTheOthersRowsNeverItsQueries();
    void recordDeletedElsewhereIsSaidOnce_data();
    void recordDeletedElsewhereIsSaidOnce();
    void incompleteRecordDeletedElsewhereIsSaidNotQuestioned_data();
    void incompleteRecordDeletedElsewhereIsSaidNotQuestioned();
    void newComputerOfACustomerDeletedElsewhere_data();
    void newComputerOfACustomerDeletedElsewhere();
    void serviceOfAComputerDeletedElsewhere_data();
    void serviceOfAComputerDeletedElsewhere();
    void otherWorkstationGoesOnWhenItsCustomerIsDeleted();
    void movingToATabReadsIt_data();
    void movingToATabReadsIt();
    void pickOrAddFindsARecordDeletedElsewhere_data();
    void pickOrAddFindsARecordDeletedElsewhere();
    void deleteFindsTheFollowingRecordDeletedElsewhere_data();
    void deleteFindsTheFollowingRecordDeletedElsewhere();
    void requisitionIntoAServiceDeletedElsewhere_data();
    void requisitionIntoAServiceDeletedElsewhere();
    void fileHeldElsewhereIsSaidAndThePickerGoesBack();
};

void TestTwoWorkstations::init()
{
    ScriptedPrompter::current().reset();
    TestDatabase::createFixtureInProgramFolder();
    QFile::remove(programFile(QStringLiteral("Vamoris.bkp")));
    TestWidgets::clearSettings();
    SettingsStore::write(S, QStringLiteral("DatabasePath"),
                         programFile(QStringLiteral("Vamoris.mdb")));
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("True"));
    ShowTipsAtStartup = false;
}

void TestTwoWorkstations::cleanup()
{
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
}

void TestTwoWorkstations::eachSeesTheOthersRowsNeverItsQueries()
{
    auto& p = ScriptedPrompter::current();
    auto w = std::make_unique<frmMain>();
    w->Display();
    QVERIFY(!w->unloaded());
    ::Database& db = w->data(0)->Database();
    QVERIFY(!db.othersConnected());
    const QString n = QString::number(w->queryDefIndex());

    OtherWorkstation other;
    other.start();
    QString failure;
    const QStringList ready = other.expect(QStringLiteral("READY"), failure).split(u' ');
    QVERIFY2(ready.size() == 3, qPrintable(failure));
    const QString otherN = ready[0];
    QCOMPARE(ready[2], QStringLiteral("1")); // the other sees this window connected

    // Its presence shows here, and its narrowed customers query does not: this
    // window's queries are still the whole tables, and the file holds none of them.
    QVERIFY(db.othersConnected());
    QCOMPARE(instanceQueries(db),
             (QStringList{QStringLiteral("QDComputers%1=SELECT * FROM Computers").arg(n),
                          QStringLiteral("QDCustomers%1=SELECT * FROM Customers").arg(n),
                          QStringLiteral("QDServices%1=SELECT * FROM Services").arg(n)}));
    {
        OtherConnection file(databasePath(), TestDatabase::password());
        QCOMPARE(
            file.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'QD%'")),
            QStringLiteral("0"));
    }

    // This window saves a customer while the other workstation holds the file open:
    // nothing the other keeps open may block the write.
    w->EnterAddNewMode();
    type(*w, 0, QStringLiteral("Novak"));
    type(*w, 1, QStringLiteral("Ivan"));
    type(*w, 7, QStringLiteral("Ulica 2"));
    type(*w, 8, QStringLiteral("Beograd"));
    type(*w, 10, QStringLiteral("11000"));
    type(*w, 11, QStringLiteral("Srbija"));
    QCOMPARE(w->SaveRecord(1), 1);

    // Compacting needs the file to itself: refused while the other is on line, and the
    // window restarts on the same file, which the other keeps using below.
    p.expectMessage(MsgResult::Ok, QStringLiteral("impossible to compact database"));
    w->mnuUtilities_Click(4);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY(!w->unloaded());
    QCOMPARE(w->picker(0)->count(), TestDatabase::Fixture::CustomerCount + 2);
    QVERIFY(!QFile::exists(programFile(QStringLiteral("Vamoris.$$1"))));

    db.setQueryDefSql(QStringLiteral("QDCustomers") + n,
                      QStringLiteral("SELECT * FROM Customers WHERE CustID=2"));

    // The other workstation: its own narrowed query, untouched by this window's, and
    // after its refresh the customer saved here.
    other.send("REFRESH");
    const QString queries = other.expect(QStringLiteral("QUERIES"), failure);
    QVERIFY2(!queries.isEmpty(), qPrintable(failure));
    QVERIFY2(queries.split(u'|').contains(
                 QStringLiteral("QDCustomers%1=SELECT * FROM Customers WHERE CustID=%2")
                     .arg(otherN, ready[1])),
             qPrintable(queries));
    QCOMPARE(queries.split(u'|').size(), 3);
    const QStringList seen = other.expect(QStringLiteral("CUSTOMERS"), failure).split(u'|');
    QVERIFY2(seen.contains(QStringLiteral("Novak, Ivan")), qPrintable(failure + seen.join(u'|')));
    QCOMPARE(seen.size(), TestDatabase::Fixture::CustomerCount + 2);

    // This window, refreshed, sees the other's customer and its computer.
    QString err;
    QVERIFY2(w->ReopenDatabase(err), qPrintable(err));
    QCOMPARE(w->picker(0)->count(), TestDatabase::Fixture::CustomerCount + 2);
    const int kovac = w->picker(0)->findText(QStringLiteral("Kovač, Ilija"));
    QVERIFY2(kovac >= 0, qPrintable(entries(w->picker(0)).join(u'|')));
    w->picker(0)->setCurrentIndex(kovac);
    emit w->picker(0)->activated(kovac);
    w->selectTab(2);
    QCOMPARE(entries(w->picker(1)), QStringList{QStringLiteral("Ilijin laptop")});

    // Leaving while the other workstation is on line: the backup at exit is refused
    // with the multi-user text, and the last good copy stays as it was.
    p.expectMessage(MsgResult::Ok, QStringLiteral("multiuser environment"));
    w->close();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY(p.messages().last().startsWith(
        QStringLiteral("Application has failed to create backup database:\r\n\r\n")));
    QVERIFY(!QFile::exists(programFile(QStringLiteral("Vamoris.bkp"))));

    other.send("QUIT");
    const QString bye = other.expect(QStringLiteral("BYE"), failure);
    QVERIFY2(failure.isEmpty() && bye.isEmpty(), qPrintable(failure + bye));
    QVERIFY(other.finished());
    // Once it has gone, nobody is connected and the backup can be made.
    QVERIFY(!Database::othersConnectedTo(databasePath()));
    QVERIFY2(BackupDatabase(err, true), qPrintable(err));
}

void TestTwoWorkstations::recordDeletedElsewhereIsSaidOnce_data()
{
    QTest::addColumn<int>("kind");       // 0: the customer shown is deleted, 1: the computer
    QTest::addColumn<QString>("action"); // what the person does next
    QTest::addColumn<QString>("shown");  // the picker's entry afterwards; "": a new record
    QTest::addColumn<int>("tab");        // the tab shown afterwards; 0: the window closed
    // The entry that followed the lost one takes its place.
    const QString next = u"Računari Đorđević d.o.o."_s;
    QTest::newRow("customer, Ctrl+S") << 0 << u"Ctrl+S"_s << next << 1;
    QTest::newRow("customer, Save button") << 0 << u"SaveRecord"_s << next << 1;
    QTest::newRow("customer, F5") << 0 << u"F5"_s << next << 1;
    QTest::newRow("customer, another picked") << 0 << u"Up"_s << u"D'Ambrosio, Žaklina"_s << 1;
    QTest::newRow("customer, search box") << 0 << u"search D"_s << u"D'Ambrosio, Žaklina"_s << 1;
    QTest::newRow("customer, quick filter") << 0 << u"filter"_s << next << 1;
    QTest::newRow("customer, Kompjuteri tab") << 0 << u"tab 2"_s << next << 2;
    QTest::newRow("customer, Ctrl+N") << 0 << u"Ctrl+N"_s << QString() << 1;
    QTest::newRow("customer, Add button") << 0 << u"NewRecord"_s << QString() << 1;
    QTest::newRow("customer, Delete button") << 0 << u"DeleteRecord"_s << next << 1;
    QTest::newRow("customer, Ctrl+Q") << 0 << u"Ctrl+Q"_s << QString() << 0;
    QTest::newRow("customer, close box") << 0 << u"close"_s << QString() << 0;
    const QString laptop = u"Markov laptop"_s;
    QTest::newRow("computer, Ctrl+S") << 1 << u"Ctrl+S"_s << laptop << 2;
    QTest::newRow("computer, F5") << 1 << u"F5"_s << laptop << 2;
    QTest::newRow("computer, another picked") << 1 << u"Down"_s << laptop << 2;
    QTest::newRow("computer, search box") << 1 << u"search Markov l"_s << laptop << 2;
    // The filter's computers are another customer's.
    QTest::newRow("computer, quick filter") << 1 << u"filter"_s << u"Kancelarija 1"_s << 2;
    QTest::newRow("computer, Usluge tab") << 1 << u"tab 3"_s << laptop << 3;
    QTest::newRow("computer, Tarveli tab") << 1 << u"tab 1"_s << laptop << 1;
    QTest::newRow("computer, Ctrl+N") << 1 << u"Ctrl+N"_s << QString() << 2;
    QTest::newRow("computer, Delete button") << 1 << u"DeleteRecord"_s << laptop << 2;
    QTest::newRow("computer, Ctrl+Q") << 1 << u"Ctrl+Q"_s << QString() << 0;
    QTest::newRow("computer, close box") << 1 << u"close"_s << QString() << 0;
}

void TestTwoWorkstations::recordDeletedElsewhereIsSaidOnce()
{
    QFETCH(int, kind);
    QFETCH(QString, action);
    QFETCH(QString, shown);
    QFETCH(int, tab);
    auto& p = ScriptedPrompter::current();
    auto w = shownMainWindow();
    QVERIFY(!w->unloaded());
    auto clickTab = [&w](int n) { ::clickTab(*w, n); };
    // This workstation shows Petrović's desktop computer (or Petrović) and is changing it.
    if (kind == 1)
        clickTab(2);
    QCOMPARE(w->selectedTab(), kind + 1);
    RecordPicker* picker = w->picker(kind);
    const QString lost = kind == 0 ? u"Petrović, Marko - Mare"_s : u"Markov desktop"_s;
    QCOMPARE(picker->currentText(), lost);
    type(*w, kind == 0 ? 12 : 20, u"Izmenjeno"_s);
    QVERIFY(w->recordChanged(kind));

    // Another workstation deletes it.
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(kind == 0 ? u"DELETE FROM Customers WHERE CustID=1"_s
                                     : u"DELETE FROM Computers WHERE MachineID=1"_s));
        // Đorđević's service, not finished, is paid: the quick filter's only match.
        QVERIFY(other.exec(u"UPDATE Services SET Price=10, Paid=12 WHERE ID=3"_s));
    }
    const QStringList rowsBefore = fileRows();
    w->ShowMsgBoxFilterResults = false;

    if (action == QLatin1String("DeleteRecord"))
        p.expectMessage(MsgResult::Yes, u"Do you wish to delete current record"_s);
    p.expectMessage(MsgResult::Ok, u"was deleted at another workstation"_s);
    if (action.startsWith(QLatin1String("tab "))) {
        clickTab(action.mid(4).toInt());
    } else if (action.startsWith(QLatin1String("search "))) {
        auto* search = TestWidgets::child<QLineEdit>(w.get(), u"Text2_%1"_s.arg(kind));
        search->setFocus();
        QTest::keyClicks(search, action.mid(7));
    } else if (action == QLatin1String("filter")) {
        // Quick Filter, "Not finished but paid services".
        TestWidgets::child<QAction>(w.get(), "mnuQuickSearch_4")->trigger();
    } else if (action == QLatin1String("close")) {
        w->windowHandle()->close();
    } else if (QAction* button = w->toolbarButton(action)) {
        QTest::mouseClick(w->toolbar()->widgetForAction(button), Qt::LeftButton);
    } else if (action == QLatin1String("Up") || action == QLatin1String("Down")) {
        picker->setFocus();
        QTest::keyClick(picker, action == QLatin1String("Up") ? Qt::Key_Up : Qt::Key_Down);
    } else {
        const QKeyCombination keys = QKeySequence(action)[0];
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    }
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
    QCOMPARE(p.messages().filter(u"was deleted at another workstation"_s).size(), 1);
    QVERIFY(p.messages().last().contains(lost));
    // Nothing typed into the lost record was written anywhere, nor anything else.
    QCOMPARE(fileRows(), rowsBefore);
    if (tab == 0) {
        QVERIFY(w->unloaded());
        return;
    }

    // The window goes on with the records as they now are.
    QVERIFY(!w->unloaded());
    QCOMPARE(w->selectedTab(), tab);
    QVERIFY(!w->recordChanged(kind));
    if (shown.isEmpty()) {
        // The add goes on: a blank new record, and what is typed next is saved as a
        // record of its own.
        QVERIFY(w->addNewMode());
        QCOMPARE(w->statusText(), u"Add new mode..."_s);
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(w->tabCaption(kind + 1), kind == 0 ? u"Tarveli"_s : u"Kompjuteri"_s);
        QCOMPARE(w->boxText(kind == 0 ? 12 : 20), QString());
        const QString added = kind == 0 ? u"Novikupac, Marko"_s : u"Novi racunar"_s;
        const QList<std::pair<int, QString>> typed =
            kind == 0 ? QList<std::pair<int, QString>>{{0, u"Novikupac"_s}, {1, u"Marko"_s},
                                                       {7, u"Ulica 1"_s},   {8, u"Beograd"_s},
                                                       {10, u"11000"_s},    {11, u"Srbija"_s}}
                      : QList<std::pair<int, QString>>{{19, u"Novi racunar"_s}};
        for (const auto& [box, text] : typed)
            type(*w, box, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!w->addNewMode());
        QCOMPARE(picker->currentText(), added);
        QCOMPARE(w->tabCaption(kind + 1), added);
        const QStringList rowsAfter = fileRows();
        QCOMPARE(rowsAfter.size(), rowsBefore.size() + 1);
        QStringList newRows = rowsAfter;
        for (const QString& r : rowsBefore)
            QVERIFY2(newRows.removeOne(r), qPrintable(r));
        QVERIFY2(
            newRows.first().contains(kind == 0 ? u"|Novikupac|Marko|"_s : u"|1|Novi racunar|"_s),
            qPrintable(newRows.first()));
        w->windowHandle()->close();
        QVERIFY(w->unloaded());
        QCOMPARE(p.messages().filter(u"was deleted at another workstation"_s).size(), 1);
        return;
    }
    QVERIFY(picker->findText(lost) < 0);
    QCOMPARE(picker->currentText(), shown);
    QCOMPARE(w->tabCaption(kind + 1), shown);
    QCOMPARE(w->data(kind)->Recordset().field(kind == 0 ? u"CustID"_s : u"MachineID"_s).toInt(),
             picker->currentKey());
    QCOMPARE(w->boxText(kind == 0 ? 12 : 20),
             w->data(kind)->Recordset().field(kind == 0 ? u"Phone"_s : u"Processor"_s).toString());
    // Said once: a refresh, and leaving, find nothing more to say.
    QTest::keyClick(w.get(), Qt::Key_F5);
    QCOMPARE(p.messages().filter(u"was deleted at another workstation"_s).size(), 1);
    w->windowHandle()->close();
    QVERIFY(w->unloaded());
}

void TestTwoWorkstations::incompleteRecordDeletedElsewhereIsSaidNotQuestioned_data()
{
    QTest::addColumn<int>("kind");       // 0: the customer shown is deleted, 1: the computer
    QTest::addColumn<QString>("action"); // what the person does next
    QTest::addColumn<QString>("shown");  // the picker's entry while the message is up and after
    QTest::addColumn<QString>("boxes");  // the record's boxes then: surname|ZIP|Country, name
    QTest::addColumn<int>("tab");        // the tab shown afterwards
    const QString next = u"Računari Đorđević d.o.o."_s;
    const QString nextBoxes = u"Đorđević|21000|Srbija"_s;
    const QString dambrosio = u"D'Ambrosio, Žaklina"_s;
    QTest::newRow("customer, Kompjuteri tab") << 0 << u"tab 2"_s << next << nextBoxes << 2;
    QTest::newRow("customer, another picked")
        << 0 << u"Up"_s << dambrosio << u"D'Ambrosio|15000|Srbija"_s << 1;
    QTest::newRow("customer, Ctrl+S") << 0 << u"Ctrl+S"_s << next << nextBoxes << 1;
    const QString laptop = u"Markov laptop"_s;
    QTest::newRow("computer, Usluge tab") << 1 << u"tab 3"_s << laptop << laptop << 3;
    QTest::newRow("computer, another picked") << 1 << u"Down"_s << laptop << laptop << 2;
    QTest::newRow("computer, Ctrl+S") << 1 << u"Ctrl+S"_s << laptop << laptop << 2;
}

// Edits that leave a required field empty, in a record another workstation has deleted:
// leaving or saving it says once that it is gone, over the records as they now are, and
// never asks to fix a record that can no longer be saved.
void TestTwoWorkstations::incompleteRecordDeletedElsewhereIsSaidNotQuestioned()
{
    QFETCH(int, kind);
    QFETCH(QString, action);
    QFETCH(QString, shown);
    QFETCH(QString, boxes);
    QFETCH(int, tab);
    auto& p = ScriptedPrompter::current();
    auto w = shownMainWindow();
    if (kind == 1)
        clickTab(*w, 2);
    RecordPicker* picker = w->picker(kind);
    const QString lost = kind == 0 ? u"Petrović, Marko - Mare"_s : u"Markov desktop"_s;
    QCOMPARE(picker->currentText(), lost);
    // A customer without ZIP and Country, a computer without a name.
    for (int box : kind == 0 ? QList<int>{10, 11} : QList<int>{19})
        type(*w, box, QString());
    QVERIFY(w->recordChanged(kind));
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(kind == 0 ? u"DELETE FROM Customers WHERE CustID=1"_s
                                     : u"DELETE FROM Computers WHERE MachineID=1"_s));
    }
    const QStringList rowsBefore = fileRows();
    const auto boxesShown = [&w, kind] {
        return kind == 0 ? QStringList{w->boxText(0), w->boxText(10), w->boxText(11)}.join(u'|')
                         : w->boxText(19);
    };

    QString panelBehind, pickedBehind, captionBehind, boxesBehind;
    p.expectMessage(MsgResult::Ok, u"Sorry, the record "_s + lost + u" was deleted"_s, [&] {
        for (int i = 0; i < 3; ++i)
            if (TestWidgets::child<QWidget>(w.get(), u"Picture1_%1"_s.arg(i))->isVisible())
                panelBehind += QString::number(i);
        pickedBehind = picker->currentText();
        captionBehind = w->tabCaption(kind + 1);
        boxesBehind = boxesShown();
    });
    if (action.startsWith(QLatin1String("tab "))) {
        clickTab(*w, action.mid(4).toInt());
    } else if (action == QLatin1String("Up") || action == QLatin1String("Down")) {
        picker->setFocus();
        QTest::keyClick(picker, action == QLatin1String("Up") ? Qt::Key_Up : Qt::Key_Down);
    } else {
        const QKeyCombination keys = QKeySequence(action)[0];
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    }
    QVERIFY2(p.done(), qPrintable(p.pending()));
    // No question to fix the missing fields, only the one message.
    QCOMPARE(p.messages().size(), 1);
    QVERIFY2(!p.messages().first().contains(u"Missing"_s), qPrintable(p.messages().first()));
    QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
    // Behind the message, the records as they now are, nothing of the lost one.
    QCOMPARE(panelBehind, QString::number(kind));
    QCOMPARE(pickedBehind, shown);
    QCOMPARE(captionBehind, shown);
    QCOMPARE(boxesBehind, boxes);
    QCOMPARE(fileRows(), rowsBefore);

    QCOMPARE(w->selectedTab(), tab);
    QVERIFY(!w->recordChanged(kind));
    QVERIFY(picker->findText(lost) < 0);
    QCOMPARE(picker->currentText(), shown);
    QCOMPARE(w->tabCaption(kind + 1), shown);
    QCOMPARE(boxesShown(), boxes);
    QCOMPARE(w->data(kind)->Recordset().field(kind == 0 ? u"CustID"_s : u"MachineID"_s).toInt(),
             picker->currentKey());
}

void TestTwoWorkstations::newComputerOfACustomerDeletedElsewhere_data()
{
    QTest::addColumn<QString>("action"); // what the person does with the new computer typed
    QTest::addColumn<int>("tab");        // the tab shown afterwards; 0: the window closed
    QTest::newRow("Ctrl+S") << u"Ctrl+S"_s << 2;
    QTest::newRow("another computer picked") << u"Down"_s << 2;
    QTest::newRow("Usluge tab") << u"tab 3"_s << 3;
    QTest::newRow("Tarveli tab") << u"tab 1"_s << 1;
    QTest::newRow("close box") << u"close"_s << 0;
}

// A new computer typed for a customer that another workstation has deleted meanwhile:
// there is no one to save it for, so it is said once, nothing is written (least of all
// for another customer), and the window shows the customers and computers as they are.
void TestTwoWorkstations::newComputerOfACustomerDeletedElsewhere()
{
    QFETCH(QString, action);
    QFETCH(int, tab);
    auto& p = ScriptedPrompter::current();
    auto w = shownMainWindow();
    auto clickTab = [&w](int n) { ::clickTab(*w, n); };
    clickTab(2);
    QCOMPARE(w->picker(1)->currentText(), u"Markov desktop"_s);
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(u"DELETE FROM Customers WHERE CustID=1"_s));
    }
    const QStringList rowsBefore = fileRows();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->addNewMode());
    type(*w, 19, u"Novi racunar"_s);

    p.expectMessage(MsgResult::Ok, u"Sorry, the customer Petrović, Marko - Mare was deleted at "
                                   u"another workstation, so the new computer can not be saved"_s);
    if (action.startsWith(QLatin1String("tab "))) {
        clickTab(action.mid(4).toInt());
    } else if (action == QLatin1String("close")) {
        w->windowHandle()->close();
    } else if (action == QLatin1String("Down")) {
        w->picker(1)->setFocus();
        QTest::keyClick(w->picker(1), Qt::Key_Down);
    } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    }
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
    QCOMPARE(p.messages().size(), 1);
    QCOMPARE(fileRows(), rowsBefore);
    if (tab == 0) {
        QVERIFY(w->unloaded());
        return;
    }
    QVERIFY(!w->addNewMode());
    QCOMPARE(w->selectedTab(), tab);
    QCOMPARE(w->picker(0)->currentText(), u"Računari Đorđević d.o.o."_s);
    QCOMPARE(w->tabCaption(1), u"Računari Đorđević d.o.o."_s);
    if (tab >= 2) {
        QCOMPARE(entries(w->picker(1)), QStringList{u"Kancelarija 1"_s});
        QCOMPARE(w->picker(1)->currentText(), u"Kancelarija 1"_s);
        QCOMPARE(w->tabCaption(2), u"Kancelarija 1"_s);
        QCOMPARE(w->boxText(19), u"Kancelarija 1"_s);
    }
    if (tab == 3)
        QCOMPARE(w->listView()->topLevelItemCount(), 1); // its one service
    // Said once: leaving finds nothing more to say.
    w->windowHandle()->close();
    QVERIFY(w->unloaded());
    QCOMPARE(p.messages().size(), 1);
}

void TestTwoWorkstations::serviceOfAComputerDeletedElsewhere_data()
{
    QTest::addColumn<QString>("deleted"); // what the other workstation deletes
    QTest::addColumn<QString>("command"); // what the person does on the Usluge tab
    QTest::addColumn<QString>("message"); // the one message said
    QTest::addColumn<QString>("shown");   // the computer shown afterwards; "": as before
    QTest::addColumn<int>("services");    // the services listed afterwards
    const QString computer = u"DELETE FROM Computers WHERE MachineID=1"_s;
    const QString customer = u"DELETE FROM Customers WHERE CustID=1"_s;
    const QString gone = u"Sorry, the record Markov desktop was deleted at another workstation"_s;
    QTest::newRow("add, computer deleted")
        << computer << u"Ctrl+N"_s << gone << u"Markov laptop"_s << 0;
    QTest::newRow("add from the list's menu, customer deleted")
        << customer << u"menu Add"_s << gone << u"Kancelarija 1"_s << 1;
    QTest::newRow("edit, customer deleted")
        << customer << u"F4"_s << LoadResStringEx(177) << QString() << 2;
    QTest::newRow("delete, computer deleted")
        << computer << u"Delete"_s << LoadResStringEx(171) << QString() << 2;
}

// A service added, edited or deleted on the Usluge tab of a computer that another
// workstation has deleted meanwhile (itself, or with its customer): said once in the
// program's own words, nothing written, and the window goes on with the records as
// they now are.
void TestTwoWorkstations::serviceOfAComputerDeletedElsewhere()
{
    QFETCH(QString, deleted);
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QFETCH(int, services);
    auto& p = ScriptedPrompter::current();
    auto w = shownMainWindow();
    clickTab(*w, 3);
    QCOMPARE(w->selectedTab(), 3);
    QCOMPARE(w->picker(1)->currentText(), u"Markov desktop"_s);
    QTreeWidget* list = w->listView();
    QCOMPARE(list->topLevelItemCount(), 2);
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(deleted));
    }
    const QStringList tables{u"Customers"_s, u"Computers"_s, u"Services"_s};
    const QStringList rowsBefore = fileRows(tables);
    // The service details dialog, its price typed, OK.
    const auto addService = [](const QString& price) {
        return [price](QDialog* d) {
            TestWidgets::retype(TestWidgets::child<QLineEdit>(d, "Text1_5"), price);
            d->findChild<QPlainTextEdit*>(u"Text1_4"_s)->setPlainText(u"Ne radi"_s);
            TestWidgets::child<QPushButton>(d, "Command1_0")->click();
            return d->result();
        };
    };

    if (command == QLatin1String("menu Add"))
        p.expectPopup(u"mnuPopup_3"_s);
    if (command == QLatin1String("Delete"))
        p.expectMessage(MsgResult::Yes, u"Do you wish to delete current record"_s);
    else
        p.expectDialog(addService(u"75"_s));
    p.expectMessage(MsgResult::Ok, message);
    const QRect first = list->visualItemRect(list->topLevelItem(0));
    if (command == QLatin1String("menu Add")) {
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, first.center());
    } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        const QKeyCombination keys = QKeySequence(command)[0];
        QTest::keyClick(list, keys.key(), keys.keyboardModifiers());
    }
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
    const int said = command == QLatin1String("Delete") ? 2 : 1;
    QCOMPARE(p.messages().size(), said);
    QVERIFY2(!p.messages().last().contains(u"FOREIGN KEY"_s), qPrintable(p.messages().last()));
    QCOMPARE(fileRows(tables), rowsBefore);

    // The window goes on: on the Usluge tab, with the computer as it now is.
    QVERIFY(!w->unloaded());
    QCOMPARE(w->selectedTab(), 3);
    QCOMPARE(list->topLevelItemCount(), services);
    if (!shown.isEmpty()) {
        QVERIFY(w->picker(1)->findText(u"Markov desktop"_s) < 0);
        QCOMPARE(w->picker(1)->currentText(), shown);
        QCOMPARE(w->tabCaption(2), shown);
        // The next service is added to the computer shown, with nothing more to say.
        p.expectDialog(addService(u"80"_s));
        QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.messages().size(), said);
        QCOMPARE(list->topLevelItemCount(), services + 1);
        OtherConnection file(databasePath(), TestDatabase::password());
        QCOMPARE(file.scalar(u"SELECT MachineID FROM Services ORDER BY ID DESC LIMIT 1"_s),
                 QString::number(w->picker(1)->currentKey()));
    }
    w->windowHandle()->close();
    QVERIFY(w->unloaded());
    QCOMPARE(p.messages().size(), said);
}

void TestTwoWorkstations::otherWorkstationGoesOnWhenItsCustomerIsDeleted()
{
    OtherWorkstation other;
    other.start();
    QString failure;
    const QStringList ready = other.expect(u"READY"_s, failure).split(u' ');
    QVERIFY2(ready.size() == 3, qPrintable(failure));
    // What the other workstation shows after each step: tab, customer shown, the
    // customers listed, message boxes so far.
    auto state = [&](const QByteArray& command) {
        other.send(command);
        other.send("STATE");
        const QStringList s = other.expect(u"STATE"_s, failure).split(u'|');
        return s.size() == 4 ? s : QStringList{failure, {}, {}, {}};
    };
    // It shows the customer it saved, all customers listed.
    state("TAB 1");
    state("KEY F5");
    QStringList s = state("KEY Up Combo1_0");
    QCOMPARE(s[1], u"Kovač, Ilija"_s);
    state("TYPE 12 064/555-777");
    {
        OtherConnection here(databasePath(), TestDatabase::password());
        QVERIFY(here.exec(u"DELETE FROM Customers WHERE CustID="_s + ready[1]));
    }
    // Its Save says so once, and it goes on with the next customer.
    other.send("EXPECT Ok was deleted at another workstation");
    s = state("KEY Ctrl+S");
    QCOMPARE(s[0], u"1"_s);
    QCOMPARE(s[1], u"Petrović, Marko - Mare"_s);
    QVERIFY2(!s[2].split(u';').contains(u"Kovač, Ilija"_s), qPrintable(s[2]));
    QCOMPARE(s[3], u"1"_s);
    // A refresh, a pick and the Kompjuteri tab go on without another word.
    QCOMPARE(state("KEY F5")[3], u"1"_s);
    s = state("KEY Up Combo1_0");
    QCOMPARE(s[1], u"D'Ambrosio, Žaklina"_s);
    QCOMPARE(s[3], u"1"_s);
    s = state("TAB 2");
    QCOMPARE(s[0], u"2"_s);
    QCOMPARE(s[3], u"1"_s);
    state("TAB 1");
    // Ctrl+Q with the surname emptied, and No to correcting it: the program ends as it
    // should.
    state("TYPE 0");
    other.send("EXPECT No Do you want to fix");
    other.send("KEY Ctrl+Q");
    const QString bye = other.expect(u"BYE"_s, failure);
    QVERIFY2(failure.isEmpty() && bye.isEmpty(), qPrintable(failure + bye));
    QVERIFY(other.finished());
}

void TestTwoWorkstations::movingToATabReadsIt_data()
{
    QTest::addColumn<QString>("change");        // the other workstation's
    QTest::addColumn<QList<int>>("tabs");       // clicked next, from the Usluge tab
    QTest::addColumn<QStringList>("computers"); // the computer picker's entries then
    QTest::addColumn<QString>("shown");         // the record shown on the last tab clicked
    QTest::addColumn<QStringList>("services");  // the services listed, by key
    QTest::addColumn<QString>("message");       // said once; "": nothing said
    const QString service =
        u"INSERT INTO Services (ID, MachineID, ServiceStarted, ServiceToBeFinished, "
        u"ServiceFinished, Price, Discount, GST, Paid, ServiceTypes) VALUES (4, 1, "
        u"'2024-07-01 09:00:00', '1899-12-31 00:00:00', '1899-12-31 00:00:00', 30, 0, 20, 0, "
        u"'1')"_s;
    const QStringList markov{u"Markov desktop"_s, u"Markov laptop"_s};
    const QStringList three{u"K1"_s, u"K2"_s, u"K4"_s};
    QTest::newRow("a service added, Kompjuteri then Usluge")
        << service << QList<int>{2, 3} << markov << u"Markov desktop"_s << three << QString();
    QTest::newRow("a service added, Tarveli then Usluge")
        << service << QList<int>{1, 3} << markov << u"Markov desktop"_s << three << QString();
    QTest::newRow("a computer added, Tarveli, Kompjuteri, Usluge")
        << u"INSERT INTO Computers (MachineID, CustID, MachineName) VALUES (4, 1, 'Markov "
           u"tablet')"_s
        << QList<int>{1, 2, 3} << (markov + QStringList{u"Markov tablet"_s}) << u"Markov desktop"_s
        << QStringList{u"K1"_s, u"K2"_s} << QString();
    QTest::newRow("the computer shown deleted, Tarveli, Kompjuteri, Usluge")
        << u"DELETE FROM Computers WHERE MachineID=1"_s << QList<int>{1, 2, 3}
        << QStringList{u"Markov laptop"_s} << u"Markov laptop"_s << QStringList()
        << u"Sorry, the record Markov desktop was deleted at another workstation"_s;
    QTest::newRow("the customer shown deleted, Tarveli, Kompjuteri, Usluge")
        << u"DELETE FROM Customers WHERE CustID=1"_s << QList<int>{1, 2, 3}
        << QStringList{u"Kancelarija 1"_s} << u"Kancelarija 1"_s << QStringList{u"K3"_s}
        << u"Sorry, the record Petrović, Marko - Mare was deleted at another workstation"_s;
    // From the Kompjuteri tab straight on: the records left of Usluge are looked up too.
    QTest::newRow("the computer shown deleted, Kompjuteri then Usluge")
        << u"DELETE FROM Computers WHERE MachineID=1"_s << QList<int>{2, 3}
        << QStringList{u"Markov laptop"_s} << u"Markov laptop"_s << QStringList()
        << u"Sorry, the record Markov desktop was deleted at another workstation"_s;
    QTest::newRow("the customer shown deleted, Kompjuteri then Usluge")
        << u"DELETE FROM Customers WHERE CustID=1"_s << QList<int>{2, 3}
        << QStringList{u"Kancelarija 1"_s} << u"Kancelarija 1"_s << QStringList{u"K3"_s}
        << u"Sorry, the record Petrović, Marko - Mare was deleted at another workstation"_s;
    // Moves to the left look up the record of the tab moved to as well.
    QTest::newRow("the customer shown deleted, Tarveli")
        << u"DELETE FROM Customers WHERE CustID=1"_s << QList<int>{1} << QStringList()
        << u"Računari Đorđević d.o.o."_s << QStringList()
        << u"Sorry, the record Petrović, Marko - Mare was deleted at another workstation"_s;
    QTest::newRow("the customer shown deleted, Kompjuteri")
        << u"DELETE FROM Customers WHERE CustID=1"_s << QList<int>{2}
        << QStringList{u"Kancelarija 1"_s} << u"Kancelarija 1"_s << QStringList()
        << u"Sorry, the record Petrović, Marko - Mare was deleted at another workstation"_s;
    QTest::newRow("the computer shown deleted, Kompjuteri")
        << u"DELETE FROM Computers WHERE MachineID=1"_s << QList<int>{2}
        << QStringList{u"Markov laptop"_s} << u"Markov laptop"_s << QStringList()
        << u"Sorry, the record Markov desktop was deleted at another workstation"_s;
    QTest::newRow("a computer added, Kompjuteri")
        << u"INSERT INTO Computers (MachineID, CustID, MachineName) VALUES (4, 1, 'Markov "
           u"tablet')"_s
        << QList<int>{2} << (markov + QStringList{u"Markov tablet"_s}) << u"Markov desktop"_s
        << QStringList() << QString();
}

// Another workstation adds or deletes services, computers or customers shown here: a move
// to another tab, left or right, shows them as they now are, without F5, says a record
// shown that is gone once, and keeps the computer and the service selected while they
// are still there.
void TestTwoWorkstations::movingToATabReadsIt()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, tabs);
    QFETCH(QStringList, computers);
    QFETCH(QString, shown);
    QFETCH(QStringList, services);
    QFETCH(QString, message);
    auto& p = ScriptedPrompter::current();
    auto w = shownMainWindow();
    clickTab(*w, 3);
    QCOMPARE(w->picker(1)->currentText(), u"Markov desktop"_s);
    QCOMPARE(serviceKeys(*w), (QStringList{u"K1"_s, u"K2"_s}));
    clickService(*w, u"K2"_s);
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY2(other.exec(change), qPrintable(other.error()));
    }
    if (!message.isEmpty())
        p.expectMessage(MsgResult::Ok, message);
    for (int tab : tabs)
        clickTab(*w, tab);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(p.messages().size(), message.isEmpty() ? 0 : 1);
    const int tab = tabs.last();
    QCOMPARE(w->selectedTab(), tab);
    // Picker, caption and fields name the record shown on the tab.
    const int k = tab == 1 ? 0 : 1;
    QCOMPARE(w->picker(k)->currentText(), shown);
    QCOMPARE(w->tabCaption(k + 1), shown);
    Recordset& row = w->data(k)->Recordset();
    QCOMPARE(row.field(k == 0 ? u"CustID"_s : u"MachineID"_s).toInt(), w->picker(k)->currentKey());
    QCOMPARE(w->boxText(k == 0 ? 0 : 19),
             row.field(k == 0 ? u"Surname"_s : u"MachineName"_s).toString());
    if (tab == 1)
        return;
    QCOMPARE(entries(w->picker(1)), computers);
    if (tab == 2)
        return;
    QCOMPARE(serviceKeys(*w), services);
    // The service selected before is still selected.
    if (services.contains(u"K2"_s))
        QCOMPARE(w->servicesList()->SelectedKey(), u"K2"_s);
}

void TestTwoWorkstations::pickOrAddFindsARecordDeletedElsewhere_data()
{
    QTest::addColumn<int>("kind");           // 0 the customer tab, 1 the computer tab
    QTest::addColumn<QString>("deleted");    // by the other workstation
    QTest::addColumn<QString>("keys");       // pressed: Ctrl+N (Add) or in the picker
    QTest::addColumn<QString>("named");      // the record the one message names
    QTest::addColumn<QStringList>("listed"); // the picker's entries afterwards
    QTest::addColumn<QString>("shown");      // the entry shown afterwards; "": a new record
    const QString petrovic = u"Petrović, Marko - Mare"_s;
    const QString dambrosio = u"D'Ambrosio, Žaklina"_s;
    const QString djordjevic = u"Računari Đorđević d.o.o."_s;
    QTest::newRow("Add, the customer shown deleted")
        << 0 << u"DELETE FROM Customers WHERE CustID=1"_s << u"Ctrl+N"_s << petrovic
        << QStringList{dambrosio, djordjevic} << QString();
    // The entry that followed the last one is the first.
    QTest::newRow("another customer picked")
        << 0 << u"DELETE FROM Customers WHERE CustID=2"_s << u"End"_s << djordjevic
        << QStringList{dambrosio, petrovic} << dambrosio;
    QTest::newRow("a customer picked while adding")
        << 0 << u"DELETE FROM Customers WHERE CustID=3"_s << u"Ctrl+N Home"_s << dambrosio
        << QStringList{petrovic, djordjevic} << petrovic;
    QTest::newRow("Add, the computer shown deleted")
        << 1 << u"DELETE FROM Computers WHERE MachineID=1"_s << u"Ctrl+N"_s << u"Markov desktop"_s
        << QStringList{u"Markov laptop"_s} << QString();
    QTest::newRow("another computer picked")
        << 1 << u"DELETE FROM Computers WHERE MachineID=2"_s << u"Down"_s << u"Markov laptop"_s
        << QStringList{u"Markov desktop"_s} << u"Markov desktop"_s;
}

// With nothing typed here, an Add or a pick finds a record another workstation has
// deleted: said once, naming it, the picker read again without it (and without any other
// record deleted there), and the window goes on as it was asked: a blank new record, or
// the record that followed the deleted one in the picker.
void TestTwoWorkstations::pickOrAddFindsARecordDeletedElsewhere()
{
    QFETCH(int, kind);
    QFETCH(QString, deleted);
    QFETCH(QString, keys);
    QFETCH(QString, named);
    QFETCH(QStringList, listed);
    QFETCH(QString, shown);
    auto& p = ScriptedPrompter::current();
    auto w = shownMainWindow();
    if (kind == 1)
        clickTab(*w, 2);
    RecordPicker* picker = w->picker(kind);
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(deleted));
    }
    const QStringList rowsBefore = fileRows();
    if (keys.startsWith(u"Ctrl+N "_s))
        p.expectMessage(MsgResult::No, u"Do you want to fix"_s);
    p.expectMessage(MsgResult::Ok,
                    u"Sorry, the record "_s + named + u" was deleted at another workstation"_s);
    for (const QString& key : keys.split(u' ')) {
        const QKeyCombination k = QKeySequence(key)[0];
        if (k.keyboardModifiers() == Qt::NoModifier)
            picker->setFocus();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : w.get(), k.key(), k.keyboardModifiers());
    }
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
    QCOMPARE(p.messages().filter(u"deleted"_s).size(), 1);
    QCOMPARE(entries(picker), listed);
    QCOMPARE(fileRows(), rowsBefore);
    if (shown.isEmpty()) {
        QVERIFY(w->addNewMode());
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(w->boxText(kind == 0 ? 0 : 19), QString());
    } else {
        QVERIFY(!w->addNewMode());
        QCOMPARE(picker->currentText(), shown);
        QCOMPARE(w->tabCaption(kind + 1), shown);
        QCOMPARE(w->data(kind)->Recordset().field(kind == 0 ? u"CustID"_s : u"MachineID"_s).toInt(),
                 picker->currentKey());
        QCOMPARE(w->boxText(kind == 0 ? 0 : 19), shown.section(u',', 0, 0));
    }
}

void TestTwoWorkstations::deleteFindsTheFollowingRecordDeletedElsewhere_data()
{
    QTest::addColumn<int>("kind");           // 0 the customer tab, 1 the computer tab
    QTest::addColumn<QString>("pick");       // keys pressed in the picker first ("": none)
    QTest::addColumn<QString>("elsewhere");  // what the other workstation does meanwhile
    QTest::addColumn<QString>("command");    // Delete: toolbar button or Database menu item
    QTest::addColumn<QString>("named");      // the record the one message names; "": none
    QTest::addColumn<QStringList>("listed"); // the picker's entries afterwards
    QTest::addColumn<QString>("shown");      // the entry shown afterwards; "": none left
    const QString petrovic = u"Petrović, Marko - Mare"_s;
    const QString dambrosio = u"D'Ambrosio, Žaklina"_s;
    const QString djordjevic = u"Računari Đorđević d.o.o."_s;
    QTest::newRow("customer, the one that followed deleted elsewhere")
        << 0 << QString() << u"DELETE FROM Customers WHERE CustID=2"_s << u"DeleteRecord"_s
        << djordjevic << QStringList{dambrosio} << dambrosio;
    // The last entry's follower is the first.
    QTest::newRow("the last customer, the first deleted elsewhere")
        << 0 << u"End"_s << u"DELETE FROM Customers WHERE CustID=3"_s << u"mnuDatabase_3"_s
        << dambrosio << QStringList{petrovic} << petrovic;
    QTest::newRow("customer, every other one deleted elsewhere")
        << 0 << QString() << u"DELETE FROM Customers WHERE CustID<>1"_s << u"mnuDatabase_3"_s
        << djordjevic << QStringList() << QString();
    // Not the follower: nothing to say, and the picker lists the records as they are.
    QTest::newRow("customer, another one deleted elsewhere")
        << 0 << QString() << u"DELETE FROM Customers WHERE CustID=3"_s << u"DeleteRecord"_s
        << QString() << QStringList{djordjevic} << djordjevic;
    QTest::newRow("computer, the one that followed deleted elsewhere")
        << 1 << QString() << u"DELETE FROM Computers WHERE MachineID=2"_s << u"DeleteRecord"_s
        << u"Markov laptop"_s << QStringList() << QString();
    QTest::newRow("computer, the one that followed deleted, another added elsewhere")
        << 1 << QString()
        << u"DELETE FROM Computers WHERE MachineID=2; INSERT INTO Computers (MachineID, CustID, "
           u"MachineName, Processor) VALUES (4, 1, 'Markov tablet', 'ARM')"_s
        << u"mnuDatabase_3"_s << u"Markov laptop"_s << QStringList{u"Markov tablet"_s}
        << u"Markov tablet"_s;
    QTest::newRow("the last computer, the first deleted elsewhere")
        << 1 << u"Down"_s << u"DELETE FROM Computers WHERE MachineID=1"_s << u"DeleteRecord"_s
        << u"Markov desktop"_s << QStringList() << QString();
}

// A record deleted here while another workstation has deleted the one that followed it
// in the picker: the picker is read again, the record gone is said once, and the fields
// show a record that exists (the one that now follows), or none, emptied and locked.
void TestTwoWorkstations::deleteFindsTheFollowingRecordDeletedElsewhere()
{
    QFETCH(int, kind);
    QFETCH(QString, pick);
    QFETCH(QString, elsewhere);
    QFETCH(QString, command);
    QFETCH(QString, named);
    QFETCH(QStringList, listed);
    QFETCH(QString, shown);
    auto& p = ScriptedPrompter::current();
    auto w = shownMainWindow();
    if (kind == 1)
        clickTab(*w, 2);
    RecordPicker* picker = w->picker(kind);
    if (!pick.isEmpty()) {
        picker->setFocus();
        QTest::keyClick(picker, QKeySequence(pick)[0].key());
    }
    {
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY2(other.exec(elsewhere), qPrintable(other.error()));
    }
    p.expectMessage(MsgResult::Yes, u"Do you wish to delete current record"_s);
    if (!named.isEmpty())
        p.expectMessage(MsgResult::Ok, u"Sorry, the record "_s + named +
                                           u" was deleted at another workstation; the "
                                           u"records are shown as they are now."_s);
    if (QAction* button = w->toolbarButton(command))
        QTest::mouseClick(w->toolbar()->widgetForAction(button), Qt::LeftButton);
    else
        TestWidgets::child<QAction>(w.get(), command.toLatin1().constData())->trigger();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
    QCOMPARE(p.messages().size(), named.isEmpty() ? 1 : 2);
    QCOMPARE(entries(picker), listed);
    {
        OtherConnection file(databasePath(), TestDatabase::password());
        QCOMPARE(file.scalar(kind == 0 ? u"SELECT COUNT(*) FROM Customers"_s
                                       : u"SELECT COUNT(*) FROM Computers WHERE CustID=1"_s),
                 QString::number(listed.size()));
    }
    const int nameBox = kind == 0 ? 0 : 19;
    const int otherBox = kind == 0 ? 12 : 20;
    if (shown.isEmpty()) {
        // None left: the fields show nothing, not the record deleted here.
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(w->tabCaption(kind + 1), kind == 0 ? u"Tarveli"_s : u"Kompjuteri"_s);
        QCOMPARE(w->boxText(nameBox), QString());
        QCOMPARE(w->boxText(otherBox), QString());
        QVERIFY(TestWidgets::child<QLineEdit>(w.get(), u"Text1_%1"_s.arg(nameBox))->isReadOnly());
    } else {
        QCOMPARE(picker->currentText(), shown);
        QCOMPARE(w->tabCaption(kind + 1), shown);
        const QString key = kind == 0 ? u"CustID"_s : u"MachineID"_s;
        QCOMPARE(w->data(kind)->Recordset().field(key).toInt(), picker->currentKey());
        // The fields hold that record as the file stores it.
        OtherConnection file(databasePath(), TestDatabase::password());
        const auto stored = [&](const QString& field) {
            return file.scalar(u"SELECT %1 FROM %2 WHERE %3=%4"_s.arg(
                field, kind == 0 ? u"Customers"_s : u"Computers"_s, key,
                QString::number(picker->currentKey())));
        };
        QCOMPARE(w->boxText(nameBox), stored(kind == 0 ? u"Surname"_s : u"MachineName"_s));
        QCOMPARE(w->boxText(otherBox), stored(kind == 0 ? u"Phone"_s : u"Processor"_s));
    }
    QVERIFY(!w->recordChanged(kind));
    // Said once: a refresh, and leaving, find nothing more to say.
    QTest::keyClick(w.get(), Qt::Key_F5);
    w->windowHandle()->close();
    QVERIFY(w->unloaded());
    QCOMPARE(p.messages().size(), named.isEmpty() ? 1 : 2);
}

void TestTwoWorkstations::requisitionIntoAServiceDeletedElsewhere_data()
{
    QTest::addColumn<bool>("viaDialog"); // the parts list opened from the service's dialog
    QTest::newRow("View > Price List") << false;
    QTest::newRow("the service dialog's parts list, then OK") << true;
}

// A part requisitioned from the catalogue into a service another workstation has
// deleted: one message, which says so and that nothing was taken from stock; closing the
// parts list (and the service dialog it was opened from) says no more, and the services
// list shows the services as they now are.
void TestTwoWorkstations::requisitionIntoAServiceDeletedElsewhere()
{
    QFETCH(bool, viaDialog);
    auto& p = ScriptedPrompter::current();
    auto w = shownMainWindow();
    clickTab(*w, 3);
    clickService(*w, u"K2"_s);
    QCOMPARE(w->servicesList()->SelectedKey(), u"K2"_s);
    const auto stock = [] {
        OtherConnection file(databasePath(), TestDatabase::password());
        return file.scalar(u"SELECT group_concat(Stanje) FROM Oprema"_s);
    };
    const QString stockBefore = stock();
    // The parts list (F12: the catalogue over it; Enter: the product selected there; the
    // quantity dialog's OK), then closed.
    const auto partsList = [&p](QDialog* parts) {
        p.expectDialog([](QDialog* d) {
            auto* catalogue = qobject_cast<frmKonfiguratorEx*>(d);
            if (!catalogue)
                return int(QDialog::Rejected);
            {
                OtherConnection other(databasePath(), TestDatabase::password());
                other.exec(u"DELETE FROM Services WHERE ID=2"_s);
            }
            // The panes as they fill when the window first shows.
            catalogue->DataUpdate(0, u"Procesori"_s);
            catalogue->DataUpdate(1, u"Intel"_s);
            catalogue->DataUpdate(2, u"K1"_s);
            catalogue->ListView1()->setFocus();
            QTest::keyClick(catalogue->ListView1(), Qt::Key_Return);
            return int(QDialog::Rejected);
        });
        p.expectDialog([](QDialog* d) {
            TestWidgets::child<QPushButton>(d, "Command1_0")->click();
            return d->result();
        });
        p.expectMessage(MsgResult::Ok, StringTable::text(53010));
        QTest::keyClick(parts->findChild<QTreeWidget*>(u"ListView1"_s), Qt::Key_F12);
        return int(QDialog::Rejected);
    };
    if (viaDialog) {
        p.expectDialog([&p, &partsList](QDialog* d) {
            p.expectDialog(partsList);
            auto* link = d->findChild<QLabel*>(u"Label3"_s);
            QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
            TestWidgets::child<QPushButton>(d, "Command1_0")->click();
            return d->result();
        });
        QTest::keyClick(w->listView(), Qt::Key_Return);
    } else {
        p.expectDialog(partsList);
        w->toolbarButton(u"PriceList"_s)->trigger();
    }
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
    QCOMPARE(p.messages().size(), 1);
    QCOMPARE(stock(), stockBefore);
    QCOMPARE(serviceKeys(*w), QStringList{u"K1"_s});
}

// A pick while another workstation holds the file past the busy wait: the engine's words
// are shown, the picker goes back to the customer shown, and the next pick works.
void TestTwoWorkstations::fileHeldElsewhereIsSaidAndThePickerGoesBack()
{
    auto& p = ScriptedPrompter::current();
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("False"));
    const int wait = Database::defaultBusyTimeout();
    Database::setDefaultBusyTimeout(200);
    auto w = std::make_unique<frmMain>();
    w->Display();
    Database::setDefaultBusyTimeout(wait);
    QApplication::setActiveWindow(w.get());
    RecordPicker* picker = w->picker(0);
    const QString shown = picker->currentText();
    OtherConnection other(databasePath(), TestDatabase::password());
    QVERIFY(other.exec(u"BEGIN EXCLUSIVE"_s));
    p.expectMessage(MsgResult::Ok, u"database is locked"_s);
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(picker->currentText(), shown);
    QCOMPARE(w->tabCaption(1), shown);
    QCOMPARE(w->data(0)->Recordset().field(u"CustID"_s).toInt(), picker->currentKey());

    QVERIFY(other.exec(u"ROLLBACK"_s));
    QTest::keyClick(picker, Qt::Key_Up);
    QCOMPARE(picker->currentText(), u"D'Ambrosio, Žaklina"_s);
    QCOMPARE(w->data(0)->Recordset().field(u"CustID"_s).toInt(), picker->currentKey());
    QCOMPARE(p.messages().size(), 1);

    // The computers of another customer, not read while the file is held: the next move
    // to their tab reads them.
    QTest::keyClick(picker, Qt::Key_End);
    QCOMPARE(picker->currentText(), u"Računari Đorđević d.o.o."_s);
    auto* tabs = TestWidgets::child<QTabBar>(w.get(), "TabStrip1Tabs");
    QVERIFY(other.exec(u"BEGIN EXCLUSIVE"_s));
    p.expectMessage(MsgResult::Ok, u"database is locked"_s);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY(other.exec(u"ROLLBACK"_s));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(w->selectedTab(), 2);
    QCOMPARE(w->picker(1)->currentText(), u"Kancelarija 1"_s);
    QCOMPARE(w->tabCaption(2), u"Kancelarija 1"_s);
    QCOMPARE(p.messages().size(), 2);
}

DORVANEL_TEST_MAIN(TestTwoWorkstations)
#include "tst_twoworkstations.moc"
