// The main window's start-up when one of its steps fails: a step that may fail
// without harm shows its message and the window still opens on its fallback; a fatal
// one ends the start-up and leaves a program that starts the next time.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "mainwindow/frmMain.h"
#include "reports/core/ReportOptions.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "shell/frmSplash.h"
#include "shell/modMain_ui.h"
#include "widgets/DataControl.h"
#include "widgets/RecordPicker.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QString S = QStringLiteral("Settings");

QString dbFile()
{
    return programFile(QStringLiteral("Vamoris.mdb"));
}
QString bkpFile()
{
    return programFile(QStringLiteral("Vamoris.bkp"));
}

} // namespace

/// The compiled-in pictures taken away for one row, and given back at its end (the
/// resource macros need the global namespace).
struct PicturesMissing
{
    PicturesMissing() { Q_CLEANUP_RESOURCE(pictures); }
    ~PicturesMissing() { Q_INIT_RESOURCE(pictures); }
};

class TestStartupSteps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stepFailsWindowStillOpens_data();
    void stepFailsWindowStillOpens();
    void fatalStepLeavesAProgramThatStarts();
};

void TestStartupSteps::init()
{
    ScriptedPrompter::current().reset();
    TestWidgets::clearSettings();
    QFile::remove(dbFile());
    TestDatabase::createFixtureInProgramFolder();
    QFile::remove(bkpFile());
    QFile::remove(programFile(QStringLiteral("tipoftheday.txt")));
    SettingsStore::write(S, QStringLiteral("DatabasePath"), dbFile());
    SettingsStore::write(S, QStringLiteral("ShowTipsAtStartup"), QStringLiteral("False"));
    // The help file is there, so locating it asks nothing.
    QFile help(programFile(QStringLiteral("Vamoris.hlp")));
    QVERIFY(help.open(QIODevice::WriteOnly));
}

void TestStartupSteps::cleanup()
{
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
    frmSplash::DistroySplashForm();
}

void TestStartupSteps::stepFailsWindowStillOpens_data()
{
    QTest::addColumn<QString>("step");
    // What each message box shown must contain, in order; "Yes:" answers Yes.
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("window settings unreadable")
        << QStringLiteral("settings")
        << QStringList{LoadResStringEx(1041) + QStringLiteral("\r\n[13] Type mismatch")};
    QTest::newRow("report option unreadable")
        << QStringLiteral("report option")
        << QStringList{LoadResStringEx(1041) + QStringLiteral("\r\n[13] Type mismatch")};
    QTest::newRow("pictures missing")
        << QStringLiteral("pictures")
        << QStringList{LoadResStringEx(149) + QStringLiteral("\r\n[326] Resource not found"),
                       LoadResStringEx(107) + QStringLiteral("\r\n[326] Resource not found"),
                       LoadResStringEx(161) + QStringLiteral("\r\n[326] Resource not found")};
    QTest::newRow("tips file missing") << QStringLiteral("tips") << QStringList{};
    QTest::newRow("database damaged after the check, backup used")
        << QStringLiteral("damaged")
        << QStringList{LoadResStringEx(1049), QStringLiteral("Yes:Repair database failed")};
    QTest::newRow("index damaged after the check, repaired")
        << QStringLiteral("repairable") << QStringList{LoadResStringEx(1049)};
}

