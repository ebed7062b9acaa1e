// A window's stored place: kept on a screen, and written back as read while the window
// was not moved. The window manager's part is checked on a real display in
// tests/mainwindow/tst_desktop_places.cpp.

#include "tests/support/TestMain.h"

#include "widgets/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

class TestWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    // For the 400x300 frame on a 1280x1024 screen, the rows expect 100 pixels of width kept on the
    // screen at either side, 30 of height at the bottom, and the top held at 0.
    void onScreen_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QPoint>("placed");
        const QList<QRect> one{QRect(0, 0, 1280, 1024)};
        const QList<QRect> two{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
        const QSize frame(400, 300);
        QTest::newRow("on the screen") << one << frame << QPoint(33, 33) << QPoint(33, 33);
        QTest::newRow("title bar above the top")
            << one << frame << QPoint(30, -27) << QPoint(30, 0);
        QTest::newRow("partly off the left")
            << one << frame << QPoint(-250, 10) << QPoint(-250, 10);
        QTest::newRow("off the left") << one << frame << QPoint(-1000, 10) << QPoint(-300, 10);
        QTest::newRow("off the right") << one << frame << QPoint(1250, 10) << QPoint(1180, 10);
        QTest::newRow("below the bottom") << one << frame << QPoint(10, 1020) << QPoint(10, 994);
        // A window narrower than 100 pixels comes fully onto the screen.
        QTest::newRow("narrow window off the left")
            << one << QSize(50, 40) << QPoint(-60, 10) << QPoint(0, 10);
        QTest::newRow("second screen") << two << frame << QPoint(1500, 1050) << QPoint(1500, 1050);
        // On the second screen, 1080 high, the same 30 pixels are kept: 1070 becomes 1050.
        QTest::newRow("below the second screen")
            << two << frame << QPoint(1500, 1070) << QPoint(1500, 1050);
        // With no screens known the place is kept as asked.
        QTest::newRow("no screen known")
            << QList<QRect>() << frame << QPoint(-5000, -5000) << QPoint(-5000, -5000);
    }
    void onScreen()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QSize, frame);
        QFETCH(QPoint, wanted);
        QFETCH(QPoint, placed);
        QCOMPARE(WindowPlace::onScreen(wanted, frame, screens), placed);
    }

    void unmovedWindowWritesBackWhatItRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QPoint>("moveBy");
        QTest::addColumn<QString>("written");
        QTest::newRow("place and size") << QStringLiteral("1234.5;777;6000;4500") << QPoint()
                                        << QStringLiteral("1234.5;777;6000;4500");
        QTest::newRow("moved") << QStringLiteral("1234.5;777;6000;4500") << QPoint(1, 0)
                               << QStringLiteral("1245;777;6000;4500");
    }
    void unmovedWindowWritesBackWhatItRead()
    {
        QFETCH(QString, stored);
        QFETCH(QPoint, moveBy);
        QFETCH(QString, written);
        QWidget window;
        WindowPlace place;
        // Stored numbers are 15 per pixel: 1234.5/15 and 777/15 round to 82 and 52, and 6000 and
        // 4500 give 400x300.
        place.restoreText(&window, stored, {0, 0, 0, 0});
        QCOMPARE(window.pos(), QPoint(82, 52));
        QCOMPARE(window.size(), QSize(400, 300));
        window.move(window.pos() + moveBy);
        // Unmoved, the text read is written back as it was, fraction kept; moved one pixel, the
        // place is written from the window, 83*15 = 1245.
        QCOMPARE(place.saveText(&window), written);
    }

    // A place left by the drifting of earlier versions: the title bar above the client
    // area comes back onto the screen, and that place is what is stored.
    void titleBarBroughtBackOnScreen()
    {
        QWidget window;
        window.resize(400, 300);
        WindowPlace place;
        // 450;-405 is 30 and -27 pixels; the client area moves down so that its title bar,
        // TitleHeight above it, starts at the available top.
        place.restoreText(&window, QStringLiteral("450;-405"), {0, 0});
        const int top = QGuiApplication::primaryScreen()->availableGeometry().top();
        QCOMPARE(window.geometry().topLeft(), QPoint(30, top + WindowPlace::TitleHeight));
        // Having moved, the window writes its new place, times 15.
        QCOMPARE(place.saveText(&window),
                 QStringLiteral("450;") + QString::number((top + WindowPlace::TitleHeight) * 15));
    }

    void singles_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("written");
        // The comma decimal is accepted and written back unchanged.
        QTest::newRow("user's form")
            << QStringLiteral("1500,5;750") << true << QStringLiteral("1500,5;750");
        // A failed read leaves the window at (20, 10), written as 300;150.
        QTest::newRow("no separator")
            << QStringLiteral("1500") << false << QStringLiteral("300;150");
        QTest::newRow("no number") << QStringLiteral("a;750") << false << QStringLiteral("300;150");
    }
    void singles()
    {
        QFETCH(QString, stored);
        QFETCH(bool, read);
        QFETCH(QString, written);
        QWidget window;
        window.move(20, 10);
        WindowPlace place;
        QCOMPARE(place.restoreSingles(&window, stored), read);
        QCOMPARE(place.saveSingles(&window), written);
    }
};

DORVANEL_TEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
