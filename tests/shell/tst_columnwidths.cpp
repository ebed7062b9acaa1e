// Stored column widths: how an entry reads, and that a width the person did not change
// goes back exactly as it was read, a changed one as the twips of its pixels.

#include "tests/support/TestMain.h"

#include "shell/core/ColumnWidths.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Checks ColumnWidths, which turns a stored width entry in twips into pixels and back. The rows
// fix the scale at 15 twips per pixel, so 1440 twips is 96 pixels. They also pin how an entry
// parses: blanks around it are allowed, ',' or '.' serves as the decimal separator, and halves
// round to even. An entry that is negative, not a number or over 491505 twips gives way to the
// default of 1440. A column read and left at the pixels read returns its stored text unchanged; a
// resized column, or one never read, is written as pixels times 15.
class TestColumnWidths : public QObject
{
    Q_OBJECT

private slots:
    void entryRead_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("twips"); // -1: not taken, the default width instead
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("written"); // the entry written back while unchanged
        // 2000 twips over 15 is 133.3, so 133 pixels; the pixels are unchanged, so the entry goes
        // back as read and not as 133 times 15 = 1995.
        QTest::newRow("whole") << u"2000"_s << 2000 << 133 << u"2000"_s;
        QTest::newRow("blanks around") << u" 1440 "_s << 1440 << 96 << u" 1440 "_s;
        QTest::newRow("fraction") << u"1234.6"_s << 1235 << 82 << u"1234.6"_s;
        // 1234.5 rounds to the even 1234 and 1235.5 rounds to 1236; 1234 over 15 is 82.3, so 82
        // pixels.
        QTest::newRow("half down to even") << u"1234,5"_s << 1234 << 82 << u"1234,5"_s;
        QTest::newRow("half up to even") << u"1235.5"_s << 1236 << 82 << u"1235.5"_s;
        QTest::newRow("zero") << u"0"_s << 0 << 0 << u"0"_s;
        // 491505 is 32767 times 15, the widest entry taken; one twip more falls back to the
        // default.
        QTest::newRow("widest") << u"491505"_s << 491505 << 32767 << u"491505"_s;
        // A refused entry reads as the default 96 pixels and is written back as 1440, not as the
        // text that was stored.
        QTest::newRow("too wide") << u"491506"_s << -1 << 96 << u"1440"_s;
        QTest::newRow("negative") << u"-300"_s << -1 << 96 << u"1440"_s;
        QTest::newRow("far beyond an int") << u"1.5e30"_s << -1 << 96 << u"1440"_s;
        // The first character that is no digit is the decimal separator: 1.30.
        QTest::newRow("letter as separator") << u"1e30"_s << 1 << 0 << u"1e30"_s;
        QTest::newRow("beyond a float") << u"1.0e39"_s << -1 << 96 << u"1440"_s;
        QTest::newRow("nan") << u"nan"_s << -1 << 96 << u"1440"_s;
        QTest::newRow("text") << u"abc"_s << -1 << 96 << u"1440"_s;
        QTest::newRow("two separators") << u"1,440.5"_s << -1 << 96 << u"1440"_s;
        QTest::newRow("empty") << QString() << -1 << 96 << u"1440"_s;
    }
    void entryRead()
    {
        QFETCH(QString, entry);
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QFETCH(QString, written);
        // twips parses the entry on its own; value_or(-1) turns a refusal into the -1 the rows
        // use.
        QCOMPARE(ColumnWidths::twips(entry).value_or(-1), twips);
        ColumnWidths widths;
        QCOMPARE(widths.read(0, entry), pixels);
        // Column 0 was just read at these pixels, so write hands back the text kept for it.
        QCOMPARE(widths.write(0, pixels), written);
    }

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
        // Column 2 resized to 100 pixels is written as 100 times 15 = 1500; the untouched columns
        // keep their text.
        QTest::newRow("one column resized")
            << QStringLiteral("1000;1440;2000") << 2 << 100 << QStringLiteral("1000;1440;1500");
        // 1000 twips reads as 66.7, rounded to 67 pixels; setting 67 again counts as unchanged, so
        // "1000" stays rather than becoming 1005.
        QTest::newRow("resized to the pixels it had")
            << QStringLiteral("1000;1440") << 0 << 67 << QStringLiteral("1000;1440");
        QTest::newRow("no number")
            << QStringLiteral("abc;1440") << -1 << 0 << QStringLiteral("1440;1440");
        QTest::newRow("empty entry")
            << QStringLiteral(";1440") << -1 << 0 << QStringLiteral("1440;1440");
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
        for (int c = 0; c < entries.size(); ++c)
            shown << widths.read(c, entries.at(c));
        if (column >= 0)
            shown[column] = pixels;
        QCOMPARE(widths.text(shown), written);
    }

    void columnsNeverReadAreWrittenFromTheirPixels()
    {
        ColumnWidths widths;
        widths.read(0, QStringLiteral("1234.5"));
        // Only column 0 was read; columns 1 and 2 come from pixels times 15, so 96 gives 1440 and
        // 133 gives 1995.
        QCOMPARE(widths.text({82, 96, 133}), QStringLiteral("1234.5;1440;1995"));
    }
};

DORVANEL_TEST_MAIN(TestColumnWidths)
#include "tst_columnwidths.moc"
