/*
 * Tests RecordPicker, a combo box whose entries are records shown by text and identified by an
 * integer key, kept in the order of comparePickerTexts with ties broken by key. The sorted helper
 * builds PickerEntries in that order, customers supplies ten rows with duplicate and accented
 * texts, and the tests check how selection, the shown key, prefix search and the key-to-row index
 * react to fills, additions, renames and removals. showKey, selectKey, addEntry and removeKey are
 * expected not to raise activated, while selectPrefix and a key press do. One test fills from the
 * fixture database through loadPickerEntries.
 */
#include "records/core/RecordSources.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "widgets/RecordPicker.h"

#include "data/Database.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <algorithm>

using namespace Records;
using namespace Qt::StringLiterals;

namespace {

// Entries in the picker's order, as the fill reads them; equal texts by key.
PickerEntries sorted(QList<std::pair<int, QString>> rows)
{
    // Ties under comparePickerTexts fall back to the key, so equal texts stay in key order; in
    // customers keys 1, 6 and 9 end up as rows 4, 5 and 6.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        const int c = comparePickerTexts(a.second, b.second);
        return c != 0 ? c < 0 : a.first < b.first;
    });
    PickerEntries e;
    for (const auto& [key, text] : rows)
        e.append(key, text);
    return e;
}

PickerEntries customers()
{
    // Sorted rows 0 to 9 hold keys 8, 7, 10, 3, 1, 6, 9, 2, 5, 4: letter case is ignored, while C,
    // Č, Ć and S, Š sort as distinct letters in that order.
    return sorted({
        {1, u"Petrović, Marko"_s},
        {2, u"Računari Đorđević d.o.o."_s},
        {3, u"D'Ambrosio, Žaklina"_s},
        {4, u"Šarić, Ana"_s},
        {5, u"Sava, Ivan"_s},
        {6, u"petrović, marko"_s},
        {7, u"Čolić, Zoran"_s},
        {8, u"Cvetković, Ema"_s},
        {9, u"Petrović, Marko"_s},
        {10, u"Ćirić, Lela"_s},
    });
}

// Display texts in row order, so a whole list can be compared at once.
QStringList texts(const QComboBox& c)
{
    QStringList out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemText(i);
    return out;
}

} // namespace

class tst_RecordPicker : public QObject
{
    Q_OBJECT

private slots:
    void fillSelectsNothingAndCarriesKeys()
    {
        RecordPicker p;
        p.setEntries(customers());
        QCOMPARE(p.count(), 10);
        // Filling leaves no current row even though the combo box has items.
        QCOMPARE(p.currentIndex(), -1);
        QCOMPARE(p.currentKey(), NoKey);
        QCOMPARE(p.shownKey(), NoKey);
        QCOMPARE(texts(p),
                 (QStringList{u"Cvetković, Ema"_s, u"Čolić, Zoran"_s, u"Ćirić, Lela"_s,
                              u"D'Ambrosio, Žaklina"_s, u"Petrović, Marko"_s, u"petrović, marko"_s,
                              u"Petrović, Marko"_s, u"Računari Đorđević d.o.o."_s, u"Sava, Ivan"_s,
                              u"Šarić, Ana"_s}));
        // Item data matches keyAt for every row, so code reading itemData gets the key.
        for (int i = 0; i < p.count(); ++i)
            QCOMPARE(p.itemData(i).toInt(), p.keyAt(i));
        QCOMPARE(p.keyAt(4), 1);
        QCOMPARE(p.keyAt(6), 9);
    }

    // Duplicate display texts: each entry is found and shown by its own key.
    void duplicatesByKey()
    {
        RecordPicker p;
        p.setEntries(customers());
        QSignalSpy activated(&p, &QComboBox::activated);
        // Key 9 is the third of the equal Petrović texts, row 6; showKey both selects it and marks
        // it shown.
        QVERIFY(p.showKey(9));
        QCOMPARE(p.currentIndex(), 6);
        QCOMPARE(p.currentKey(), 9);
        QCOMPARE(p.shownKey(), 9);
        // selectKey moves only the selection; the shown key stays 9, and restoreShown returns to
        // it.
        QVERIFY(p.selectKey(6));
        QCOMPARE(p.currentIndex(), 5);
        p.restoreShown();
        QCOMPARE(p.currentKey(), 9);
        // An unknown key returns false and keeps the selection.
        QVERIFY(!p.selectKey(42));
        QCOMPARE(p.currentKey(), 9);
        QCOMPARE(activated.count(), 0);
    }

