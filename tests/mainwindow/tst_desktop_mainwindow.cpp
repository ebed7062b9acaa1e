// The main window on a real X server with a window manager: the View menu's bars,
// the menus' texts, the record tabs with long names and the labels' room, as a person
// meets them.

#include "tests/support/MainWindowTest.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include "mainwindow/frmMain.h"
#include "shell/HelpWindow.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using TestDatabase::OtherConnection;
using TestWidgets::child;

namespace {

// The settings section that every key written and read by these tests belongs to.
const QString S = QStringLiteral("Settings");

// Opens the main window and waits for it to be exposed. A timeout only warns, so the test goes on
// and fails at its first check that needs the window on screen.
std::unique_ptr<frmMain> openWindow()
{
    auto w = MainWindowTest::open();
    if (!QTest::qWaitForWindowExposed(w.get(), TestWait::Deadline))
        qWarning("the main window was not exposed");
    return w;
}

/// Chooses an entry of a menu of the menu bar with the mouse, as a person does.
void chooseFromMenuBar(frmMain& w, QMenu* menu, QAction* entry)
{
    QMenuBar* bar = w.menuBar();
    // Clicks the centre of the menu's title in the bar. Waiting for the menu to show, and later to
    // hide, keeps the next step from running while the popup is still open.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), TestWait::Deadline);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), TestWait::Deadline);
}

/// Every entry of a menu and its submenus.
QList<QAction*> entriesOf(QMenu* menu)
{
    // Walks the menu depth first: a submenu's own entry comes before the entries inside it.
    QList<QAction*> all;
    for (QAction* a : menu->actions()) {
        all << a;
        if (a->menu())
            all << entriesOf(a->menu());
    }
    return all;
}

/// The text a label shows (without its access-key marks) and the width it needs.
int neededWidth(const QLabel* l)
{
    QString text = l->text();
    // Removes each & not followed by another &. "&Name" becomes "Name", and in "&&" only the
    // second & matches, leaving one literal "&".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return l->fontMetrics().horizontalAdvance(text);
}

} // namespace

class TestDesktopMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void viewMenuHidesAndShowsTheBars_data();
    void viewMenuHidesAndShowsTheBars();
    void noMenuEntryIsABareNumber();
    void allTabsVisibleWithLongNames_data();
    void allTabsVisibleWithLongNames();
    void labelsAndHeadingsFit();
    void helpWindowOpensWholeOnTheScreen();
};

void TestDesktopMainWindow::init()
{
    // Each test starts from a fresh fixture database in the program folder. Cleared and synced
    // settings mean no key from an earlier test reaches the window.
    ScriptedPrompter::current().reset();
    TestDatabase::createFixtureInProgramFolder();
    TestWidgets::clearSettings();
    SettingsStore::sync();
    SettingsStore::write(S, QStringLiteral("DatabasePath"),
                         programFile(QStringLiteral("Vamoris.mdb")));
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("False"));
}

void TestDesktopMainWindow::cleanup()
{
    // Fails the test when the scripted prompter recorded any failures, listing them one per line.
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
}

void TestDesktopMainWindow::viewMenuHidesAndShowsTheBars_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("startsShown");
    QTest::addColumn<bool>("throughMenu"); // the real menu, else QAction::trigger
    // Entry 0 is the toolbar and entry 1 the status bar, as the key and the bar chosen below show.
    // startsShown is stored in the settings before the window opens.
    QTest::newRow("toolbar, menu") << 0 << true << true;
    QTest::newRow("toolbar, trigger") << 0 << true << false;
    QTest::newRow("toolbar saved hidden, menu") << 0 << false << true;
    QTest::newRow("statusbar, menu") << 1 << true << true;
    QTest::newRow("statusbar saved hidden, trigger") << 1 << false << false;
}

