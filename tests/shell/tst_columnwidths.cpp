// Stored column widths: a width the person did not change goes back exactly as it was
// read, a changed one as the twips of its pixels.

#include "tests/support/TestMain.h"

#include "shell/core/ColumnWidths.h"
#include "shell/core/Twips.h"

#include <QtTest>

#include <cmath>

class TestColumnWidths : public QObject
{
    Q_OBJECT

private slots:
    void writtenBackAsRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("column"); // resized by the person, -1: none
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("written");
        QTest::newRow("untouched widths that are no whole pixels")
            << QStringLiteral("1000;1440;2000;1234.5") << -1 << 0
            << QStringLiteral("1000;1440;2000;1234.5");
        QTest::newRow("the user's decimal separator")
            << QStringLiteral("1234,5;1440") << -1 << 0 << QStringLiteral("1234,5;1440");
        QTest::newRow("one column resized")
            << QStringLiteral("1000;1440;2000") << 2 << 100 << QStringLiteral("1000;1440;1500");
        QTest::newRow("resized to the pixels it had")
            << QStringLiteral("1000;1440") << 0 << 67 << QStringLiteral("1000;1440");
        QTest::newRow("no number")
            << QStringLiteral("abc;1440") << -1 << 0 << QStringLiteral("0;1440");
        QTest::newRow("empty entry")
            << QStringLiteral(";1440") << -1 << 0 << QStringLiteral("0;1440");
    }
    void writtenBackAsRead()
    {
        QFETCH(QString, stored);
        QFETCH(int, column);
        QFETCH(int, pixels);
        QFETCH(QString, written);
        ColumnWidths widths;
        QList<int> shown;
        const QStringList entries = stored.split(u';');
        for (int c = 0; c < entries.size(); ++c) {
            const double twips = Twips::numbers(entries.at(c), {0}).value(0);
            shown << widths.read(c, entries.at(c), std::nearbyint(twips));
        }
        if (column >= 0)
            shown[column] = pixels;
        QCOMPARE(widths.text(shown), written);
    }

    void columnsNeverReadAreWrittenFromTheirPixels()
    {
        ColumnWidths widths;
        widths.read(0, QStringLiteral("1234.5"), 1234);
        QCOMPARE(widths.text({82, 96, 133}), QStringLiteral("1234.5;1440;1995"));
    }
};

DORVANEL_TEST_MAIN(TestColumnWidths)
#include "tst_columnwidths.moc"
