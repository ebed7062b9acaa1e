// The main window's quick filter, filter removal and refresh settle a changed record
// first, by the save rules: what is written, whether the command runs, and what the
// filter state shows afterwards. Every command that leaves the record writes a changed
// date too. Each reads one state of the file, and one that another program holds stops
// it with nothing changed. The text report made from the window.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "data/Database.h"
#include "mainwindow/frmMain.h"
#include "reports/core/ReportOptions.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/DateBox.h"
#include "widgets/RecordPicker.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <memory>

#include <sqlite3.h>

using TestDatabase::OtherConnection;

namespace {

const QString S = QStringLiteral("Settings");

QAction* action(frmMain& w, const QString& name)
{
    auto* a = w.findChild<QAction*>(name);
    if (!a)
        qFatal("no action %s", qPrintable(name));
    return a;
}

/// The main window on the fixture, with filter 1 in force and its panel shown.
std::unique_ptr<frmMain> openWithFilter1()
{
    ShowTipsAtStartup = false;
    auto w = std::make_unique<frmMain>();
    w->Display();
    ScriptedPrompter::current().expectMessage(MsgResult::Ok,
                                              QStringLiteral("Filtering the database suceeded"));
    w->mnuQuickSearch_Click(3);
    if (w->currentFilter() != 1)
        qFatal("filter 1 is not in force");
    return w;
}

enum class Command
{
    QuickFilter,
    RemoveFilter,
    Refresh
};

enum class Change
{
    Complete,   ///< a whole record: written without a question
    FixIt,      ///< the surname emptied, "fix it?" answered Yes: the person stays on it
    DropIt,     ///< the surname emptied, answered No: the change is dropped
    WriteFails, ///< a whole record that another workstation keeps from being written
};

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Change)