    void prefixSearch_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("key"); // NoKey: nothing found, nothing changes
        // Each row starts from key 2 shown; the expected key is the first match in list order, so
        // PET finds key 1 at row 4 ahead of keys 6 and 9.
        QTest::newRow("any letter case, first in list order") << u"PET"_s << 1;
        QTest::newRow("whole text") << u"petrović, marko"_s << 1;
        // c stops before the Č entries, since they sort as another letter.
        QTest::newRow("c is not č") << u"c"_s << 8;
        QTest::newRow("č any case") << u"čo"_s << 7;
        QTest::newRow("Ć") << u"Ć"_s << 10;
        QTest::newRow("s before š") << u"s"_s << 5;
        QTest::newRow("š") << u"Š"_s << 4;
        QTest::newRow("đ inside") << u"Računari Đ"_s << 2;
        QTest::newRow("apostrophe") << u"d'a"_s << 3;
        QTest::newRow("nothing begins so") << u"Pex"_s << NoKey;
        // ž sorts after every entry, so the search runs off the end.
        QTest::newRow("past the end") << u"ž"_s << NoKey;
        QTest::newRow("empty text finds nothing") << QString() << NoKey;
    }
    void prefixSearch()
    {
        QFETCH(QString, prefix);
        QFETCH(int, key);
        RecordPicker p;
        p.setEntries(customers());
        // Key 2 is row 7, the selection a miss must leave alone.
        p.showKey(2);
        QSignalSpy activated(&p, &QComboBox::activated);
        const int row = p.selectPrefix(prefix);
        if (key == NoKey) {
            QCOMPARE(row, -1);
            QCOMPARE(p.currentKey(), 2);
            QCOMPARE(activated.count(), 0);
            return;
        }
        QCOMPARE(p.keyAt(row), key);
        QCOMPARE(p.currentKey(), key);
        QCOMPARE(activated.count(), 1);
        // activated carries the new row, as a user's pick would.
        QCOMPARE(activated.at(0).at(0).toInt(), row);
        // The record shown changes only when the window moves to it.
        QCOMPARE(p.shownKey(), 2);
    }

    // Binary search over the sorted list finds what a scan from the top finds.
    void prefixSearchMatchesScan()
    {
        // Mixed case, the distinct accented letters, space and dash, so ties and neighbouring
        // letters of each kind occur.
        const QString letters = u"aAbcCčČćĆdDđĐsSšŠzZžŽ -"_s;
        QList<std::pair<int, QString>> rows;
        // The global generator is seeded by the system, so each run tries different texts.
        auto* rng = QRandomGenerator::global();
        for (int k = 1; k <= 3000; ++k) {
            QString t;
            const int n = int(rng->bounded(1, 6));
            for (int i = 0; i < n; ++i)
                t += letters.at(rng->bounded(int(letters.size())));
            rows.append({k, t});
        }
        RecordPicker p;
        p.setEntries(sorted(rows));
        for (int probe = 0; probe < 2000; ++probe) {
            QString prefix;
            const int n = int(rng->bounded(1, 4));
            for (int i = 0; i < n; ++i)
                prefix += letters.at(rng->bounded(int(letters.size())));
            // Reference answer: the first row from the top whose text starts with the prefix in
            // any case, or -1.
            int expected = -1;
            for (int i = 0; i < p.count() && expected < 0; ++i)
                if (p.itemText(i).startsWith(prefix, Qt::CaseInsensitive))
                    expected = i;
            QCOMPARE(p.entries()->findPrefix(prefix), expected);
        }
    }

    // Every entry is found by its key after entries come, go and are renamed.
    void keysFollowTheEntries()
    {
        // A fixed seed repeats the same sequence of edits on every run.
        QRandomGenerator rng(3);
        const QString letters = u"aAčČćdđšžZ "_s;
        auto text = [&] {
            QString t;
            for (int i = 0, n = int(rng.bounded(1, 4)); i < n; ++i)
                t += letters.at(rng.bounded(int(letters.size())));
            return t;
        };
        QList<std::pair<int, QString>> rows;
        // Initial keys are even, 2 to 600; next starts at 1 and grows by 2, so added keys are odd
        // and never clash with them.
        for (int k = 1; k <= 300; ++k)
            rows.append({k * 2, text()});
        RecordPicker p;
        p.setEntries(sorted(rows));
        int next = 1;
        for (int step = 0; step < 300; ++step) {
            // Each three steps add one entry and remove one, so the count stays 300 or 301 and
            // bounded never gets 0; on add steps the picked key is unused.
            const int key = p.keyAt(int(rng.bounded(p.count())));
            switch (step % 3) {
            case 0:
                p.addEntry(next += 2, text());
                break;
            case 1:
                QVERIFY(p.removeKey(key));
                break;
            default:
                QVERIFY(p.renameEntry(key, text()));
            }
            // After every edit each row's key must map back to that same row.
            for (int row = 0; row < p.count(); ++row)
                QCOMPARE(p.rowOfKey(p.keyAt(row)), row);
        }
        QCOMPARE(p.rowOfKey(0), -1);
    }

    void addEntryKeepsOrderAndSelection()
    {
        RecordPicker p;
        QSignalSpy activated(&p, &QComboBox::activated);
        QCOMPARE(p.addEntry(20, u"Ćosić, Ana"_s), 0);
        QCOMPARE(p.currentIndex(), -1); // the first entry of an empty list is not selected
        // The refill drops key 20 again.
        p.setEntries(customers());
        p.showKey(5);
        // showKey(5) put Sava at row 8; the insert moves it down without changing the current key.
        const int row = p.addEntry(20, u"Ćosić, Ana"_s);
        QCOMPARE(row, 3); // after Ćirić, before D'Ambrosio
        QCOMPARE(p.keyAt(row), 20);
        QCOMPARE(p.currentKey(), 5);
        // Keys 1, 6 and 9 now sit at rows 5 to 7 with texts equal ignoring case; the larger key 21
        // goes after them.
        QCOMPARE(p.addEntry(21, u"petrović, Marko"_s), 8); // after the equal texts
        // Sava has moved from row 8 to 10 by the two inserts.
        QCOMPARE(p.rowOfKey(5), 10);
        QCOMPARE(p.currentKey(), 5);
        QCOMPARE(activated.count(), 0);
        // ćo matches Ćosić at row 3 but not Ćirić at row 2.
        QCOMPARE(p.selectPrefix(u"ćo"_s), 3);
    }

    void renameKeepsPlaceKeyAndSelection()
    {
        RecordPicker p;
        p.setEntries(customers());
        p.showKey(8); // Cvetković, row 0
        // The entry stays at row 0 instead of moving to its sorted place.
        QVERIFY(p.renameEntry(8, u"Zec, Ema"_s));
        QCOMPARE(p.currentIndex(), 0);
        QCOMPARE(p.currentKey(), 8);
        QCOMPARE(p.currentText(), u"Zec, Ema"_s);
        QCOMPARE(p.itemData(0).toInt(), 8);
        // Out of order now: the search still finds every entry, from the top.
        QCOMPARE(p.keyAt(p.selectPrefix(u"zec"_s)), 8);
        QCOMPARE(p.keyAt(p.selectPrefix(u"Š"_s)), 4);
        // The new entry lands at row 0 even with the list out of order.
        QCOMPARE(p.keyAt(p.addEntry(30, u"Aa"_s)), 30);
        QCOMPARE(p.rowOfKey(30), 0);
        QVERIFY(!p.renameEntry(99, u"x"_s));
    }

    void removeKey_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("selected"); // key selected afterwards
        QTest::addColumn<int>("shownAfter");
        // Key 7 is row 1; after its removal the following entry, key 10, takes the selection and
        // no record is shown.
        QTest::newRow("selected one: the following entry") << 7 << 7 << 10 << NoKey;
        // Key 4 is the last row, so the selection goes to row 0, key 8.
        QTest::newRow("selected last one: the first entry") << 4 << 4 << 8 << NoKey;
        // Removing an entry that is not selected keeps both the selection and the shown key.
        QTest::newRow("a stale entry: selection stays") << 7 << 3 << 7 << 7;
        QTest::newRow("no such key") << 7 << 99 << 7 << 7;
    }
    void removeKey()
    {
        QFETCH(int, shown);
        QFETCH(int, removed);
        QFETCH(int, selected);
        QFETCH(int, shownAfter);
        RecordPicker p;
        p.setEntries(customers());
        QVERIFY(p.showKey(shown));
        QSignalSpy activated(&p, &QComboBox::activated);
        // removeKey returns whether the key was present.
        QCOMPARE(p.removeKey(removed), removed != 99);
        QCOMPARE(p.rowOfKey(removed), -1);
        QCOMPARE(p.currentKey(), selected);
        QCOMPARE(p.shownKey(), shownAfter);
        QCOMPARE(p.count(), removed != 99 ? 9 : 10);
        QCOMPARE(activated.count(), 0);
    }

    void removeOnlyEntryLeavesNothingSelected()
    {
        RecordPicker p;
        p.setEntries(sorted({{1, u"A, B"_s}}));
        p.showKey(1);
        QVERIFY(p.removeKey(1));
        QCOMPARE(p.count(), 0);
        QCOMPARE(p.currentIndex(), -1);
        QCOMPARE(p.currentKey(), NoKey);
    }

    // While adding, the record shown is none: putting the picker back clears it.
    void restoreShownWhileAdding()
    {
        RecordPicker p;
        p.setEntries(customers());
        p.showKey(1);
        p.clearSelection();
        // Clearing the selection and the shown key sets up an add in progress.
        p.setShownKey(NoKey);
        p.selectKey(5);
        // With no shown key, restoreShown leaves no row selected instead of keeping key 5.
        p.restoreShown();
        QCOMPARE(p.currentIndex(), -1);
    }

    // A refill drops the selection and the record shown, even where the combo box
    // would select its first entry.
    void refill()
    {
        RecordPicker p;
        p.setEntries(customers());
        p.showKey(4);
        // In the new entries Ana, key 41, sorts first, so Novi, key 40, is row 1.
        p.setEntries(sorted({{40, u"Novi, N"_s}, {41, u"Ana, A"_s}}));
        QCOMPARE(p.currentIndex(), -1);
        QCOMPARE(p.shownKey(), NoKey);
        QCOMPARE(p.rowOfKey(4), -1);
        QCOMPARE(p.rowOfKey(40), 1);
        p.clearEntries();
        QCOMPARE(p.count(), 0);
    }

    // Filled from a binding's source: the picker's order, and the entry of the
    // binding's row found by key.
    void fillFromDatabase()
    {
        // Opens the fixture database created for this test.
        Database db = Database::open(TestDatabase::createFixture(), TestDatabase::password());
        RecordPicker p;
        p.setEntries(loadPickerEntries(db, RecordKind::Customer, u"SELECT * FROM Customers"_s));
        QCOMPARE(texts(p), (QStringList{u"D'Ambrosio, Žaklina"_s, u"Petrović, Marko - Mare"_s,
                                        u"Računari Đorđević d.o.o."_s}));
        QCOMPARE(p.currentIndex(), -1);
        // The fixture's Đorđević customer is the last of three rows, row 2.
        QVERIFY(p.showKey(TestDatabase::Fixture::CustDjordjevic));
        QCOMPARE(p.currentIndex(), 2);
        // This refill drops the shown customer, as every refill here does.
        p.setEntries(loadPickerEntries(db, RecordKind::Computer,
                                       u"SELECT * FROM Computers WHERE CustID=1"_s));
        QCOMPARE(texts(p), (QStringList{u"Markov desktop"_s, u"Markov laptop"_s}));
        QCOMPARE(p.shownKey(), NoKey);
        // loadPickerEntries throws before setEntries is called, so the picker keeps its two
        // computers.
        QVERIFY_THROWS_EXCEPTION(
            DbException,
            p.setEntries(loadPickerEntries(db, RecordKind::Computer, u"SELECT * FROM Nothing"_s)));
        QCOMPARE(p.count(), 2);
    }

    // The user's choice in the list raises activated with the row, whose item data is
    // the key.
    void userChoiceRaisesActivated()
    {
        RecordPicker p;
        p.setEntries(customers());
        p.showKey(1);
        // The widget is shown and exposed so the key press reaches it as a user's would.
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p, TestWait::Deadline));
        QSignalSpy activated(&p, &QComboBox::activated);
        p.setFocus();
        // Down from key 1 at row 4 moves to row 5, key 6.
        QTest::keyClick(&p, Qt::Key_Down);
        QCOMPARE(activated.count(), 1);
        const int row = activated.at(0).at(0).toInt();
        QCOMPARE(row, 5);
        QCOMPARE(p.itemData(row).toInt(), 6);
    }
};

DORVANEL_TEST_MAIN(tst_RecordPicker)
#include "tst_recordpicker.moc"