void TestDesktopMainWindow::viewMenuHidesAndShowsTheBars()
{
    QFETCH(int, entry);
    QFETCH(bool, startsShown);
    QFETCH(bool, throughMenu);
    const QString key =
        entry == 0 ? QStringLiteral("ToolbarVisible") : QStringLiteral("StatusbarVisible");
    SettingsStore::write(S, key, SettingsStore::boolText(startsShown));
    auto w = openWindow();
    QWidget* bar =
        entry == 0 ? static_cast<QWidget*>(w->toolbar()) : static_cast<QWidget*>(w->statusBar());
    auto* view = child<QMenu>(w.get(), "mnuVView");
    auto* action = child<QAction>(w.get(), QStringLiteral("mnuView_%1").arg(entry));
    QCOMPARE(bar->isVisible(), startsShown);

    bool shown = startsShown;
    // Three toggles leave the bar the opposite of how it started. Starting shown, it goes hidden,
    // shown, hidden, and the stored setting must end as hidden.
    for (int round = 0; round < 3; ++round) {
        // The height before the toggle is kept so the window's growing or shrinking can be checked
        // against it.
        const int height = w->height();
        if (throughMenu) {
            chooseFromMenuBar(*w, view, action);
        } else {
            w->mnuVView_Click(); // the menu opens before an entry is chosen
            action->trigger();
        }
        shown = !shown;
        QTRY_COMPARE_WITH_TIMEOUT(bar->isVisible(), shown, TestWait::Deadline);
        // The window follows: taller with the bar, shorter without it.
        QTRY_VERIFY_WITH_TIMEOUT(shown ? w->height() > height : w->height() < height,
                                 TestWait::Deadline);
        // The View menu's click handler runs again before the check mark is read, as when a person
        // reopens the menu. The entry's check must then match the bar.
        w->mnuVView_Click();
        QCOMPARE(action->isChecked(), shown);
    }
    w->close();
    // Closing the window must have stored the bar's last state under its key.
    QCOMPARE(SettingsStore::read(S, key), SettingsStore::boolText(shown));
}

void TestDesktopMainWindow::noMenuEntryIsABareNumber()
{
    auto w = openWindow();
    // Matches a text made only of digits and surrounding spaces, such as " 12 ", but not "File 1".
    const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*$"));
    QList<QMenu*> menus;
    for (const char* name : {"mnuDDatabase", "mnuVView", "mnuHHelp", "mnuPPopup"})
        menus << child<QMenu>(w.get(), name);
    int separators = 0;
    for (QMenu* menu : menus) {
        QVERIFY2(!number.match(menu->title()).hasMatch(), qPrintable(menu->title()));
        for (QAction* a : entriesOf(menu)) {
            QVERIFY2(!number.match(a->text()).hasMatch(),
                     qPrintable(a->objectName() + QStringLiteral(": ") + a->text()));
            if (a->isSeparator()) {
                ++separators;
                QVERIFY2(a->text().isEmpty(), qPrintable(a->objectName()));
            }
        }
    }
    // The sum, 18, counts the separators across the four menus and all their submenus.
    QCOMPARE(separators, 5 + 1 + 1 + 4 + 2 + 5);

    // The View menu as it opens: its separators are thin lines, no taller than an
    // entry's half.
    auto* view = child<QMenu>(w.get(), "mnuVView");
    QMenuBar* bar = w->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), TestWait::Deadline);
    // The first entry's height is the measure: with a 24-pixel entry, each separator may be at
    // most 12 pixels tall.
    const int entryHeight = view->actionGeometry(view->actions().at(0)).height();
    for (QAction* a : view->actions())
        if (a->isSeparator())
            QVERIFY2(view->actionGeometry(a).height() <= entryHeight / 2,
                     qPrintable(a->objectName()));
    // Escape closes the popup, so the window closes with no menu open.
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), TestWait::Deadline);
}

void TestDesktopMainWindow::allTabsVisibleWithLongNames_data()
{
    QTest::addColumn<QString>("firm");
    QTest::addColumn<QString>("computer");
    QTest::newRow("firm of the shop's size") << "Kompjuter Servis d.o.o."
                                             << "Kancelarija 1";
    QTest::newRow("long firm, long computer")
        << "Kompjuter Servis i Prodaja Racunarske Opreme i Potrosnog Materijala d.o.o. Beograd"
        << "Racunar u kancelariji direktora na drugom spratu, levo od stepenica";
    QTest::newRow("short firm, very long computer")
        << "Kompjuter Servis d.o.o."
        << "Racunar u kancelariji direktora na drugom spratu, levo od stepenica, kod prozora "
           "koji gleda na dvoriste";
}

