// The help viewer on a real X server with a window manager: its window gone from the
// screen without a close (destroyed by another program) does not keep F1 and the Help
// button of the service dialog from showing the help.

#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include "services/frmDetails.h"
#include "shell/HelpWindow.h"
#include "shell/QtPrompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/HelpKey.h"

#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

/// Destroys the X window id as another program on the display does, through a
/// connection of its own; false when the X library cannot be had.
bool destroyElsewhere(WId id)
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11)
        return false;
    using Open = void* (*)(const char*);
    using Destroy = int (*)(void*, unsigned long);
    using Sync = int (*)(void*, int);
    using Close = int (*)(void*);
    const auto open = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"));
    const auto destroy = reinterpret_cast<Destroy>(::dlsym(x11, "XDestroyWindow"));
    const auto sync = reinterpret_cast<Sync>(::dlsym(x11, "XSync"));
    const auto close = reinterpret_cast<Close>(::dlsym(x11, "XCloseDisplay"));
    void* display = open && destroy && sync && close ? open(nullptr) : nullptr;
    if (display) {
        destroy(display, (unsigned long)id);
        sync(display, 0);
        close(display);
    }
    ::dlclose(x11);
    return display != nullptr;
}

} // namespace

class TestDesktopHelp : public QObject
{
    Q_OBJECT

private slots:
    void init() { ScriptedPrompter::current().reset(); }

    // F1 on the main window opens the viewer; another program destroys its window (the
    // program hears of no close); F1 or the Help button in the service dialog then
    // shows the help on the screen.
    void helpShowsAfterItsWindowWasDestroyedElsewhere_data()
    {
        QTest::addColumn<bool>("button"); // the Help button, else F1
        QTest::newRow("F1") << false;
        QTest::newRow("Help button") << true;
    }
    void helpShowsAfterItsWindowWasDestroyedElsewhere()
    {
        QFETCH(bool, button);
        SettingsStore::write(u"Settings"_s, u"HelpFilePath"_s,
                             QFINDTESTDATA("../../resources/folder/Vamoris.hlp"));
        QtPrompter qt;
        Prompter* before = Prompter::install(&qt);
        QWidget owner;
        HelpKey::install(&owner, HelpKey::Contents);
        owner.resize(400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowActive(&owner, TestWait::Deadline));
        frmDetails details(&owner);

        QTest::keyClick(&owner, Qt::Key_F1);
        HelpWindow* gone = HelpWindow::instance();
        QVERIFY(gone);
        QVERIFY(QTest::qWaitForWindowExposed(gone, TestWait::Deadline));
        QVERIFY(destroyElsewhere(gone->winId()));
        QTRY_VERIFY_WITH_TIMEOUT(!gone->windowHandle()->isExposed(), TestWait::Deadline);
        // The window manager gives the focus back to the owner.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &owner, TestWait::Deadline);

        bool focused = false;
        bool shown = false;
        QTimer::singleShot(0, &details, [&] {
            // The window manager gives the dialog the focus in a moment.
            focused = QTest::qWaitFor([&] { return QApplication::activeWindow() == &details; },
                                      TestWait::Deadline);
            if (button)
                QTest::mouseClick(TestWidgets::child<QPushButton>(&details, "Command1_2"),
                                  Qt::LeftButton);
            else
                TestWidgets::pressIn(&details, u"Text1_5"_s, Qt::Key_F1);
            HelpWindow* help = HelpWindow::instance();
            shown = help && QTest::qWaitForWindowExposed(help, TestWait::Deadline);
            details.reject();
        });
        details.Display(false);
        Prompter::install(before);
        QVERIFY(focused);
        QVERIFY(shown);
    }
};

DORVANEL_DESKTOP_TEST_MAIN(TestDesktopHelp)
#include "tst_desktop_help.moc"
