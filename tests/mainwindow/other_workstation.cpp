// Another workstation's program, for the tests of shared use of one database file: the
// main window in a process of its own, on the database of the program folder
// (DORVANEL_PROGRAM_FOLDER) with the settings of XDG_CONFIG_HOME. It saves a customer
// and a computer of that customer through the window, narrows its own customers
// query as a quick filter would, prints
//   READY <query suffix> <CustID saved> <another instance connected: 0|1>
// and then answers one command per line on stdin:
//   REFRESH  prints "QUERIES name=sql|..." (the saved queries its connection sees),
//            reopens the database and prints "CUSTOMERS text|..." (its picker);
//   QUIT     closes the window and prints "BYE" and any unexpected message box.
// and, as a person at that workstation would, through key presses and clicks:
//   EXPECT <Ok|Yes|No> <text>  the answer to the next message box, whose text holds text;
//   TAB <n>                    clicks tab n;
//   TYPE <box> [text]          replaces the text of Text1(box), key by key;
//   KEY <keys> [control]       presses keys ("Ctrl+S", "F5", "Up") in the control named,
//                              or in the one with the focus;
//   CLOSE                      the window's close box;
//   STATE                      prints "STATE <tab>|<shown customer>|<its picker's entries
//                              joined by ;>|<how many message boxes it has shown>".
// When the window has closed it prints "BYE" and the unexpected message boxes, and ends
// with 0 when there were none. It ends by itself after TestWait::HelperLifetime, so a
// test that dies never leaves it behind.

#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include "data/Database.h"
#include "mainwindow/frmMain.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/RecordPicker.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void type(frmMain& w, int box, const QString& text)
{
    auto* e = TestWidgets::child<QLineEdit>(&w, QStringLiteral("Text1_%1").arg(box));
    e->setFocus();
    TestWidgets::retype(e, text);
}

/// Carries out one of the person's commands; false for a command it does not know.
bool act(frmMain& w, ScriptedPrompter& prompter, const QString& line)
{
    const QString command = line.section(u' ', 0, 0);
    const QString rest = line.section(u' ', 1);
    if (command == QLatin1String("EXPECT")) {
        const QString answer = rest.section(u' ', 0, 0);
        prompter.expectMessage(answer == QLatin1String("Yes")  ? MsgResult::Yes
                               : answer == QLatin1String("No") ? MsgResult::No
                                                               : MsgResult::Ok,
                               rest.section(u' ', 1));
    } else if (command == QLatin1String("TAB")) {
        auto* tabs = TestWidgets::child<QTabBar>(&w, "TabStrip1Tabs");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(rest.toInt() - 1).center());
    } else if (command == QLatin1String("TYPE")) {
        type(w, rest.section(u' ', 0, 0).toInt(), rest.section(u' ', 1));
    } else if (command == QLatin1String("KEY")) {
        const QKeyCombination keys = QKeySequence(rest.section(u' ', 0, 0))[0];
        const QString control = rest.section(u' ', 1);
        QWidget* target = control.isEmpty() ? QApplication::focusWidget()
                                            : TestWidgets::child<QWidget>(&w, control);
        if (!control.isEmpty())
            target->setFocus();
        QTest::keyClick(target ? target : &w, keys.key(), keys.keyboardModifiers());
    } else if (command == QLatin1String("CLOSE")) {
        w.windowHandle()->close();
    } else if (command == QLatin1String("STATE")) {
        QStringList customers;
        for (int i = 0; i < w.picker(0)->count(); ++i)
            customers << w.picker(0)->itemText(i);
        say(QStringLiteral("STATE %1|%2|%3|%4")
                .arg(QString::number(w.selectedTab()), w.picker(0)->currentText(),
                     customers.join(u';'), QString::number(prompter.messages().size())));
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ::alarm(TestWait::HelperLifetime);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    ScriptedPrompter prompter;
    Prompter::install(&prompter);

    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("AlwaysCreateBackupDB"),
                         QStringLiteral("False"));
    ShowTipsAtStartup = false;
    frmMain w;
    w.Display();
    if (w.unloaded()) {
        say(QStringLiteral("FAIL start-up: ") + prompter.messages().join(QStringLiteral(" / ")));
        return 1;
    }
    // The person's keys go to this window.
    QApplication::setActiveWindow(&w);

    w.EnterAddNewMode();
    type(w, 0, QStringLiteral("Kovač"));
    type(w, 1, QStringLiteral("Ilija"));
    type(w, 7, QStringLiteral("Njegoševa 3"));
    type(w, 8, QStringLiteral("Kragujevac"));
    type(w, 10, QStringLiteral("34000"));
    type(w, 11, QStringLiteral("Srbija"));
    if (w.SaveRecord(1) != 1) {
        say(QStringLiteral("FAIL customer not saved: ") + prompter.messages().join(u'/'));
        return 1;
    }
    const qint64 custId = w.selectedKey(0);
    w.selectTab(2);
    w.EnterAddNewMode();
    type(w, 19, QStringLiteral("Ilijin laptop"));
    if (w.SaveRecord(2) != 1) {
        say(QStringLiteral("FAIL computer not saved: ") + prompter.messages().join(u'/'));
        return 1;
    }

    ::Database& db = w.data(0)->Database();
    const QString n = QString::number(w.queryDefIndex());
    db.setQueryDefSql(QStringLiteral("QDCustomers") + n,
                      QStringLiteral("SELECT * FROM Customers WHERE CustID=%1").arg(custId));
    say(QStringLiteral("READY %1 %2 %3").arg(n).arg(custId).arg(db.othersConnected() ? 1 : 0));

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "REFRESH") {
            QStringList queries;
            for (const QString& name : w.data(0)->Database().queryDefNames())
                if (name.startsWith(QLatin1String("QD")))
                    queries << name + QLatin1Char('=') + w.data(0)->Database().queryDefSql(name);
            say(QStringLiteral("QUERIES ") + queries.join(u'|'));
            QString err;
            if (!w.ReopenDatabase(err)) {
                say(QStringLiteral("FAIL reopen: ") + err);
                continue;
            }
            QStringList customers;
            for (int i = 0; i < w.picker(0)->count(); ++i)
                customers << w.picker(0)->itemText(i);
            say(QStringLiteral("CUSTOMERS ") + customers.join(u'|'));
        } else if (line == "QUIT") {
            w.close();
            say(QStringLiteral("BYE ") + prompter.failures().join(QStringLiteral(" / ")));
            return prompter.failures().isEmpty() ? 0 : 1;
        } else if (!act(w, prompter, QString::fromStdString(line))) {
            say(QStringLiteral("FAIL unknown command: ") + QString::fromStdString(line));
        }
        if (w.unloaded()) {
            say(QStringLiteral("BYE ") + prompter.failures().join(QStringLiteral(" / ")));
            return prompter.failures().isEmpty() ? 0 : 1;
        }
    }
    return 1;
}