void TestDesktopMainWindow::allTabsVisibleWithLongNames()
{
    QFETCH(QString, firm);
    QFETCH(QString, computer);
    {
        // The other connection lives only in this block and is destroyed before the window opens
        // the database.
        OtherConnection other(databasePath(), TestDatabase::password());
        QVERIFY(other.exec(QStringLiteral("UPDATE Customers SET FirmName='%1', FirmAddress=1 "
                                          "WHERE CustID=2")
                               .arg(firm)));
        QVERIFY(other.exec(QStringLiteral("UPDATE Computers SET MachineName='%1' WHERE MachineID=3")
                               .arg(computer)));
    }
    auto w = openWindow();
    auto* picker = child<QComboBox>(w.get(), "Combo1_0");
    const int i = picker->findText(firm);
    QVERIFY2(i >= 0, qPrintable(firm));
    picker->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. Emitting
    // it by hand makes the window load the chosen customer.
    emit picker->activated(i);
    w->selectTab(2);
    QCOMPARE(w->tabCaption(1), firm);
    QCOMPARE(w->tabCaption(2), computer);

    auto* tabs = child<QTabBar>(w.get(), "TabStrip1Tabs");
    auto* strip = child<QWidget>(w.get(), "TabStrip1");
    QTRY_VERIFY_WITH_TIMEOUT(tabs->isVisible(), TestWait::Deadline);
    const QRect room = strip->rect();
    for (int t = 0; t < 3; ++t) {
        // Each tab's rectangle is mapped into the strip's coordinates and must lie wholly inside
        // the strip's own rectangle.
        const QRect r(tabs->mapTo(strip, tabs->tabRect(t).topLeft()), tabs->tabRect(t).size());
        QVERIFY2(room.contains(r), qPrintable(QStringLiteral("tab %1").arg(t + 1)));
    }
    // The tab bar's scroll arrows are QToolButton children. None being visible means all three
    // tabs fit without scrolling.
    for (QToolButton* arrow : tabs->findChildren<QToolButton*>())
        QVERIFY(!arrow->isVisible());
    // The services tab keeps its whole caption; a shortened caption ends in an ellipsis
    // and its tooltip holds the full name.
    QCOMPARE(tabs->tabText(2), QStringLiteral("Usluge"));
    const QString names[2] = {firm, computer};
    for (int t = 0; t < 2; ++t) {
        QString shown = tabs->tabText(t);
        // A literal & in a caption is doubled so it does not become an access key; it is undoubled
        // before comparing with the name.
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        // U+2026 is the ellipsis that ends a shortened caption.
        QVERIFY2(shown == names[t] || shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QCOMPARE(tabs->tabToolTip(t), names[t]);
    }
    // The services tab answers a click on it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    // currentTab counts from 1, so a click on bar index 2 must give 3.
    QTRY_COMPARE_WITH_TIMEOUT(w->currentTab(), 3, TestWait::Deadline);
    w->close();
}

void TestDesktopMainWindow::labelsAndHeadingsFit()
{
    auto w = openWindow();
    for (int panel = 0; panel < 2; ++panel) {
        // Both panels, Picture1_0 and Picture1_1, are checked. Every label's text, without
        // access-key marks, must fit within the label's width.
        auto* p = child<QWidget>(w.get(), QStringLiteral("Picture1_%1").arg(panel));
        for (QLabel* l : p->findChildren<QLabel*>())
            QVERIFY2(neededWidth(l) <= l->width(), qPrintable(QStringLiteral("%1 \"%2\": %3 > %4")
                                                                  .arg(l->objectName(), l->text())
                                                                  .arg(neededWidth(l))
                                                                  .arg(l->width())));
    }
    // The services list's headings at their default widths.
    QHeaderView* header = w->listView()->header();
    QTreeWidgetItem* heading = w->listView()->headerItem();
    for (int c = 0; c < w->listView()->columnCount(); ++c) {
        // A heading needs its text's advance plus the style's header margin on each side.
        const int needed =
            header->fontMetrics().horizontalAdvance(heading->text(c)) +
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        QVERIFY2(needed <= header->sectionSize(c), qPrintable(QStringLiteral("\"%1\": %2 > %3")
                                                                  .arg(heading->text(c))
                                                                  .arg(needed)
                                                                  .arg(header->sectionSize(c))));
    }
    w->close();
}

void TestDesktopMainWindow::helpWindowOpensWholeOnTheScreen()
{
    auto w = openWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get(), TestWait::Deadline));
    // QFINDTESTDATA finds the help file relative to the test's source or build folder.
    HelpWindow* help = HelpWindow::open(QFINDTESTDATA("../../resources/folder/Vamoris.hlp"));
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help, TestWait::Deadline));
    // availableGeometry leaves out the desktop's panels. frameGeometry includes the title bar, so
    // the whole framed window must fit.
    const QRect room = help->screen()->availableGeometry();
    // The check retries until the deadline, because the window manager may still move the window
    // after it is exposed.
    QTRY_VERIFY2_WITH_TIMEOUT(room.contains(help->frameGeometry()),
                              qPrintable(QStringLiteral("%1,%2 %3x%4")
                                             .arg(help->frameGeometry().x())
                                             .arg(help->frameGeometry().y())
                                             .arg(help->frameGeometry().width())
                                             .arg(help->frameGeometry().height())),
                              TestWait::Deadline);
    // The help window is closed before the main window, so the test leaves nothing open.
    HelpWindow::closeInstance();
    w->close();
}

DORVANEL_DESKTOP_TEST_MAIN(TestDesktopMainWindow)
#include "tst_desktop_mainwindow.moc"
