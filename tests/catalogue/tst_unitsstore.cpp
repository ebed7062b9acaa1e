/*
 * Tests a units store over the JM table: reading it in three orders, and adding, renaming and
 * removing units, including when a second connection has already changed or locked the table. Each
 * test builds its own Store, which seeds the table through a separate connection and then opens
 * the store, so no row or test sees another's changes. Every change is checked twice, by the
 * Result it returns and by reading the table back through another connection. Refused changes must
 * throw DbException, leave the table as it was and leave the store able to take the next change.
 * The last test checks that a change before any read, and any use of a store never opened, throws
 * and records the same engine error.
 */
#include "catalogue/core/UnitsStore.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

namespace {

/// A store over a database whose units are, in table order, "kom", "Šaka", "litar".
struct Store
{
    // Declared before units, so the fresh database file exists before units is constructed and
    // before the constructor body seeds it.
    QString path = TestDatabase::createEmpty();
    UnitsStore units;

    // Seeding comes first and opening second, so the store opens a file that already holds exactly
    // the three rows with ids 1, 2 and 3 that the data rows name by id.
    Store()
    {
        other(QStringLiteral(
            "DELETE FROM JM; INSERT INTO JM (AID, Naziv) VALUES (1, 'kom'), (2, 'Šaka'), "
            "(3, 'litar')"));
        units.open(path, TestDatabase::password());
    }
    // Runs SQL as a second workstation would, on its own connection. On failure QVERIFY2 marks the
    // test failed and returns only from this helper, so the caller carries on.
    void other(const QString& sql) const
    {
        TestDatabase::OtherConnection o(path, TestDatabase::password());
        QVERIFY2(o.exec(sql), qPrintable(o.error()));
    }
    // Reads the names back in id order through a separate connection, so the check does not rely
    // on anything the store caches.
    QStringList stored() const
    {
        TestDatabase::OtherConnection o(path, TestDatabase::password());
        const QString all = o.scalar(QStringLiteral(
            "SELECT group_concat(Naziv, '|') FROM (SELECT Naziv FROM JM ORDER BY AID)"));
        // An empty table makes group_concat yield nothing, and splitting an empty QString would
        // give one empty name, so that case maps to an empty list instead.
        return all.isEmpty() ? QStringList() : all.split(QLatin1Char('|'));
    }
};

/// A list of names written "a|b|c".
QStringList names(const char* list)
{
    // Decoded as UTF-8 so names such as "Šaka" in this source keep their letters.
    const QString text = QString::fromUtf8(list);
    // As in Store::stored(), names("") gives an empty list rather than a list holding one empty
    // name; the "remove all" row relies on this.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('|'));
}

QStringList names(const QList<Unit>& units)
{
    QStringList out;
    for (const Unit& u : units)
        out << u.name;
    return out;
}

// Carried as an int in the data rows and cast back in changes().
enum Change
{
    Add,
    Rename,
    Remove,
    RemoveAll
};

} // namespace

