// The program's own message boxes on a real X server with a window manager: they open
// centred over the main window, whatever came just before them.

#include "tests/support/MainWindowTest.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include "shell/QtPrompter.h"
#include "shell/core/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

/// Runs show (which shows one message box through the program's prompter) and gives
/// where the box stood once the window manager had placed it; it is then answered.
QRect placeOfBox(const std::function<void()>& show)
{
    QtPrompter qt;
    Prompter* before = Prompter::install(&qt);
    QRect place;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The window manager places the frame after the box is shown.
        if (place != box->frameGeometry()) {
            place = box->frameGeometry();
            return;
        }
        answer.stop();
        QTest::keyClick(box, Qt::Key_Return);
    });
    answer.start();
    show();
    Prompter::install(before);
    return place;
}

/// Whether box stands centred over window, within what the frames may add.
bool centredOver(const QRect& box, const QRect& window)
{
    const QPoint off = box.center() - window.center();
    return box.isValid() && qAbs(off.x()) <= 20 && qAbs(off.y()) <= 30;
}

} // namespace

class TestDesktopPrompter : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        TestDatabase::createFixtureInProgramFolder();
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                             programFile(QStringLiteral("Vamoris.mdb")));
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("AlwaysCreateBackupDB"),
                             QStringLiteral("False"));
    }

    // The main window stands away from the middle of the screen, so that a box that
    // has no owner (placed in the middle of the screen) shows.
    void aMessageOpensOverTheMainWindow_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("the main window active") << QStringLiteral("nothing");
        QTest::newRow("just after a dialog closed") << QStringLiteral("dialog");
        QTest::newRow("the filter statistics") << QStringLiteral("filter");
        QTest::newRow("the filter statistics just after a dialog closed")
            << QStringLiteral("dialog filter");
    }
    void aMessageOpensOverTheMainWindow()
    {
        QFETCH(QString, before);
        auto w = MainWindowTest::open();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), TestWait::Deadline));
        w->move(20, 20);
        QTRY_COMPARE_WITH_TIMEOUT(w->frameGeometry().topLeft(), QPoint(20, 20), TestWait::Deadline);
        const QRect box = placeOfBox([&] {
            if (before.contains(QStringLiteral("dialog"))) {
                // Open for a moment, as a person's dialog is: the window manager has
                // made it the active window by the time it closes.
                QDialog dialog(w.get());
                QTimer::singleShot(500, &dialog, &QDialog::accept);
                QVERIFY(dialog.exec() == QDialog::Accepted);
            }
            if (before.contains(QStringLiteral("filter")))
                w->findChild<QAction*>(QStringLiteral("NFNPDD"))->trigger();
            else
                msgBox(QStringLiteral("Poruka"), MsgIcon::Information);
        });
        QVERIFY2(
            centredOver(box, w->frameGeometry()),
            qPrintable(rectText(box) + QStringLiteral(" over ") + rectText(w->frameGeometry())));
        w->close();
    }
};

DORVANEL_DESKTOP_TEST_MAIN(TestDesktopPrompter)
#include "tst_desktop_prompter.moc"
