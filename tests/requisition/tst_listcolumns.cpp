// The saved column widths and positions of the requisition windows' lists.

#include "tests/support/TestMain.h"

#include "requisition/ListColumns.h"
#include "resources/StringTable.h"
#include "shell/core/ColumnWidths.h"
#include "shell/core/SettingsStore.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>

namespace {
// A section of its own for each case, so that no case sees another's values.
QString section()
{
    // The key joins the test function's name and the data row's tag with no separator: the "saved"
    // row of load reads and writes the section "ListColumns loadsaved".
    return QStringLiteral("ListColumns ") + QString::fromLatin1(QTest::currentTestFunction()) +
           QString::fromLatin1(QTest::currentDataTag());
}
} // namespace

class TestListColumns : public QObject
{
    Q_OBJECT

private slots:
    // The saved strings hold one entry per column, separated by semicolons. For the three columns
    // here, the rows expect a stored width of 1500 to come back as 100. With positions "3;1;2",
    // column 0 ends at visual index 2.
    void load_data()
    {
        QTest::addColumn<QString>("widths");
        QTest::addColumn<QString>("positions");
        // When this is not 0, it is the number placed at the end of the error text. The
        // wrong-width row fails with 4 and the wrong-position rows with 5.
        QTest::addColumn<int>("failedLine"); // 0 when all fits
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<int>("visualOfFirst");

        // With nothing stored, load succeeds and leaves the list as built: a width of 96 and no
        // columns moved.
        QTest::newRow("nothing saved") << QString() << QString() << 0 << 96 << 0;
        QTest::newRow("saved") << "1500;3000;450"
                               << "3;1;2" << 0 << 100 << 2;
        // Four widths for three columns fail, yet column 0 still shows 100, so the widths before
        // the failing entry are applied. Both bad-position rows also keep width 100 and leave
        // column 0 at visual index 0.
        QTest::newRow("too many widths") << "1500;1500;1500;1500"
                                         << "1;2;3" << 4 << 100 << 0;
        QTest::newRow("position out of range") << "1500;1500;1500"
                                               << "1;2;4" << 5 << 100 << 0;
        QTest::newRow("position not a number") << "1500;1500;1500"
                                               << "x;2;3" << 5 << 100 << 0;
    }
    void load()
    {
        QFETCH(QString, widths);
        QFETCH(QString, positions);
        QFETCH(int, failedLine);
        QFETCH(int, firstWidth);
        QFETCH(int, visualOfFirst);
        // An empty string writes nothing, so the key is missing rather than stored empty.
        if (!widths.isEmpty())
            SettingsStore::write(section(), QStringLiteral("LVWColumnWidths"), widths);
        if (!positions.isEmpty())
            SettingsStore::write(section(), QStringLiteral("LVWColumnPositions"), positions);

        QTreeWidget list;
        list.setHeaderLabels({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QString err;
        ColumnWidths texts;
        // Load returns true only for the rows whose failedLine is 0; err must then stay empty.
        QCOMPARE(ListColumns::load(&list, section(), err, texts), failedLine == 0);
        if (failedLine == 0)
            QVERIFY(err.isEmpty());
        else
            QCOMPARE(err, StringTable::text(53029) +
                              QStringLiteral("\r\n\r\n[9] Subscript out of range\r\n") +
                              StringTable::text(53030) + QString::number(failedLine));
        QCOMPARE(list.columnWidth(0), firstWidth);
        QCOMPARE(list.header()->visualIndex(0), visualOfFirst);
    }

    // A width on column 1 and a moved section are saved from one list. A second list with the same
    // headers must then load to the same widths and visual order for every column.
    void saveThenLoadGivesTheSameLayout()
    {
        QTreeWidget first;
        first.setHeaderLabels({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        first.setColumnWidth(1, 150);
        first.header()->moveSection(2, 0);
        // An empty ColumnWidths is passed, so only the list's own layout is written.
        ListColumns::save(&first, section(), ColumnWidths());

        QTreeWidget second;
        second.setHeaderLabels({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QString err;
        ColumnWidths texts;
        QVERIFY(ListColumns::load(&second, section(), err, texts));
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(second.columnWidth(c), first.columnWidth(c));
            QCOMPARE(second.header()->visualIndex(c), first.header()->visualIndex(c));
        }
    }
};

DORVANEL_TEST_MAIN(TestListColumns)
#include "tst_listcolumns.moc"