class TestUnitsStore : public QObject
{
    Q_OBJECT

private slots:
    void readsInOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Table order follows the ids 1, 2, 3 given when seeding.
        QTest::newRow("table") << int(UnitsOrder::Table) << names("kom|Šaka|litar");
        // "Šaka" sorts after "litar", so the order is not simply by first byte case-folded to
        // ASCII; descending is the exact reverse.
        QTest::newRow("ascending, letter case ignored")
            << int(UnitsOrder::Ascending) << names("kom|litar|Šaka");
        QTest::newRow("descending") << int(UnitsOrder::Descending) << names("Šaka|litar|kom");
    }
    void readsInOrder()
    {
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        // A fresh Store per row, so every row reads the same three seeded units.
        Store s;
        QCOMPARE(names(s.units.read(UnitsOrder(order))), expected);
    }

    void changes_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("otherFirst"); // what another workstation does first
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("stored");

        const int done = int(UnitsStore::Result::Done);
        const int exists = int(UnitsStore::Result::Exists);
        const int missing = int(UnitsStore::Result::Missing);
        // An invalid QVariant, for rows whose change takes no id.
        const QVariant none;
        // The name is stored trimmed, as "m2".
        QTest::newRow("add") << int(Add) << none << " m2 "
                             << "" << done << names("kom|Šaka|litar|m2");
        // "ŠAKA" matches "Šaka" even though the differing letter is not ASCII, so nothing is
        // added.
        QTest::newRow("add, name in another letter case")
            << int(Add) << none << "ŠAKA"
            << "" << exists << names("kom|Šaka|litar");
        // The other connection adds "kutija" after the store's read, so the store must check the
        // table itself rather than the list it read; that row stays and no second one is added.
        QTest::newRow("add, name another workstation just added")
            << int(Add) << none << "Kutija"
            << "INSERT INTO JM (Naziv) VALUES ('kutija')" << exists
            << names("kom|Šaka|litar|kutija");
        // A blank name still returns Done but adds no row.
        QTest::newRow("add, empty name") << int(Add) << none << "  "
                                         << "" << done << names("kom|Šaka|litar");
        QTest::newRow("rename") << int(Rename) << QVariant(2) << "pregršt"
                                << "" << done << names("kom|pregršt|litar");
        // Renaming unit 2 to "šaka" differs from its own name only in case and counts as Exists,
        // leaving it unchanged.
        QTest::newRow("rename to its own name") << int(Rename) << QVariant(2) << "šaka"
                                                << "" << exists << names("kom|Šaka|litar");
        // The expected list reflects the other connection's delete, not the store's stale read.
        QTest::newRow("rename, removed elsewhere")
            << int(Rename) << QVariant(2) << "pregršt"
            << "DELETE FROM JM WHERE AID=2" << missing << names("kom|litar");
        QTest::newRow("remove") << int(Remove) << QVariant(1) << ""
                                << "" << done << names("Šaka|litar");
        QTest::newRow("remove, removed elsewhere")
            << int(Remove) << QVariant(1) << ""
            << "DELETE FROM JM WHERE AID=1" << missing << names("Šaka|litar");
        QTest::newRow("remove all") << int(RemoveAll) << none << ""
                                    << "" << done << names("");
        // The trigger refuses only the row with id 2, yet row 1 must survive too, so removing all
        // is one unit of work that rolls back whole.
        QTest::newRow("remove all, refused on a middle row: nothing goes")
            << int(RemoveAll) << none << ""
            << "CREATE TRIGGER refuse BEFORE DELETE ON JM WHEN old.AID = 2 BEGIN SELECT "
               "RAISE(ABORT, 'zakljucano'); END"
            << -1 << names("kom|Šaka|litar");
        // -1 marks rows that must throw; the check after the throw shows the failed rename left
        // nothing to be committed later.
        QTest::newRow("rename refused: nothing pending after")
            << int(Rename) << QVariant(2) << "pregršt"
            << "CREATE TRIGGER refuse BEFORE UPDATE ON JM BEGIN SELECT RAISE(ABORT, "
               "'zakljucano'); END"
            << -1 << names("kom|Šaka|litar");
    }
    void changes()
    {
        QFETCH(int, change);
        QFETCH(QVariant, id);
        QFETCH(QString, name);
        QFETCH(QString, otherFirst);
        // Any negative result means the change must throw instead of return.
        QFETCH(int, result); // -1: fails with DbException
        QFETCH(QStringList, stored);

        Store s;
        // Changes are refused until the store has read; changesNeedARead shows the error that
        // follows otherwise.
        s.units.read(UnitsOrder::Table);
        // Runs after the read, so the store's view is stale by the time the change is made.
        if (!otherFirst.isEmpty())
            s.other(otherFirst);
        auto run = [&]() -> int {
            switch (Change(change)) {
            case Add:
                return int(s.units.add(name));
            case Rename:
                return int(s.units.rename(id, name));
            case Remove:
                return int(s.units.remove(id));
            case RemoveAll:
                s.units.removeAll();
                return int(UnitsStore::Result::Done);
            }
            // Reached only for a value outside Change, which no data row uses.
            return -2;
        };
        if (result < 0) {
            QVERIFY_THROWS_EXCEPTION(DbException, run());
            // The store stays usable: the next change goes through.
            s.other(QStringLiteral("DROP TRIGGER refuse"));
            QCOMPARE(s.units.add(QStringLiteral("posle")), UnitsStore::Result::Done);
            stored << QStringLiteral("posle");
        } else {
            QCOMPARE(run(), result);
        }
        QCOMPARE(s.stored(), stored);
    }

    // Each refusal is preceded by clearErrors(), so value(0) is the error of that call; value(0)
    // on an empty list gives a default entry, so a missing error fails the comparison rather than
    // crashing.
    void changesNeedARead()
    {
        // Each refusal is also what the engine's error list then reports.
        Store s;
        DbEngine::clearErrors();
        // The store is open but has not read, so even an add is refused.
        QVERIFY_THROWS_EXCEPTION(DbException, s.units.add(QStringLiteral("m")));
        QCOMPARE(DbEngine::errors().value(0).number, 3420);
        DbEngine::clearErrors();
        // Never opened, so reading and removing all are refused alike.
        UnitsStore closed;
        QVERIFY_THROWS_EXCEPTION(DbException, closed.read(UnitsOrder::Table));
        QCOMPARE(DbEngine::errors().value(0).number, 3420);
        DbEngine::clearErrors();
        QVERIFY_THROWS_EXCEPTION(DbException, closed.removeAll());
        QCOMPARE(DbEngine::errors().value(0).number, 3420);
    }
};

// The .moc include after this supplies the meta-object code for the Q_OBJECT class defined in this
// .cpp file, which the test slots need in order to run.
DORVANEL_TEST_MAIN(TestUnitsStore)
#include "tst_unitsstore.moc"