class TestFrmMainFilters : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        TestDatabase::createFixtureInProgramFolder();
        SettingsStore::sync();
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
                  QStringLiteral("Dorvanel"))
            .clear();
        SettingsStore::sync();
        SettingsStore::write(S, QStringLiteral("DatabasePath"),
                             programFile(QStringLiteral("Vamoris.mdb")));
        SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("False"));
        Database::setDefaultBusyTimeout(200);
    }
    void cleanup()
    {
        QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
                 qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
    }

    void changedRecordIsSettledFirst_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("runs");
        const std::pair<const char*, Command> commands[] = {
            {"quick filter", Command::QuickFilter},
            {"remove filter", Command::RemoveFilter},
            {"refresh", Command::Refresh}};
        const std::tuple<const char*, Change, bool> changes[] = {
            {"written", Change::Complete, true},
            {"fix it", Change::FixIt, false},
            {"dropped", Change::DropIt, true},
            {"write fails", Change::WriteFails, false}};
        for (const auto& [c, command] : commands)
            for (const auto& [what, change, runs] : changes)
                QTest::addRow("%s, %s", c, what) << command << change << runs;
    }
    void changedRecordIsSettledFirst()
    {
        QFETCH(Command, command);
        QFETCH(Change, change);
        QFETCH(bool, runs);
        auto& p = ScriptedPrompter::current();
        auto w = openWithFilter1();
        const qint64 shown = w->selectedKey(0);
        QVERIFY(shown > 0);
        OtherConnection other(databasePath(), TestDatabase::password());
        const QString surnameSql =
            QStringLiteral("SELECT Surname FROM Customers WHERE CustID=%1").arg(shown);
        const QString stored = other.scalar(surnameSql);

        auto* surname = w->findChild<QLineEdit*>(QStringLiteral("Text1_0"));
        surname->setFocus();
        if (change == Change::Complete || change == Change::WriteFails) {
            surname->end(false);
            QTest::keyClicks(surname, QStringLiteral("x"));
        } else {
            surname->selectAll();
            QTest::keyClick(surname, Qt::Key_Delete);
        }
        if (change == Change::WriteFails)
            QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        if (change == Change::FixIt || change == Change::DropIt)
            p.expectMessage(change == Change::FixIt ? MsgResult::Yes : MsgResult::No,
                            QStringLiteral("Missing Client's Surname."));
        if (change == Change::WriteFails)
            p.expectMessage(MsgResult::Ok, QStringLiteral("SaveRecord procedure"));
        if (runs && command == Command::QuickFilter)
            p.expectMessage(MsgResult::Ok, QStringLiteral("Filtering the database suceeded"));

        switch (command) {
        case Command::QuickFilter:
            action(*w, QStringLiteral("NFNPDD"))->trigger();
            break;
        case Command::RemoveFilter:
            action(*w, QStringLiteral("RemoveFilter"))->trigger();
            break;
        case Command::Refresh:
            action(*w, QStringLiteral("Refresh"))->trigger();
            break;
        }
        QVERIFY2(p.done(), qPrintable(p.pending()));
        if (change == Change::WriteFails)
            QVERIFY(other.exec(QStringLiteral("ROLLBACK")));

        // What the database holds.
        QCOMPARE(other.scalar(surnameSql),
                 change == Change::Complete ? stored + QStringLiteral("x") : stored);
        // What the window shows: the kept change stays in the box.
        if (!runs)
            QCOMPARE(surname->text(), change == Change::FixIt ? QString() : stored + u'x');
        // The filter state.
        const int filter = !runs ? 1 : (command == Command::QuickFilter ? 3 : -1);
        QCOMPARE(w->currentFilter(), filter);
        QCOMPARE(w->statusPanels().contains(QStringLiteral("Filter")), filter != -1);
        QCOMPARE(action(*w, QStringLiteral("RemoveFilter"))->isEnabled(), filter != -1);
        if (change == Change::FixIt)
            p.expectMessage(MsgResult::No, QStringLiteral("Missing Client's Surname."));
        w->close();
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    // A change made only in a date raises no change flag, so the save rules ask nothing;
    // every command that leaves the record writes it, as a move to another customer
    // does. A write that fails is reported and keeps the record, as a failed save does.
    void aChangedDateIsWrittenWhenTheRecordIsLeft_data()
    {
        QTest::addColumn<QString>("command"); // an action's name, or the keys pressed
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("quick filter") << "NFNPDD" << false;
        QTest::newRow("remove filter") << "RemoveFilter" << false;
        QTest::newRow("refresh") << "Refresh" << false;
        QTest::newRow("restart") << "mnuUtilities_3" << false;
        QTest::newRow("Ctrl+Q") << "Ctrl+Q" << false;
        QTest::newRow("refresh, write fails") << "Refresh" << true;
        QTest::newRow("Ctrl+Q, write fails") << "Ctrl+Q" << true;
    }
    void aChangedDateIsWrittenWhenTheRecordIsLeft()
    {
        QFETCH(QString, command);
        QFETCH(bool, writeFails);
        auto& p = ScriptedPrompter::current();
        auto w = openWithFilter1();
        const qint64 shown = w->selectedKey(0);
        QVERIFY(shown > 0);
        OtherConnection other(databasePath(), TestDatabase::password());
        const QString sql =
            QStringLiteral("SELECT BirthDate FROM Customers WHERE CustID=%1").arg(shown);
        const QString stored = other.scalar(sql);
        QVERIFY2(!stored.startsWith(QStringLiteral("1985-04-03")), qPrintable(stored));

        QApplication::setActiveWindow(w.get());
        auto* birth = w->findChild<DateBox*>(QStringLiteral("DTPicker1_0"));
        QVERIFY(birth && birth->isEnabled());
        birth->setFocus();
        TestWidgets::retype(birth, QStringLiteral("3.4.1985"));
        QVERIFY(!w->recordChanged(0));

        if (writeFails) {
            QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
            p.expectMessage(MsgResult::Ok, QStringLiteral("SaveRecord procedure"));
        } else if (command == QLatin1String("NFNPDD")) {
            p.expectMessage(MsgResult::Ok, QStringLiteral("Filtering the database suceeded"));
        }
        if (command == QLatin1String("Ctrl+Q"))
            QTest::keyClick(birth, Qt::Key_Q, Qt::ControlModifier);
        else
            action(*w, command)->trigger();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        if (writeFails)
            QVERIFY(other.exec(QStringLiteral("ROLLBACK")));

        const QString after = other.scalar(sql);
        if (writeFails) {
            // Nothing was written or read again: the window is still on the typed date,
            // with the filter in force.
            QCOMPARE(after, stored);
            QVERIFY(w->isVisible());
            QCOMPARE(birth->value(), QDate(1985, 4, 3));
            QCOMPARE(w->currentFilter(), 1);
        } else {
            QVERIFY2(after.startsWith(QStringLiteral("1985-04-03")), qPrintable(after));
        }
        w->close();
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    // F5, Remove Filter or a quick filter while another program holds the file: one
    // busy wait, then the engine's words; nothing was read again, so the filter and the
    // lists stay as they were, and the window is ready for the next command, which works
    // once the file is let go.
    void fileHeldElsewhereStopsTheRefresh_data()
    {
        QTest::addColumn<QString>("command");    // an action's name, or the key pressed
        QTest::addColumn<QString>("afterwards"); // its message once the file is let go
        QTest::addColumn<int>("filter");         // the filter in force then
        const QString none;
        const QString found = QStringLiteral("Filtering the database suceeded");
        const QString nothing = QStringLiteral("Quick filtering didn't result with any data.");
        QTest::newRow("F5") << "F5" << none << -1;
        QTest::newRow("Refresh button") << "Refresh" << none << -1;
        QTest::newRow("Remove Filter") << "RemoveFilter" << none << -1;
        // The fixture's one service still owed is not finished and was due before today;
        // no service not finished is paid.
        QTest::newRow("finished, not paid") << "mnuQuickSearch_2" << nothing << 1;
        QTest::newRow("not finished, not paid") << "mnuQuickSearch_3" << found << 1;
        QTest::newRow("not finished, paid") << "mnuQuickSearch_4" << nothing << 1;
        QTest::newRow("not finished, not paid, due") << "mnuQuickSearch_5" << found << 3;
        QTest::newRow("not finished, paid, due") << "mnuQuickSearch_6" << nothing << 1;
    }
    void fileHeldElsewhereStopsTheRefresh()
    {
        QFETCH(QString, command);
        QFETCH(QString, afterwards);
        QFETCH(int, filter);
        auto& p = ScriptedPrompter::current();
        auto w = openWithFilter1();
        QApplication::setActiveWindow(w.get());
        auto entries = [&w](int k) {
            QStringList out;
            for (int i = 0; i < w->picker(k)->count(); ++i)
                out << w->picker(k)->itemText(i);
            return out;
        };
        auto services = [&w] {
            QStringList out;
            QTreeWidget* list = w->listView();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                for (int c = 0; c < list->columnCount(); ++c)
                    out << list->topLevelItem(i)->text(c);
            return out;
        };
        auto caption = [&w] {
            auto* panel = w->findChild<QLabel*>(QStringLiteral("Filter"));
            return panel ? panel->text() : QString();
        };
        const QStringList customers = entries(0);
        const QStringList computers = entries(1);
        const QStringList rows = services();
        QVERIFY(!rows.isEmpty());
        const QString filterCaption = caption();
        QVERIFY(!filterCaption.isEmpty());
        auto run = [&] {
            if (command == QLatin1String("F5"))
                QTest::keyClick(w.get(), Qt::Key_F5);
            else
                action(*w, command)->trigger();
        };

        // Each wait for the file counted; the wait itself is given up at once.
        Database& db = w->data(0)->Database();
        int waits = 0;
        sqlite3_busy_handler(
            db.handle(),
            [](void* count, int tries) {
                if (tries == 0)
                    ++*static_cast<int*>(count);
                return 0;
            },
            &waits);
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        p.expectMessage(MsgResult::Ok, QStringLiteral("[5] database is locked"));
        run();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(waits, 1);
        QCOMPARE(p.last().icon, MsgIcon::Critical);
        QCOMPARE(p.messages().filter(QStringLiteral("locked")).size(), 1);
        QCOMPARE(w->currentFilter(), 1);
        QVERIFY(w->statusPanels().contains(QStringLiteral("Filter")));
        QCOMPARE(caption(), filterCaption);
        QVERIFY(action(*w, QStringLiteral("RemoveFilter"))->isEnabled());
        QCOMPARE(entries(0), customers);
        QCOMPARE(entries(1), computers);
        QCOMPARE(services(), rows);
        QCOMPARE(w->statusText(), QStringLiteral("Ready"));
        QVERIFY(!Prompter::instance().waitCursor());

        db.setBusyTimeout(Database::defaultBusyTimeout());
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        if (!afterwards.isEmpty())
            p.expectMessage(MsgResult::Ok, afterwards);
        run();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.messages().filter(QStringLiteral("locked")).size(), 1);
        QCOMPARE(w->currentFilter(), filter);
        QCOMPARE(w->statusPanels().contains(QStringLiteral("Filter")), filter != -1);
        if (filter == -1)
            QCOMPARE(entries(0).size(), TestDatabase::Fixture::CustomerCount);
        w->close();
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    // A filter reads one state of the file from its keys to the lists it shows: another
    // workstation's save waits until the lists are read, so the computer the filter found
    // is listed under its customer.
    void filterReadsOneStateOfTheFile()
    {
        auto& p = ScriptedPrompter::current();
        ShowTipsAtStartup = false;
        auto w = std::make_unique<frmMain>();
        w->Display();
        OtherConnection other(databasePath(), TestDatabase::password());
        // The other workstation moves the found computer (1, customer 1's) to customer 2
        // once the filter has its keys, as it rewrites the saved queries.
        struct Mid
        {
            OtherConnection* other;
            int tries = 0;
            bool saved = false;
        } mid{&other};
        sqlite3* handle = w->data(0)->Database().handle();
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void*, void* sql) -> int {
                auto* m = static_cast<Mid*>(context);
                const char* text = static_cast<const char*>(sql);
                if (m->tries == 0 && std::strstr(text, "VIEW") &&
                    std::strstr(text, "QDComputers")) {
                    ++m->tries;
                    m->saved = m->other->exec(
                        QStringLiteral("UPDATE Computers SET CustID=2 WHERE MachineID=1"));
                }
                return 0;
            },
            &mid);
        p.expectMessage(MsgResult::Ok, QStringLiteral("Filtering the database suceeded"));
        action(*w, QStringLiteral("mnuQuickSearch_3"))->trigger();
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(mid.tries, 1);
        QVERIFY2(!mid.saved, "saved while the filter read");
        QCOMPARE(w->currentFilter(), 1);
        QCOMPARE(w->selectedKey(0), 1);
        QCOMPARE(w->picker(1)->count(), 1);
        QCOMPARE(w->selectedKey(1), 1);
        QCOMPARE(w->listView()->topLevelItemCount(), 1);
        // Once the filter has read, the other workstation saves.
        QVERIFY2(other.exec(QStringLiteral("UPDATE Computers SET CustID=2 WHERE MachineID=1")),
                 qPrintable(other.error()));
        w->close();
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    // Saved queries kept in the file (as an older program left them) are made the
    // window's own by its first filter, which writes the file. When another workstation
    // holds the file for a save just then, the filter stops with the engine's words and
    // shows nothing it read: a customer saved meanwhile is not listed beside "locked".
    void filterThatCannotWriteShowsNothingNew()
    {
        {
            Database db = Database::open(databasePath(), TestDatabase::password());
            for (const char* base : {"QDCustomers", "QDComputers", "QDServices"})
                db.createQueryDef(QString::fromLatin1(base) + u'1',
                                  QStringLiteral("SELECT * FROM ") + QLatin1String(base + 2));
        }
        auto& p = ScriptedPrompter::current();
        ShowTipsAtStartup = false;
        auto w = std::make_unique<frmMain>();
        w->Display();
        OtherConnection other(databasePath(), TestDatabase::password());
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                             "type='view' AND name LIKE 'QD%") +
                              QString::number(w->queryDefIndex()) + u'\''),
                 QStringLiteral("3"));
        auto customers = [&w] {
            QStringList out;
            for (int i = 0; i < w->picker(0)->count(); ++i)
                out << w->picker(0)->itemText(i);
            return out;
        };
        const QStringList shown = customers();
        QCOMPARE(shown.size(), TestDatabase::Fixture::CustomerCount);
        QVERIFY(other.exec(
            QStringLiteral("INSERT INTO Customers (CustID, Surname) VALUES (99, 'Novak')")));

        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        p.expectMessage(MsgResult::Ok, QStringLiteral("[5] database is locked"));
        action(*w, QStringLiteral("mnuQuickSearch_3"))->trigger();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(customers(), shown);
        QCOMPARE(w->currentFilter(), -1);
        QVERIFY(!w->statusPanels().contains(QStringLiteral("Filter")));
        QCOMPARE(w->statusText(), QStringLiteral("Ready"));
        QVERIFY(!Prompter::instance().waitCursor());

        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        p.expectMessage(MsgResult::Ok, QStringLiteral("Filtering the database suceeded"));
        action(*w, QStringLiteral("mnuQuickSearch_3"))->trigger();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(w->currentFilter(), 1);
        w->close();
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    // A report option whose stored text is no Boolean is off and brings the start-up
    // message about unreadable settings; the other options are read.
    void unreadableReportOptionIsReported()
    {
        SettingsStore::write(S, QStringLiteral("PrintOSDetails"), QStringLiteral("Da"));
        SettingsStore::write(S, QStringLiteral("IncludeComputers"), QStringLiteral("False"));
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok, QStringLiteral("retriving application's settings"));
        ShowTipsAtStartup = false;
        auto w = std::make_unique<frmMain>();
        w->Display();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY(p.last().text.endsWith(QStringLiteral("\r\n[13] Type mismatch")));
        QVERIFY(!w->reportOptions().PrintOSDetails);
        QVERIFY(!w->reportOptions().IncludeComputers);
        w->close();
    }

    // The text report names each service's kinds of work by the list the window itself
    // loaded, as the services list shows them. The fixture's services hold "1|3", "2"
    // and "1"; one more holds "2|7|10". The starting list names type 1 "Opšti servis",
    // 2 "Dijagnostika kvara", 3 "Instalacija operativnog sistema", 7 "Zamena delova"
    // and 10 "Čišćenje i održavanje".
    void kindsOfWorkAreTheWindowsOwn()
    {
        {
            Database db = Database::open(databasePath(), TestDatabase::password());
            db.execute(QStringLiteral(
                "INSERT INTO Services (ID, MachineID, ServiceStarted, ServiceToBeFinished, "
                "ServiceFinished, Price, Discount, GST, Paid, ServiceTypes) VALUES (4, 2, "
                "'2024-07-01 08:00:00', '1899-12-31 00:00:00', '1899-12-31 00:00:00', 10, 0, "
                "0, 0, '2|7|10')"));
        }
        SettingsStore::write(S, QStringLiteral("ShowOnlySelectedClient"), QStringLiteral("False"));
        auto& p = ScriptedPrompter::current();
        ShowTipsAtStartup = false;
        auto w = std::make_unique<frmMain>();
        w->Display();
        p.expectOpenTarget();
        action(*w, QStringLiteral("ViewReport"))->trigger();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        w->close();

        QFile f(programFile(QStringLiteral("Report.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString prefix = QStringLiteral("         Service(s): ");
        QStringList kinds;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")))
            if (line.startsWith(prefix) && !line.endsWith(QStringLiteral("at this time.")))
                kinds << line.mid(prefix.size());
        kinds.sort();
        QCOMPARE(kinds, QStringList({QStringLiteral("Dijagnostika kvara"),
                                     QStringLiteral("Dijagnostika kvara, Zamena delova, "
                                                    "Čišćenje i održavanje"),
                                     QStringLiteral("Opšti servis"),
                                     QStringLiteral("Opšti servis, Instalacija operativnog "
                                                    "sistema")}));
    }
};

DORVANEL_TEST_MAIN(TestFrmMainFilters)
#include "tst_frmmain_filters.moc"
