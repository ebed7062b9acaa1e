#include "shell/frmSplash.h"
#include "shell/modMain_ui.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include <QLabel>
#include <QPointer>
#include <QSvgRenderer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QLabel* control(QWidget* w, const QString& name)
{
    return TestWidgets::child<QLabel>(w, name);
}

} // namespace

class TestSplash : public QObject
{
    Q_OBJECT

private slots:
    void init() { ScriptedPrompter::current().reset(); }
    void cleanup()
    {
        frmSplash::DistroySplashForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The version text comes from the project's version, over the picture.
    void pictureAndVersion()
    {
        QCOMPARE(frmSplash::versionText(), QStringLiteral(DORVANEL_VERSION));
        frmSplash* splash = frmSplash::ShowSplash();
        QVERIFY(splash->isVisible());
        QCOMPARE(control(splash, u"Label1"_s)->text(), QStringLiteral(DORVANEL_VERSION));
        QLabel* picture = control(splash, u"Image1_0"_s);
        QVERIFY(!picture->pixmap().isNull());
        QVERIFY(QSvgRenderer(u":/pictures/splash301.svg"_s).isValid());
        QCOMPARE(picture->pixmap().size(), QSize(300, 412));
        // The window is exactly as large as the picture.
        QCOMPARE(splash->size(), QSize(300, 412));
        QVERIFY(splash->windowTitle().isEmpty());
    }

    // During start-up a click does nothing until the timer is armed; then a click on
    // any part closes the window.
    void startupClicks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("picture") << u"Image1_0"_s;
        QTest::newRow("empty image") << u"Image1_1"_s;
        QTest::newRow("version") << u"Label1"_s;
        QTest::newRow("window") << QString();
    }
    void startupClicks()
    {
        QFETCH(QString, target);
        frmSplash* splash = frmSplash::ShowSplash();
        QWidget* w = target.isEmpty() ? static_cast<QWidget*>(splash) : control(splash, target);
        const QPoint inside = target == u"Image1_1" ? QPoint(0, 0) : QPoint(20, 20);
        if (target == u"Image1_1")
            w->setGeometry(0, 0, 10, 10);

        QTest::mouseClick(w, Qt::LeftButton, {}, inside);
        QCOMPARE(frmSplash::instance(), splash);
        QVERIFY(splash->isVisible());

        splash->armTimer(60000);
        QTest::mouseClick(w, Qt::LeftButton, {}, inside);
        QVERIFY(frmSplash::instance() == nullptr);
        QVERIFY(!splash->isVisible());
    }

    // The armed timer closes the window once.
    void timerCloses()
    {
        QPointer<frmSplash> splash = frmSplash::ShowSplash();
        SetTopMost(splash, true);
        QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(splash->isVisible());
        splash->armTimer(1);
        QTRY_VERIFY_WITH_TIMEOUT(frmSplash::instance() == nullptr, TestWait::Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), TestWait::Deadline);
    }

    // The About box: modal, any click closes it, never by itself; each time a fresh
    // window with OpenedAsAbout set.
    void aboutBox()
    {
        auto& p = ScriptedPrompter::current();
        QList<frmSplash*> seen;
        QList<int> outcome; // 0: closed by the click
        for (int round = 0; round < 2; ++round) {
            p.expectDialog([&seen, &outcome](QDialog* d) {
                auto* about = qobject_cast<frmSplash*>(d);
                if (!about || !about->OpenedAsAbout() || about->Timer1->isActive()) {
                    outcome << 1;
                    return int(QDialog::Rejected);
                }
                seen << about;
                QTest::mouseClick(control(about, u"Label1"_s), Qt::LeftButton, {}, QPoint(2, 2));
                outcome << (about->isVisible() ? 2 : 0);
                return about->result();
            });
            // A click is what closed it; the modal call then returns.
            frmSplash::ShowAbout(nullptr);
            QCOMPARE(p.failures(), QStringList());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(frmSplash::instance() == nullptr);
        }
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(outcome, QList<int>({0, 0}));
        QCOMPARE(seen.size(), 2);
    }

    // The splash is on the screen, painted, before the start-up's database check
    // begins (which keeps the event loop away while it runs).
    void paintedBeforeShowReturns()
    {
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && qobject_cast<frmSplash*>(o))
                    ++paints;
                return false;
            }
        } counter;
        qApp->installEventFilter(&counter);
        frmSplash* splash = frmSplash::ShowSplash();
        qApp->removeEventFilter(&counter);
        QVERIFY(splash->isVisible());
        QVERIFY(counter.paints > 0);
    }

    // Closing a window that is already gone does nothing.
    void destroyTwice()
    {
        frmSplash::ShowSplash();
        frmSplash::DistroySplashForm();
        frmSplash::DistroySplashForm();
        QVERIFY(frmSplash::instance() == nullptr);
    }
};

DORVANEL_TEST_MAIN(TestSplash)
#include "tst_splash.moc"
