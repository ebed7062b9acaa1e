// The main window's quick filter, filter removal and refresh settle a changed record
// first, by the save rules: what is written, whether the command runs, and what the
// filter state shows afterwards. Every command that leaves the record writes a changed
// date too. The text report made from the window.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "data/Database.h"
#include "mainwindow/frmMain.h"
#include "reports/core/ReportOptions.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DateBox.h"
#include "widgets/RecordPicker.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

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

    // F5 or Remove Filter while another program holds the file: one busy wait, then the
    // engine's words; nothing was read again, so the filter and the lists stay as they
    // were, and the window is ready for the next command, which works once the file is
    // let go.
    void fileHeldElsewhereStopsTheRefresh_data()
    {
        QTest::addColumn<QString>("command"); // an action's name, or the key pressed
        QTest::newRow("F5") << "F5";
        QTest::newRow("Refresh button") << "Refresh";
        QTest::newRow("Remove Filter") << "RemoveFilter";
    }
    void fileHeldElsewhereStopsTheRefresh()
    {
        QFETCH(QString, command);
        auto& p = ScriptedPrompter::current();
        auto w = openWithFilter1();
        QApplication::setActiveWindow(w.get());
        auto entries = [&w](int k) {
            QStringList out;
            for (int i = 0; i < w->picker(k)->count(); ++i)
                out << w->picker(k)->itemText(i);
            return out;
        };
        const QStringList customers = entries(0);
        const QStringList computers = entries(1);
        const int services = w->listView()->topLevelItemCount();
        auto run = [&] {
            if (command == QLatin1String("F5"))
                QTest::keyClick(w.get(), Qt::Key_F5);
            else
                action(*w, command)->trigger();
        };

        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        p.expectMessage(MsgResult::Ok, QStringLiteral("[5] database is locked"));
        run();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.last().icon, MsgIcon::Critical);
        QCOMPARE(p.messages().filter(QStringLiteral("locked")).size(), 1);
        QCOMPARE(w->currentFilter(), 1);
        QVERIFY(w->statusPanels().contains(QStringLiteral("Filter")));
        QVERIFY(action(*w, QStringLiteral("RemoveFilter"))->isEnabled());
        QCOMPARE(entries(0), customers);
        QCOMPARE(entries(1), computers);
        QCOMPARE(w->listView()->topLevelItemCount(), services);
        QCOMPARE(w->statusText(), QStringLiteral("Ready"));
        QVERIFY(!Prompter::instance().waitCursor());

        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        run();
        QCOMPARE(p.messages().filter(QStringLiteral("locked")).size(), 1);
        QCOMPARE(w->currentFilter(), -1);
        QVERIFY(!w->statusPanels().contains(QStringLiteral("Filter")));
        QCOMPARE(entries(0).size(), TestDatabase::Fixture::CustomerCount);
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