void TestStartupSteps::stepFailsWindowStillOpens()
{
    QFETCH(QString, step);
    QFETCH(QStringList, messages);
    auto& p = ScriptedPrompter::current();
    for (const QString& m : messages) {
        if (m.startsWith(QLatin1String("Yes:")))
            p.expectMessage(MsgResult::Yes, m.mid(4));
        else
            p.expectMessage(MsgResult::Ok, m);
    }

    std::optional<PicturesMissing> pictures;
    QString tipText;
    bool tipStepsEnabled = true;
    if (step == QLatin1String("settings")) {
        for (const auto& [key, value] : {std::pair{"MainPosition", "500"},
                                         {"ToolbarVisible", "sometimes"},
                                         {"AlwaysCreateBackupDB", "yes"},
                                         {"LVWSorted", "True"},
                                         {"LVWSortOrder", "UP"},
                                         {"DefaultGST", "ten"}})
            SettingsStore::write(S, QString::fromLatin1(key), QString::fromLatin1(value));
    } else if (step == QLatin1String("report option")) {
        SettingsStore::write(S, QStringLiteral("IncludeServices"), QStringLiteral("maybe"));
    } else if (step == QLatin1String("pictures")) {
        SettingsStore::write(S, QStringLiteral("LVWSorted"), QStringLiteral("True"));
        SettingsStore::write(S, QStringLiteral("LVWSortField"), QStringLiteral("Price"));
        pictures.emplace();
    } else if (step == QLatin1String("tips")) {
        SettingsStore::write(S, QStringLiteral("ShowTipsAtStartup"), QStringLiteral("True"));
        p.expectDialog([&](QDialog* d) {
            tipText = TestWidgets::child<QLabel>(d, "lblTipText")->text();
            tipStepsEnabled = TestWidgets::child<QPushButton>(d, "cmdNextTip")->isEnabled() ||
                              TestWidgets::child<QPushButton>(d, "cmdPreviousTip")->isEnabled();
            return int(QDialog::Rejected);
        });
    } else if (step == QLatin1String("damaged")) {
        // The check found the file sound; it went bad before the window opened it.
        // The last good copy is the backup.
        QVERIFY(QFile::copy(dbFile(), bkpFile()));
        QFile f(dbFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(16384, 'x'));
    } else if (step == QLatin1String("repairable")) {
        // The index that finds a customer's computers went bad: the rows are whole.
        int root = 0, pageSize = 0;
        {
            TestDatabase::OtherConnection c(dbFile(), TestDatabase::password());
            root = c.scalar(QStringLiteral(
                                "SELECT rootpage FROM sqlite_master WHERE name='Computers_CustID'"))
                       .toInt();
            pageSize = c.scalar(QStringLiteral("PRAGMA page_size")).toInt();
        }
        QVERIFY(root > 1 && pageSize > 0);
        QFile f(dbFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(qint64(root - 1) * pageSize));
        f.write(QByteArray(pageSize, 'x'));
    }

    QPointer<frmMain> w;
    if (step == QLatin1String("damaged") || step == QLatin1String("repairable")) {
        ShowTipsAtStartup = false;
        w = new frmMain;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Display();
    } else {
        w = RunStartup();
    }
    pictures.reset();
    QVERIFY(w);
    QVERIFY(!w->unloaded());
    QVERIFY(w->isVisible());
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Message).size(), messages.size());
    QCOMPARE(w->statusText(), QStringLiteral("Ready"));
    QVERIFY(!p.waitCursor());
    QCOMPARE(w->picker(0)->count(), TestDatabase::Fixture::CustomerCount);

    if (step == QLatin1String("settings")) {
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Message).last().icon, MsgIcon::Exclamation);
        // Each unreadable value keeps what the window had: the toolbar shown, no
        // backup, no tax, the list sorted ascending by the start date.
        QVERIFY(!w->toolbar()->isHidden());
        QVERIFY(!w->AlwaysCreateBackupDB);
        QCOMPARE(w->DefaultGST, 0);
        QVERIFY(w->lvwSorted());
        QCOMPARE(w->lvwSortOrder(), QStringLiteral("ASC"));
        w->selectTab(3);
        QVERIFY(
            w->data(2)->RecordSource().endsWith(QStringLiteral(" ORDER BY ServiceStarted ASC")));
        w->close();
        // At exit the store gets readable values back.
        QVERIFY(SettingsStore::read(S, QStringLiteral("MainPosition")).contains(u';'));
        QCOMPARE(SettingsStore::read(S, QStringLiteral("ToolbarVisible")), QStringLiteral("True"));
        QCOMPARE(SettingsStore::read(S, QStringLiteral("AlwaysCreateBackupDB")),
                 QStringLiteral("False"));
        QCOMPARE(SettingsStore::read(S, QStringLiteral("LVWSortOrder")), QStringLiteral("ASC"));
        QCOMPARE(SettingsStore::read(S, QStringLiteral("DefaultGST")), QStringLiteral("0"));
    } else if (step == QLatin1String("report option")) {
        // The option that did not read is off, and goes back as such.
        QVERIFY(!w->reportOptions().IncludeServices);
        w->close();
        QCOMPARE(SettingsStore::read(S, QStringLiteral("IncludeServices")),
                 QStringLiteral("False"));
    } else if (step == QLatin1String("pictures")) {
        for (const auto& ex : p.exchanges(ScriptedPrompter::Kind::Message))
            QCOMPARE(ex.icon, MsgIcon::Critical);
        // No toolbar, and View > Toolbar cannot bring back one without pictures; the
        // tabs and the sorted column go without theirs.
        QVERIFY(w->toolbar()->isHidden());
        QAction* viewToolbar = w->findChild<QAction*>(QStringLiteral("mnuView_0"));
        QVERIFY(!viewToolbar->isChecked() && !viewToolbar->isEnabled());
        QVERIFY(w->tabImagesMissing());
        auto* tabs = w->findChild<QTabBar*>();
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY(tabs->tabIcon(i).isNull());
        QVERIFY(w->listView()->headerItem()->icon(3).isNull());
        // The services list still lists, sorts and switches tabs without icons.
        w->selectTab(2);
        w->selectTab(3);
        QCOMPARE(w->listView()->topLevelItemCount(), 2);
        QVERIFY(w->data(2)->RecordSource().endsWith(QStringLiteral(" ORDER BY Price ASC")));
        w->selectTab(1);
        QCOMPARE(w->tabImageKey(1), QString());
        w->close();
    } else if (step == QLatin1String("tips")) {
        QVERIFY2(tipText.contains(QStringLiteral("\"tipoftheday.txt\" nije pronadjen")),
                 qPrintable(tipText));
        QVERIFY(!tipStepsEnabled);
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Dialog).size(), 1);
        w->close();
    } else if (step == QLatin1String("damaged")) {
        // The window runs on the restored backup, which counts as a good open.
        QCOMPARE(SettingsStore::read(S, QStringLiteral("ProperlyClosed")), QStringLiteral("False"));
        QFile db(dbFile()), bkp(bkpFile());
        QVERIFY(db.open(QIODevice::ReadOnly) && bkp.open(QIODevice::ReadOnly));
        QVERIFY(db.read(16) == bkp.read(16));
        w->close();
    } else if (step == QLatin1String("repairable")) {
        // Nothing lost: the customer's two computers are found again.
        w->selectTab(2);
        QCOMPARE(w->picker(1)->count(), 2);
        w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
}

void TestStartupSteps::fatalStepLeavesAProgramThatStarts()
{
    // Column positions that do not read are fatal to the start-up; what the window
    // writes as it unloads must let the next start open.
    auto& p = ScriptedPrompter::current();
    SettingsStore::write(S, QStringLiteral("LVWColumnPositions"), QStringLiteral("1;x"));
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("True"));
    p.expectMessage(MsgResult::Ok, LoadResStringEx(167) + QStringLiteral("\r\n[380] "));
    QVERIFY(!RunStartup());
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Message).last().icon, MsgIcon::Critical);
    QVERIFY(!frmSplash::instance());
    // The database was never opened by the window: no backup of it.
    QVERIFY(!QFile::exists(bkpFile()));
    QCOMPARE(SettingsStore::read(S, QStringLiteral("LVWColumnPositions")),
             QStringLiteral("1;2;3;4;5;6;7"));

    QPointer<frmMain> w = RunStartup();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(p.messages().size(), 1);
    w->close();
}

DORVANEL_TEST_MAIN(TestStartupSteps)
#include "tst_startupsteps.moc"
