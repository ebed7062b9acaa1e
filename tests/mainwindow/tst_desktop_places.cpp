// Window places on a real display under a window manager: a window opened and closed
// without being moved stores the place it was given, start after start, and a place
// whose title bar would be off the screen is brought back. The services list's column
// widths ride along.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include "data/Database.h"
#include "mainwindow/frmMain.h"
#include "requisition/frmInputBox.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "shell/frmOptions.h"
#include "widgets/WindowPlace.h"

#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

const QString S = QStringLiteral("Settings");

/// True once the window manager has framed the window: from then on the frame and the
/// client area differ, and a place restored as one and saved as the other drifts.
bool framed(const QWidget* w)
{
    return w->isVisible() && w->frameGeometry() != w->geometry();
}

/// Waits until the window manager has framed the window and placed its client area at
/// expected.
void waitFramedAt(const QWidget* w, QPoint expected)
{
    if (!QTest::qWaitFor([w] { return framed(w); }, TestWait::Deadline))
        qWarning("window not framed");
    // No verdict here: the caller compares where the window ended up.
    (void)QTest::qWaitFor([w, expected] { return w->geometry().topLeft() == expected; },
                          TestWait::Deadline);
}

/// Starts the main window, waits until the window manager has placed it (at expected)
/// and closes it again; moveTo, when set, is where the person drags it first. Returns
/// where its client area was.
QPoint startAndClose(QPoint expected, std::optional<QPoint> moveTo = std::nullopt)
{
    ShowTipsAtStartup = false;
    auto w = std::make_unique<frmMain>();
    w->Display();
    waitFramedAt(w.get(), expected);
    if (moveTo) {
        w->move(*moveTo - (w->geometry().topLeft() - w->pos()));
        if (!QTest::qWaitFor([&] { return w->geometry().topLeft() == *moveTo; },
                             TestWait::Deadline))
            qWarning("main window not moved");
    }
    const QPoint at = w->geometry().topLeft();
    w->close();
    return at;
}

/// Shows a dialog through the prompter, waits until it is framed, then lets driver
/// close it.
void showFramed(QPoint expected, const std::function<void(QDialog*)>& close)
{
    ScriptedPrompter::current().expectDialog([expected, close](QDialog* d) {
        waitFramedAt(d, expected);
        close(d);
        return d->result();
    });
}

} // namespace

class TestDesktopPlaces : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        TestDatabase::prepareMainWindowStart();
    }
    void cleanup()
    {
        QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
                 qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
    }

    // Three starts on one database, nobody moving the window.
    void mainWindowKeepsItsPlace_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QPoint>("frame");
        QTest::newRow("default") << QString() << QPoint(33, 33);
        QTest::newRow("stored") << QStringLiteral("3000;1500") << QPoint(200, 100);
        QTest::newRow("not whole pixels") << QStringLiteral("1234,5;777") << QPoint(82, 52);
    }
    void mainWindowKeepsItsPlace()
    {
        QFETCH(QString, stored);
        QFETCH(QPoint, frame);
        if (!stored.isEmpty())
            SettingsStore::write(S, QStringLiteral("MainPosition"), stored);
        // Column widths the person never touches come back as they were, too.
        const QString widths = QStringLiteral("1000;1440;2000;1440;1440;1440;1234.5");
        SettingsStore::write(S, QStringLiteral("LVWColumnWidths"), widths);
        const QString expected = stored.isEmpty() ? QStringLiteral("500;500") : stored;
        for (int start = 1; start <= 3; ++start) {
            QCOMPARE(startAndClose(frame), frame);
            QCOMPARE(SettingsStore::read(S, QStringLiteral("MainPosition")), expected);
            QCOMPARE(SettingsStore::read(S, QStringLiteral("LVWColumnWidths")), widths);
        }
    }

    void movedMainWindowStoresItsNewPlace()
    {
        QCOMPARE(startAndClose(QPoint(33, 33), QPoint(200, 100)), QPoint(200, 100));
        QCOMPARE(SettingsStore::read(S, QStringLiteral("MainPosition")),
                 QStringLiteral("3000;1500"));
        QCOMPARE(startAndClose(QPoint(200, 100)), QPoint(200, 100));
        QCOMPARE(SettingsStore::read(S, QStringLiteral("MainPosition")),
                 QStringLiteral("3000;1500"));
    }

    // A place left by the drifting of earlier versions: the title bar comes back onto the
    // screen and stays there.
    void mainWindowTitleBarComesBackOnScreen()
    {
        SettingsStore::write(S, QStringLiteral("MainPosition"), QStringLiteral("450;-405"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Its title bar above the client area must fit below the screen's top.
        const QPoint onScreen(30, screen.top() + WindowPlace::TitleHeight);
        QCOMPARE(startAndClose(onScreen), onScreen);
        const QString stored = SettingsStore::read(S, QStringLiteral("MainPosition"));
        QCOMPARE(startAndClose(onScreen), onScreen);
        QCOMPARE(SettingsStore::read(S, QStringLiteral("MainPosition")), stored);
    }

    void optionsDialogKeepsItsPlace()
    {
        SettingsStore::write(S, QStringLiteral("OptionsPosition"), QStringLiteral("500;500"));
        for (int open = 1; open <= 3; ++open) {
            {
                frmOptions dialog;
                showFramed(QPoint(33, 33), [](QDialog* d) {
                    QCOMPARE(d->geometry().topLeft(), QPoint(33, 33));
                    d->findChild<QPushButton*>(QStringLiteral("Command1_1"))->click();
                });
                dialog.Display();
            }
            QCOMPARE(SettingsStore::read(S, QStringLiteral("OptionsPosition")),
                     QStringLiteral("500;500"));
        }
    }

    // The quantity dialog reads its place while it is being shown.
    void quantityDialogKeepsItsPlace()
    {
        const QString section = QStringLiteral("frmInputBox");
        SettingsStore::write(section, QStringLiteral("WindowData"), QStringLiteral("1500;1200"));
        for (int open = 1; open <= 3; ++open) {
            {
                frmInputBox dialog;
                showFramed(QPoint(100, 80), [](QDialog* d) {
                    QCOMPARE(d->geometry().topLeft(), QPoint(100, 80));
                    d->reject();
                });
                Prompter::instance().execDialog(&dialog);
            }
            QCOMPARE(SettingsStore::read(section, QStringLiteral("WindowData")),
                     QStringLiteral("1500;1200"));
        }
    }
};

DORVANEL_DESKTOP_TEST_MAIN(TestDesktopPlaces)
#include "tst_desktop_places.moc"
