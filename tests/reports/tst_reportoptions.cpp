// The report options dialog: which boxes each group head enables, the order of clicks,
// and what OK, Cancel, Esc and the close box hand back.

#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "reports/QuickFilters.h"
#include "reports/frmReportOptions.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/reports/FiltersTestHost.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// Looks a box up by its object name, "Check1_" followed by the index, so 7 finds Check1_7.
// findChild returns nullptr when no child has that name, and callers use the result at once, so
// every index they pass, 0 to 15, must name a box of the dialog.
QCheckBox* box(QDialog* d, int i)
{
    return d->findChild<QCheckBox*>(QStringLiteral("Check1_%1").arg(i));
}

// "1" for each enabled box, "0" for each disabled one, boxes 0 to 15.
QString enabledMap(QDialog* d)
{
    QString s;
    // Character i of the string is box i, so the expected strings in the tests read left to right
    // from box 0.
    for (int i = 0; i < 16; ++i)
        s += box(d, i)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

class TestReportOptions : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before every test function, so resetting the scripted prompter here drops
    // the dialog handlers and recorded exchanges left by the previous one.
    void init() { ScriptedPrompter::current().reset(); }

    // Each row gives the three heads' starting states and the map the dialog shows on opening.
    // Read together, the rows show that box 0 rules boxes 1 to 6, box 7 rules boxes 8 to 15, and
    // box 14 rules box 15 alone.
    void headsEnableTheirGroups_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<bool>("computers");
        QTest::addColumn<bool>("services");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("all heads on") << true << true << true << QStringLiteral("1111111111111111");
        QTest::newRow("no computers")
            << true << false << true << QStringLiteral("1111111100000000");
        // Both "no computers" rows expect the same map: with the computer head off, box 15 is
        // disabled whatever the services head says.
        QTest::newRow("no computers, no services")
            << true << false << false << QStringLiteral("1111111100000000");
        // Only box 15 goes off. The services head, box 14, stays enabled itself and rules just
        // that one box.
        QTest::newRow("computers, no services")
            << true << true << false << QStringLiteral("1111111111111110");
        // The client head stays enabled while its boxes 1 to 6 go off. Box 7 and the computer
        // group after it do not depend on it.
        QTest::newRow("no client data")
            << false << true << true << QStringLiteral("1000000111111111");
    }
    void headsEnableTheirGroups()
    {
        QFETCH(bool, client);
        QFETCH(bool, computers);
        QFETCH(bool, services);
        QFETCH(QString, enabled);
        frmReportOptions d;
        d.setIncludeVamoris(client);
        d.setIncludeComputers(computers);
        d.setIncludeServices(services);
        QString seen;
        // The handler runs while Display shows the dialog. It records the map and returns Rejected
        // as the dialog's result so that Display comes back, and by then seen holds what was on
        // screen.
        ScriptedPrompter::current().expectDialog([&](QDialog* dlg) {
            seen = enabledMap(dlg);
            return int(QDialog::Rejected);
        });
        d.Display();
        QCOMPARE(seen, enabled);
    }

    // The computer head enables the whole service group, its own rule included; the
    // service head then rules its one box again.
    void clicksFollowTheLastHeadClicked()
    {
        frmReportOptions d;
        d.setIncludeVamoris(true);
        d.setIncludeComputers(true);
        d.setIncludeServices(false);
        QStringList seen;
        ScriptedPrompter::current().expectDialog([&](QDialog* dlg) {
            seen << enabledMap(dlg);
            // Unchecking the computer head disables boxes 8 to 15, so the map goes from
            // 1111111111111110 to 1111111100000000.
            box(dlg, 7)->click();
            seen << enabledMap(dlg);
            // Checking it again enables boxes 8 to 15 all at once, box 15 included, although the
            // services head is still unchecked; the map becomes 1111111111111111.
            box(dlg, 7)->click();
            seen << enabledMap(dlg);
            // Two clicks leave box 14 unchecked, as it started, but the second click applies its
            // rule again, so box 15 goes off: 1111111111111110.
            box(dlg, 14)->click();
            box(dlg, 14)->click();
            seen << enabledMap(dlg);
            // Unchecking the client head disables only boxes 1 to 6, giving 1000000111111110. The
            // computer and service boxes keep the states set before.
            box(dlg, 0)->click();
            seen << enabledMap(dlg);
            return int(QDialog::Rejected);
        });
        d.Display();
        QCOMPARE(seen, QStringList(
                           {QStringLiteral("1111111111111110"), QStringLiteral("1111111100000000"),
                            QStringLiteral("1111111111111111"), QStringLiteral("1111111111111110"),
                            QStringLiteral("1000000111111110")}));
    }

    // The result is compared with a default-built ReportOptions that differs only in
    // IncludeComputers, PrintOSDetails and the one box clicked. So every other option,
    // ShowOnlySelectedService included, must come back from OK at its default value.
    void okKeepsDisabledBoxesAsShown()
    {
        FiltersTestHost host;
        QuickFilters filters(&host);
        filters.Options.IncludeComputers = false;
        filters.Options.PrintOSDetails = false;
        filters.Options.ShowOnlySelectedService = true;
        ScriptedPrompter::current().expectDialog([](QDialog* dlg) {
            box(dlg, 3)->click(); // PrintPIDCardDetails off
            // Command1_0 is OK, as the F1 table below names it. Returning dlg->result() hands back
            // the result the click left, so the options are taken as OK applies them.
            dlg->findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
            return dlg->result();
        });
        filters.ShowReportOptions();
        ReportOptions expected;
        expected.IncludeComputers = false;
        expected.PrintOSDetails = false;
        expected.PrintPIDCardDetails = false;
        QVERIFY(filters.Options == expected);
    }

    void cancelEscAndCloseBoxChangeNothing_data()
    {
        // way picks how the dialog is left: 0 clicks Cancel (Command1_1), 1 sends Esc, and 2 calls
        // close() as the close box does.
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelEscAndCloseBoxChangeNothing()
    {
        QFETCH(int, way);
        FiltersTestHost host;
        QuickFilters filters(&host);
        filters.Options.PrintBirthDetails = false;
        const ReportOptions before = filters.Options;
        ScriptedPrompter::current().expectDialog([way](QDialog* dlg) {
            // Clicking all 16 boxes flips every one, so any option the dialog applied on leaving
            // would differ from before.
            for (int i = 0; i < 16; ++i)
                box(dlg, i)->click();
            // Moves the dialog's top-left corner to (140, 90) and keeps its size. The position
            // read back afterwards is each coordinate times 15 here: 140 gives 2100 and 90 gives
            // 1350.
            dlg->setGeometry(QRect(QPoint(140, 90), dlg->size()));
            if (way == 0)
                dlg->findChild<QPushButton*>(QStringLiteral("Command1_1"))->click();
            else if (way == 1)
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                dlg->close();
            return dlg->result();
        });
        filters.ShowReportOptions();
        QVERIFY(filters.Options == before);
        // The place where it was closed is kept for the next opening.
        QCOMPARE(SettingsStore::read(QStringLiteral("Settings"),
                                     QStringLiteral("ReportOptionsPosition")),
                 QStringLiteral("2100;1350"));
    }

    // F1 opens the help at the number of the control that has the focus: each box and
    // button carries its caption's.
    void f1OpensTheTopicOfTheFocusedControl_data()
    {
        // Each row names a control by its object name and gives the help context number F1 must
        // request while that control has the focus.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("context");
        QTest::newRow("a box") << "Check1_3" << 404;
        QTest::newRow("a group's head") << "Check1_7" << 408;
        QTest::newRow("OK") << "Command1_0" << 417;
        QTest::newRow("Help") << "Command1_2" << 419;
    }
    void f1OpensTheTopicOfTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(int, context);
        // Creates an empty help file in the program folder and stores its path under HelpFilePath.
        // The temporary QFile creates the file on open and closes it at the end of the statement.
        const QString helpFile = QDir(programFolder()).filePath(QStringLiteral("Vamoris.hlp"));
        QFile(helpFile).open(QIODevice::WriteOnly);
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("HelpFilePath"), helpFile);
        auto& p = ScriptedPrompter::current();
        frmReportOptions d;
        p.expectDialog([&](QDialog* w) {
            TestWidgets::pressIn(w, control, Qt::Key_F1);
            return int(QDialog::Rejected);
        });
        d.Display();
        // Exactly one help request must be recorded: a context call carrying the row's number on
        // the file stored above.
        const auto helps = p.exchanges(ScriptedPrompter::Kind::Help);
        QCOMPARE(helps.size(), 1);
        QCOMPARE(helps.first().helpCommand, HelpCommand::Context);
        QCOMPARE(helps.first().context, context);
        QCOMPARE(helps.first().text, helpFile);
    }

    void optionsLoadAndSaveUnderTheirNames()
    {
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("PrintOSDetails"),
                             QStringLiteral("False"));
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("IncludeServices"),
                             QStringLiteral("rubbish"));
        // load turns both the stored "False" and the unreadable "rubbish" into off.
        // PrintBirthDetails has no stored text and comes back on although it was set false first,
        // so load does not keep values set before it.
        ReportOptions o;
        o.PrintBirthDetails = false;
        o.load();
        QVERIFY(!o.PrintOSDetails);
        QVERIFY(!o.IncludeServices);
        QVERIFY(o.PrintBirthDetails);
        o.IncludeVamoris = false;
        // save writes the options back as text: IncludeVamoris becomes False, and the unreadable
        // text of IncludeServices is replaced by False, the value it was loaded as.
        o.save();
        QCOMPARE(SettingsStore::read(QStringLiteral("Settings"), QStringLiteral("IncludeVamoris")),
                 QStringLiteral("False"));
        QCOMPARE(SettingsStore::read(QStringLiteral("Settings"), QStringLiteral("IncludeServices")),
                 QStringLiteral("False"));
    }

    // A missing option is on; a stored text is read as any Boolean setting is (numbers
    // too), and one that reads as no Boolean leaves the option off.
    void storedTextsOfAnOption_data()
    {
        // Each row stores one text under PrintOSDetails and gives the value load must make of it.
        // For example, "-1" reads as on and "0" as off.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("false, any case") << QStringLiteral("false") << false;
        QTest::newRow("-1") << QStringLiteral("-1") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("maybe") << QStringLiteral("maybe") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void storedTextsOfAnOption()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("PrintOSDetails"), stored);
        ReportOptions o;
        o.load();
        QCOMPARE(o.PrintOSDetails, on);
        QVERIFY(o.PrintComputerComments); // never stored
    }
};

DORVANEL_TEST_MAIN(TestReportOptions)
#include "tst_reportoptions.moc"
