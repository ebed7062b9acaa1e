/*
 * Qt Test suite for Recordset, run against a fresh fixture database built and opened by init()
 * before every test function. Tests move through rows, find, add, edit and delete, and check the
 * table the recordset writes and its key. Rows are changed behind a recordset's back through
 * OtherConnection on the same file, which shows when cached values are read again. Data-driven
 * cases pair a _data function, whose columns are fetched by QFETCH, with the test of the same
 * name. They cover dynasets, snapshots and keysets, and base tables that are guessed or named by
 * the caller.
 */
#include "data/Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace TestDatabase;

class TestRecordset : public QObject
{
    Q_OBJECT

private:
    // Path of this test's fixture file; OtherConnection opens the same file to change rows from
    // outside m_db.
    QString m_path;
    Database m_db;

    // Reads the first column of the first row as an int; it serves both count(*) queries and reads
    // of a single ID.
    int count(const QString& sql) { return m_db.scalar(sql).toInt(); }

private slots:
    // Runs before every test function, so each one starts from an unmodified fixture; the tests
    // rely on its customer IDs 1 to 3 and its row counts.
    void init()
    {
        m_path = createFixture();
        m_db = Database::open(m_path, password());
    }
    void cleanup() { m_db.close(); }

    void emptyRecordsetHasNoCurrentRow();
    void movesAndCount();
    void moveZeroRereadsTheRow();
    void findFirst_data();
    void findFirst();
    void findFirstLooksTheRowUpAgain();
    void findFirstTakesTheFirstRowInOrder();
    void addNewKnowsItsKeyBeforeUpdate();
    void cancelledAddNewSkipsTheNumber();
    void dynasetOverSavedQueryWritesTheTable();
    void joinWritesOnlyItsKeyedTable();
    void editOfRowDeletedElsewhere();
    void deleteCurrentRow();
    void snapshotIsReadOnly();
    void tableDetailsFollowDefinitionChanges_data();
    void tableDetailsFollowDefinitionChanges();
    void tableWithoutKey();
    void requisitionRowsByTheirTwoPartKey();
    void fieldsByName();
    void unknownSourceFails();
    void staleBookmarkFails();
    void copiesHaveTheirOwnCursor();
    void mainWindowSourcesWrite_data();
    void mainWindowSourcesWrite();
    void namedBaseTableOfAJoin();
    void keysetReadsWhatTheRowsRead_data();
    void keysetReadsWhatTheRowsRead();
    void keysetReadsEachRowWhenShown();
    void editedKeyKeepsTheRowReachable_data();
    void editedKeyKeepsTheRowReachable();
};

void TestRecordset::emptyRecordsetHasNoCurrentRow()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers WHERE CustID=-1"));
    QVERIFY(rs.bof());
    QVERIFY(rs.eof());
    QCOMPARE(rs.recordCount(), 0);
    // Callers learn that there is no row from MoveLast failing, as with the engine.
    for (const auto move : {&Recordset::moveLast, &Recordset::moveFirst}) {
        try {
            (rs.*move)();
            QFAIL("moved onto no row");
        } catch (const DbException& e) {
            QCOMPARE(e.number(), DbErrorNumber::NoCurrentRecord);
        }
    }
    // The failed moves leave the empty state as it was: still no rows, and both BOF and EOF.
    QCOMPARE(rs.recordCount(), 0);
    QVERIFY(rs.bof() && rs.eof());
    try {
        rs.field(QStringLiteral("Surname"));
        QFAIL("read a field of no row");
    } catch (const DbException& e) {
        QCOMPARE(e.kind(), DbErrorKind::NoCurrentRow);
        QCOMPARE(e.number(), DbErrorNumber::NoCurrentRecord);
    }
    QVERIFY_THROWS_EXCEPTION(DbException, rs.moveNext());
    // A recordset never opened, or closed, fails the same way instead of crashing.
    Recordset none;
    QVERIFY(none.bof() && none.eof());
    QVERIFY_THROWS_EXCEPTION(DbException, none.field(QStringLiteral("Surname")));
    QVERIFY_THROWS_EXCEPTION(DbException, none.moveFirst());
    rs.close();
    // After close(), addNew throws a DbException instead of touching freed state.
    QVERIFY_THROWS_EXCEPTION(DbException, rs.addNew());
}

void TestRecordset::movesAndCount()
{
    // Opened by table name as RecordsetType::Table, so the key and base table come from the table
    // itself.
    Recordset rs = m_db.openRecordset(QStringLiteral("Customers"), RecordsetType::Table);
    QVERIFY(!rs.bof() && !rs.eof());
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 1);
    rs.moveLast();
    // absolutePosition is zero-based: the third of CustomerCount rows, CustID 3, is at position 2.
    QCOMPARE(rs.recordCount(), Fixture::CustomerCount);
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 3);
    QCOMPARE(rs.absolutePosition(), 2);
    // Moving past the last row sets EOF only; BOF stays false.
    rs.moveNext();
    QVERIFY(rs.eof());
    QVERIFY(!rs.bof());
    rs.moveFirst();
    // Moving before the first row sets BOF.
    rs.movePrevious();
    QVERIFY(rs.bof());
    rs.moveFirst();
    // move(2) counts from the current row: from CustID 1 it lands two rows on, on CustID 3.
    rs.move(2);
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 3);
    QCOMPARE(rs.keyField(), QStringLiteral("CustID"));
    QCOMPARE(rs.baseTable(), QStringLiteral("Customers"));
}

void TestRecordset::moveZeroRereadsTheRow()
{
    // The current row's values are held once it is reached; a change made elsewhere stays unseen
    // until move(0) reads the row again.
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustID"));
    rs.moveNext();
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(QStringLiteral("UPDATE Customers SET City='Niš' WHERE CustID=2")));
    // Still the value held since moveNext landed on CustID 2.
    QCOMPARE(rs.field(QStringLiteral("City")).toString(), QStringLiteral("Novi Sad"));
    rs.move(0);
    QCOMPARE(rs.field(QStringLiteral("City")).toString(), QStringLiteral("Niš"));
}

void TestRecordset::findFirst_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<int>("found"); // CustID, 0 for no match
    for (const auto& [type, name] : {std::pair{RecordsetType::Dynaset, "dynaset"},
                                     std::pair{RecordsetType::Snapshot, "snapshot"}}) {
        // Returns the address of the new test row so the caller can stream into it; names read
        // like "dynaset: key".
        auto row = [&](const char* what) {
            return &QTest::newRow(
                qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(what))));
        };
        *row("key") << int(type) << "CustID=2" << 2;
        *row("key in brackets, blanks") << int(type) << "[CustID] = 3" << 3;
        *row("table-qualified") << int(type) << "Customers.CustID=1" << 1;
        *row("apostrophe, other case") << int(type) << "Surname='d''ambrosio'" << 3;
        *row("Serbian capitals") << int(type) << "Surname='ĐORĐEVIĆ'" << 2;
        *row("city in capitals") << int(type) << "City='ŠABAC'" << 3;
        *row("no such row") << int(type) << "City='Kragujevac'" << 0;
        *row("no such key") << int(type) << "CustID=99" << 0;
        *row("Boolean") << int(type) << "FirmAddress=True" << 2;
    }
}

void TestRecordset::findFirst()
{
    QFETCH(int, type);
    QFETCH(QString, criterion);
    QFETCH(int, found);
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustID"),
                                      RecordsetType(type));
    // The search starts from the last row, CustID 3, so a failed find must leave the position
    // there; with found 0 the expected CustID is 3.
    rs.moveLast();
    QCOMPARE(rs.findFirst(criterion), found != 0);
    QCOMPARE(rs.noMatch(), found == 0);
    // No match leaves the position where it was.
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), found ? found : 3);
}

void TestRecordset::findFirstLooksTheRowUpAgain()
{
    // Rows changed through another connection after the open: findFirst tests each candidate
    // against what is stored now, not against the values read at the open.
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Services"));
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(QStringLiteral("DELETE FROM Services WHERE ID=2")));
    QVERIFY(other.exec(QStringLiteral("UPDATE Services SET Paid=50 WHERE ID=3")));
    // Row 2 is gone from the table, so it does not match, even though the recordset held it from
    // the open.
    QVERIFY(!rs.findFirst(QStringLiteral("ID=2")));
    QVERIFY(rs.noMatch());
    QVERIFY(rs.findFirst(QStringLiteral("ID=3")));
    QCOMPARE(rs.field(QStringLiteral("Paid")).toDouble(), 50.0);
    // A row changed elsewhere to match is found by its new value.
    QVERIFY(other.exec(QStringLiteral("UPDATE Services SET Comments='Hitno' WHERE ID=1")));
    QVERIFY(rs.findFirst(QStringLiteral("Comments='HITNO'")));
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), 1);
}

void TestRecordset::findFirstTakesTheFirstRowInOrder()
{
    // Descending order puts CustID 1 last, at zero-based position 2.
    Recordset rs =
        m_db.openRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustID DESC"));
    QVERIFY(rs.findFirst(QStringLiteral("CustID=1")));
    QCOMPARE(rs.absolutePosition(), 2);
    // A row added after the first look-up is found by its key.
    rs.addNew();
    const int id = rs.field(QStringLiteral("CustID")).toInt();
    rs.setField(QStringLiteral("Surname"), QStringLiteral("Novaković"));
    rs.update();
    QVERIFY(rs.findFirst(QStringLiteral("CustID=%1").arg(id)));
    QCOMPARE(rs.field(QStringLiteral("Surname")).toString(), QStringLiteral("Novaković"));
    // When every row matches, the first in the recordset's order is the one found.
    m_db.execute(QStringLiteral("UPDATE Customers SET City='Niš'"));
    // The added row was appended after the rows of the open, not sorted in. CustID 3 is therefore
    // still first in the recordset's order, and moveLast lands on the new row.
    QVERIFY(rs.findFirst(QStringLiteral("City='NIŠ'")));
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 3);
    rs.moveLast();
    // A failed find from the last row stays on the new row.
    QVERIFY(!rs.findFirst(QStringLiteral("CustID=%1").arg(id + 1)));
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), id);
}

void TestRecordset::addNewKnowsItsKeyBeforeUpdate()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Services WHERE MachineID=1"));
    rs.moveLast();
    const int before = rs.field(QStringLiteral("ID")).toInt();
    // The next free number is handed out at addNew, so the key can be read and shown before the
    // row is written.
    rs.addNew();
    QCOMPARE(rs.editMode(), EditMode::AddNew);
    const int id = rs.field(QStringLiteral("ID")).toInt();
    QCOMPARE(id, 4);
    // Defaults of the table are in the new row.
    QCOMPARE(rs.field(QStringLiteral("Price")).toDouble(), 0.0);
    rs.setField(QStringLiteral("MachineID"), 1);
    rs.setField(QStringLiteral("ServiceStarted"), QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
    rs.setField(QStringLiteral("Price"), 12.5);
    rs.setField(QStringLiteral("Comments"), QStringLiteral("Čišćenje"));
    // The key handed out is fixed; setting it throws a DbException.
    QVERIFY_THROWS_EXCEPTION(DbException, rs.setField(QStringLiteral("ID"), 100));
    rs.update();
    // The position is back where it was; LastModified names the new row.
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), before);
    rs.setBookmark(rs.lastModified());
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), id);
    QCOMPARE(rs.field(QStringLiteral("Comments")).toString(), QStringLiteral("Čišćenje"));
    // Three rows: the two of MachineID 1 read at the open plus the one added.
    QCOMPARE(rs.recordCount(), 3);
    // The stored date-time compares as "yyyy-MM-dd hh:mm:ss" text.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Services WHERE ID=4 AND Price=12.5 AND "
                                  "ServiceStarted='2024-07-01 10:00:00'")),
             1);
}

void TestRecordset::cancelledAddNewSkipsTheNumber()
{
    // One recordset by table name and one by statement over the same table, each with a pending
    // new row.
    Recordset a = m_db.openRecordset(QStringLiteral("Grupe"));
    Recordset b = m_db.openRecordset(QStringLiteral("SELECT * FROM Grupe"));
    a.addNew();
    QCOMPARE(a.field(QStringLiteral("ID")).toInt(), 4);
    // Number 4, handed out at addNew, is not given again after cancelUpdate.
    a.cancelUpdate();
    QCOMPARE(a.editMode(), EditMode::None);
    // Two pending new rows never share a number.
    a.addNew();
    b.addNew();
    // Numbers are reserved at each addNew, across recordsets: a gets 5 and b gets 6, though both
    // rows are still pending.
    QCOMPARE(a.field(QStringLiteral("ID")).toInt(), 5);
    QCOMPARE(b.field(QStringLiteral("ID")).toInt(), 6);
    b.setField(QStringLiteral("Grupa"), QStringLiteral("Kablovi"));
    // b is written before a, yet each keeps its own number; 5 stays with a.
    b.update();
    a.setField(QStringLiteral("Grupa"), QStringLiteral("Kućišta"));
    a.update();
    QCOMPARE(count(QStringLiteral("SELECT ID FROM Grupe WHERE Grupa='Kućišta'")), 5);
    // No row ever took the cancelled number 4.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Grupe WHERE ID=4")), 0);
}

void TestRecordset::dynasetOverSavedQueryWritesTheTable()
{
    // A dynaset over a saved query resolves through it to Customers, so edit and addNew write to
    // that table.
    m_db.createQueryDef(QStringLiteral("QDCustomers0"), QStringLiteral("SELECT * FROM Customers"),
                        true);
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM QDCustomers0"));
    QVERIFY(rs.updatable());
    QCOMPARE(rs.baseTable(), QStringLiteral("Customers"));
    QVERIFY(rs.findFirst(QStringLiteral("CustID=3")));
    rs.edit();
    rs.setField(QStringLiteral("Street"), QStringLiteral("Karađorđeva 1"));
    rs.update();
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT Street FROM Customers WHERE CustID=3")).toString(),
             QStringLiteral("Karađorđeva 1"));
    rs.addNew();
    const int id = rs.field(QStringLiteral("CustID")).toInt();
    rs.setField(QStringLiteral("Surname"), QStringLiteral("Nović"));
    rs.update();
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=?"), {id})
                 .toString(),
             QStringLiteral("Nović"));
    // FirmAddress, never set on the new row, reads back as the boolean false and not as null.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT FirmAddress FROM Customers WHERE CustID=?"), {id}),
             QVariant(false));
}

void TestRecordset::joinWritesOnlyItsKeyedTable()
{
    // The selected key, ID, is Oprema's, so Oprema is the one table written. The column from the
    // joined table and the computed Cena1 can be read, but setField refuses them.
    Recordset rs = m_db.openRecordset(QStringLiteral(
        "SELECT Proizvodjaci.Proizvodjac, Oprema.ID, Oprema.Naziv, Oprema.Stanje, "
        "Oprema.Cena*80.0 AS Cena1 FROM Oprema LEFT JOIN Proizvodjaci ON Proizvodjaci.ID = "
        "Oprema.IDProizvodjaca ORDER BY Oprema.Naziv"));
    QCOMPARE(rs.baseTable(), QStringLiteral("Oprema"));
    QVERIFY(rs.findFirst(QStringLiteral("ID=2")));
    QCOMPARE(rs.field(QStringLiteral("Proizvodjac")).toString(), QStringLiteral("Kingston"));
    // Cena1 is worked out by the statement as Cena*80.0, so 3600 comes from a stored Cena of 45.
    QCOMPARE(rs.field(QStringLiteral("Cena1")).toDouble(), 3600.0);
    rs.edit();
    QVERIFY_THROWS_EXCEPTION(DbException,
                             rs.setField(QStringLiteral("Proizvodjac"), QStringLiteral("X")));
    QVERIFY_THROWS_EXCEPTION(DbException, rs.setField(QStringLiteral("Cena1"), 1.0));
    rs.setField(QStringLiteral("Stanje"), 7.5);
    rs.update();
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT Stanje FROM Oprema WHERE ID=2")).toDouble(), 7.5);
    // After the update, the joined column still reads as it did.
    QCOMPARE(rs.field(QStringLiteral("Proizvodjac")).toString(), QStringLiteral("Kingston"));
    // The saved query of products with their group writes to the products too.
    Recordset og = m_db.openRecordset(QStringLiteral("SELECT * FROM OpremaGrupe WHERE IDGrupe=1"));
    QCOMPARE(og.baseTable(), QStringLiteral("Oprema"));
    QCOMPARE(og.field(QStringLiteral("Grupa")).toString(), QStringLiteral("Procesori"));
}

void TestRecordset::editOfRowDeletedElsewhere()
{
    // edit() checks the stored row first: a row deleted elsewhere gives RecordDeleted.
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Oprema ORDER BY ID"));
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(QStringLiteral("DELETE FROM Oprema WHERE ID=1")));
    try {
        rs.edit();
        QFAIL("edited a row that is gone");
    } catch (const DbException& e) {
        QCOMPARE(e.number(), DbErrorNumber::RecordDeleted);
    }
    rs.moveNext();
    rs.edit();
    rs.setField(QStringLiteral("Naziv"), QStringLiteral("DDR5 32GB"));
    // The row vanishes between edit and update, so update throws and no row gets the new name.
    QVERIFY(other.exec(QStringLiteral("DELETE FROM Oprema WHERE ID=2")));
    QVERIFY_THROWS_EXCEPTION(DbException, rs.update());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Oprema WHERE Naziv='DDR5 32GB'")), 0);
}

void TestRecordset::deleteCurrentRow()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Computers ORDER BY MachineID"));
    // The position stays on the deleted row, which has no fields to read. moveNext goes on to the
    // row after it, and the deleted row drops out of the count and out of moveFirst.
    rs.deleteCurrent();
    QCOMPARE(rs.recordCount(), Fixture::ComputerCount - 1);
    QVERIFY_THROWS_EXCEPTION(DbException, rs.field(QStringLiteral("MachineName")));
    rs.moveNext();
    QCOMPARE(rs.field(QStringLiteral("MachineID")).toInt(), 2);
    rs.moveFirst();
    QCOMPARE(rs.field(QStringLiteral("MachineID")).toInt(), 2);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Computers WHERE MachineID=1")), 0);
    // Its services went with it.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Services WHERE MachineID=1")), 0);
}

void TestRecordset::snapshotIsReadOnly()
{
    // A snapshot refuses addNew, edit and deleteCurrent, and reports itself as not updatable.
    Recordset rs =
        m_db.openRecordset(QStringLiteral("SELECT * FROM Customers"), RecordsetType::Snapshot);
    QVERIFY(!rs.updatable());
    QVERIFY_THROWS_EXCEPTION(DbException, rs.addNew());
    QVERIFY_THROWS_EXCEPTION(DbException, rs.edit());
    QVERIFY_THROWS_EXCEPTION(DbException, rs.deleteCurrent());
    // A fixed copy: another connection's deletion does not change it.
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(QStringLiteral("DELETE FROM Customers WHERE CustID=3")));
    // Found although another connection deleted it: the snapshot's rows were fixed at the open.
    QVERIFY(rs.findFirst(QStringLiteral("CustID=3")));
    // Aggregates are read-only too.
    Recordset agg = m_db.openRecordset(QStringLiteral("SELECT count(*) AS n FROM Oprema"));
    QVERIFY(!agg.updatable());
    QCOMPARE(agg.field(QStringLiteral("n")).toInt(), Fixture::ProductCount);
}

void TestRecordset::tableDetailsFollowDefinitionChanges_data()
{
    QTest::addColumn<QString>("where"); // who changes the definition
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("newValue"); // of C in a new row
    const QString addColumn = QStringLiteral("ALTER TABLE Kljuc ADD COLUMN C TEXT DEFAULT 'nov'");
    const QString newKey = QStringLiteral("DROP TABLE Kljuc; CREATE TABLE Kljuc (A INTEGER, "
                                          "B TEXT PRIMARY KEY, C TEXT DEFAULT 'drugi')");
    for (const QString& where :
         {QStringLiteral("this connection"), QStringLiteral("another connection"),
          QStringLiteral("another connection, after one rolled back here")}) {
        QTest::addRow("%s: column added", qPrintable(where))
            << where << addColumn << QStringLiteral("A") << QStringLiteral("nov");
        QTest::addRow("%s: key changed", qPrintable(where))
            << where << newKey << QStringLiteral("B") << QStringLiteral("drugi");
    }
}

// A recordset learns its table's key and columns from a copy kept by the connection;
// every change of a table's definition, wherever made, is seen by the next one.
void TestRecordset::tableDetailsFollowDefinitionChanges()
{
    QFETCH(QString, where);
    QFETCH(QString, change);
    QFETCH(QString, key);
    QFETCH(QString, newValue);
    m_db.execute(QStringLiteral("CREATE TABLE Kljuc (A INTEGER PRIMARY KEY, B TEXT)"));
    auto open = [this] { return m_db.openRecordset(QStringLiteral("SELECT * FROM Kljuc")); };
    // Opened twice, so the second open uses the details the connection keeps; the later change
    // must replace them.
    QCOMPARE(open().keyField(), QStringLiteral("A"));
    QCOMPARE(open().keyField(), QStringLiteral("A"));
    // In this variant a changed definition is read inside a transaction that is rolled back before
    // the real change. The default seen there, 'vraćen', must not reach the next recordset.
    if (where.endsWith(QLatin1String("here"))) {
        // Changed and read inside a transaction that is then undone: what was read
        // there must not outlive it.
        Transaction t(m_db);
        m_db.execute(QStringLiteral("ALTER TABLE Kljuc ADD COLUMN C TEXT DEFAULT 'vraćen'"));
        Recordset inside = open();
        inside.addNew();
        QCOMPARE(inside.field(QStringLiteral("C")).toString(), QStringLiteral("vraćen"));
        inside.cancelUpdate();
        t.rollback();
    }
    if (where.startsWith(QLatin1String("this"))) {
        // On this connection each statement goes to its own execute call; OtherConnection::exec is
        // given the whole text.
        for (const QString& statement : change.split(QStringLiteral("; ")))
            m_db.execute(statement);
    } else {
        OtherConnection other(m_path, password());
        QVERIFY2(other.exec(change), qPrintable(other.error()));
    }
    Recordset rs = open();
    QCOMPARE(rs.keyField(), key);
    // The definition text the recordset holds must contain the new default in quotes, e.g. 'nov'
    // after the column is added.
    QVERIFY(rs.baseTableDefinition().contains(QLatin1Char('\'') + newValue + QLatin1Char('\'')));
    rs.addNew();
    // A new row takes the default of the definition now in force, not the one kept from before.
    QCOMPARE(rs.field(QStringLiteral("C")).toString(), newValue);
    rs.setField(QStringLiteral("B"), QStringLiteral("b1"));
    rs.update();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Kljuc WHERE B='b1' AND C=") +
                   QLatin1Char('\'') + newValue + QLatin1Char('\'')),
             1);
}

void TestRecordset::tableWithoutKey()
{
    // DocNumber has no key, yet its recordset is updatable; fieldNames lists its two columns in
    // table order.
    Recordset rs = m_db.openRecordset(QStringLiteral("DocNumber"));
    QVERIFY(rs.updatable());
    QCOMPARE(rs.fieldNames(),
             (QStringList{QStringLiteral("PredracunBroj"), QStringLiteral("RacunBroj")}));
    rs.edit();
    // The stored value goes from 0 to 1, as the checks after the update show.
    rs.setField(QStringLiteral("RacunBroj"), rs.field(QStringLiteral("RacunBroj")).toInt() + 1);
    rs.update();
    rs.setBookmark(rs.lastModified());
    QCOMPARE(rs.field(QStringLiteral("RacunBroj")).toInt(), 1);
    QCOMPARE(count(QStringLiteral("SELECT RacunBroj FROM DocNumber")), 1);
    // Adding to a keyless table writes a second row.
    rs.addNew();
    rs.setField(QStringLiteral("RacunBroj"), 9);
    rs.update();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocNumber")), 2);

    // Table order is the order the rows were written in.
    Recordset types = m_db.openRecordset(QStringLiteral("ServiceTypes"), RecordsetType::Table);
    QCOMPARE(types.field(QStringLiteral("Service")).toString(), QStringLiteral("Opšti servis"));
}

void TestRecordset::requisitionRowsByTheirTwoPartKey()
{
    // InvoiceData rows are keyed by ServiceID and OpremaID together; the parameter list binds in
    // order to the '?'.
    Recordset rs = m_db.openRecordset(
        QStringLiteral("SELECT * FROM InvoiceData WHERE ServiceID=? ORDER BY Proizvodjac"),
        RecordsetType::Dynaset, {1});
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.baseTable(), QStringLiteral("InvoiceData"));
    rs.addNew();
    rs.setField(QStringLiteral("ServiceID"), 1);
    rs.setField(QStringLiteral("OpremaID"), 4);
    rs.setField(QStringLiteral("Naziv"), QStringLiteral("Core i7-12700"));
    rs.setField(QStringLiteral("Stanje"), 1.5);
    rs.update();
    QVERIFY(rs.findFirst(QStringLiteral("OpremaID=4")));
    rs.edit();
    // The stored 1.5 plus 1 gives the 2.5 checked in the table.
    rs.setField(QStringLiteral("Stanje"), rs.field(QStringLiteral("Stanje")).toDouble() + 1);
    rs.setField(QStringLiteral("SN"), QStringLiteral("X1, X2"));
    rs.update();
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT Stanje FROM InvoiceData WHERE ServiceID=1 AND "
                                        "OpremaID=4"))
                 .toDouble(),
             2.5);
    // A product goes into a service only once.
    rs.addNew();
    rs.setField(QStringLiteral("ServiceID"), 1);
    rs.setField(QStringLiteral("OpremaID"), 4);
    // The same ServiceID and OpremaID pair breaks the two-part key, so update throws; cancelUpdate
    // then leaves add mode so the recordset stays usable.
    QVERIFY_THROWS_EXCEPTION(DbException, rs.update());
    rs.cancelUpdate();
    // Deleted and requisitioned again: the look-up finds the new row.
    QVERIFY(rs.findFirst(QStringLiteral("OpremaID=4")));
    rs.deleteCurrent();
    // The deleted row stays among the recordset's rows but is no longer found.
    QVERIFY(!rs.findFirst(QStringLiteral("OpremaID=4")));
    rs.addNew();
    rs.setField(QStringLiteral("ServiceID"), 1);
    rs.setField(QStringLiteral("OpremaID"), 4);
    rs.setField(QStringLiteral("Stanje"), 3.0);
    rs.update();
    QVERIFY(rs.findFirst(QStringLiteral("OpremaID=4")));
    QCOMPARE(rs.field(QStringLiteral("Stanje")).toDouble(), 3.0);
    // Three: the two rows of the open plus the row added again; the deleted one no longer counts.
    QCOMPARE(rs.recordCount(), 3);
}

void TestRecordset::fieldsByName()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers WHERE CustID=3"));
    // An empty column reads as a null QVariant.
    QVERIFY(rs.field(QStringLiteral("FirmName")).isNull());
    // Field names match regardless of letter case: "surname" reads Surname.
    QCOMPARE(rs.field(QStringLiteral("surname")).toString(), QStringLiteral("D'Ambrosio"));
    QVERIFY(rs.hasField(QStringLiteral("GivenName")));
    QVERIFY(!rs.hasField(QStringLiteral("Nope")));
    try {
        rs.field(QStringLiteral("Nope"));
        QFAIL("read an unknown field");
    } catch (const DbException& e) {
        // An unknown field name gives ItemNotFound, while hasField simply answers false.
        QCOMPARE(e.number(), DbErrorNumber::ItemNotFound);
    }
    // Requery sees rows written since the open.
    m_db.execute(QStringLiteral("UPDATE Customers SET FirmName='Dom' WHERE CustID=3"));
    // Written through the same connection, yet the open recordset keeps the value it read until
    // requery.
    QVERIFY(rs.field(QStringLiteral("FirmName")).isNull());
    rs.requery();
    QCOMPARE(rs.field(QStringLiteral("FirmName")).toString(), QStringLiteral("Dom"));
    rs.close();
    QVERIFY(!rs.isOpen());
}

void TestRecordset::unknownSourceFails()
{
    // An unknown name fails at open, whether it is given as a source name or inside a statement.
    QVERIFY_THROWS_EXCEPTION(DbException, m_db.openRecordset(QStringLiteral("Kupci")));
    QVERIFY_THROWS_EXCEPTION(DbException,
                             m_db.openRecordset(QStringLiteral("SELECT * FROM Kupci")));
    // A statement always binds its values: a name with an apostrophe needs no quoting.
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers WHERE Surname=?"),
                                      RecordsetType::Dynaset, {QStringLiteral("D'Ambrosio")});
    QCOMPARE(rs.recordCount(), 1);
}

void TestRecordset::staleBookmarkFails()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustID"));
    rs.moveNext();
    // Bookmark of the second row, CustID 2, taken before the rows are read again.
    const Bookmark second = rs.bookmark();
    rs.edit();
    rs.setField(QStringLiteral("City"), QStringLiteral("Niš"));
    rs.update();
    const Bookmark written = rs.lastModified();
    Recordset other = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustID"));
    // Each refusal must carry InvalidBookmark, whose number is 3159, and that exact description
    // text.
    auto expectInvalid = [](Recordset& r, Bookmark b) {
        try {
            r.setBookmark(b);
            QFAIL("a bookmark of other rows was taken");
        } catch (const DbException& e) {
            QCOMPARE(e.number(), DbErrorNumber::InvalidBookmark);
            QCOMPARE(e.number(), 3159);
            QCOMPARE(e.description(), QStringLiteral("Not a valid bookmark."));
        }
    };
    // Another recordset's bookmark names none of its rows.
    expectInvalid(other, second);
    // After a requery the rows have moved: the first customer is gone, so position
    // 1 now holds the third. The old bookmark must not land there.
    OtherConnection elsewhere(m_path, password());
    QVERIFY(elsewhere.exec(QStringLiteral("DELETE FROM Customers WHERE CustID=1")));
    // CustID 1 is gone, so the requery starts at CustID 2.
    rs.requery();
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 2);
    expectInvalid(rs, second);
    // Both bookmarks from before the requery are refused, and the position stays on CustID 2.
    expectInvalid(rs, written);
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 2);
    // Bookmarks taken now are good.
    rs.moveNext();
    const Bookmark third = rs.bookmark();
    rs.moveFirst();
    // A bookmark taken after the requery moves back from the first row to CustID 3.
    rs.setBookmark(third);
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 3);
    // NoBookmark is refused too.
    expectInvalid(rs, NoBookmark);
}

void TestRecordset::copiesHaveTheirOwnCursor()
{
    Recordset a = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustID"));
    // The copy gets its own position and edit state, while both share the same rows and bookmarks.
    Recordset b = a;
    b.moveNext();
    QCOMPARE(a.field(QStringLiteral("CustID")).toInt(), 1);
    QCOMPARE(b.field(QStringLiteral("CustID")).toInt(), 2);
    // Editing one leaves the other out of edit; what one writes, the other reads.
    b.edit();
    QCOMPARE(a.editMode(), EditMode::None);
    b.setField(QStringLiteral("City"), QStringLiteral("Niš"));
    b.update();
    // a still shows the old city: its row values were read before b wrote the row.
    QCOMPARE(a.field(QStringLiteral("City")).toString(), QStringLiteral("Beograd"));
    // Setting the bookmark reads the row again and shows b's change.
    a.setBookmark(b.lastModified()); // the same rows: the same bookmarks
    QCOMPARE(a.field(QStringLiteral("City")).toString(), QStringLiteral("Niš"));
    // lastModified belongs to the copy that did the update, so a has none.
    QCOMPARE(a.lastModified(), NoBookmark);
    // A row added through one joins the other's rows, and one at the end stays there.
    a.moveLast();
    a.moveNext();
    QVERIFY(a.eof());
    b.addNew();
    b.setField(QStringLiteral("Surname"), QStringLiteral("Nović"));
    b.update();
    // a stays at EOF, although b's new row joined the shared rows; the count seen through a grows
    // by one.
    QVERIFY(a.eof());
    QCOMPARE(a.recordCount(), Fixture::CustomerCount + 1);
    // Requery and close of one copy leave the other as it stands.
    a.moveFirst();
    b.requery();
    QCOMPARE(a.field(QStringLiteral("CustID")).toInt(), 1);
    // After b's requery its rows are read anew, so a bookmark taken from a is refused by b.
    QVERIFY_THROWS_EXCEPTION(DbException, b.setBookmark(a.bookmark()));
    Recordset c = a;
    // Closing the copy c leaves a open, still at its own position.
    c.close();
    QVERIFY(!c.isOpen());
    QVERIFY(a.isOpen());
    a.moveNext();
    QCOMPARE(a.field(QStringLiteral("CustID")).toInt(), 2);
}

void TestRecordset::mainWindowSourcesWrite_data()
{
    QTest::addColumn<bool>("keyset");        // the rows' keys only, each row when read
    QTest::addColumn<QString>("view");       // "QDCustomers0=SQL"
    QTest::addColumn<QString>("source");     // the binding's record source
    QTest::addColumn<QString>("base");       // the table written
    QTest::addColumn<QString>("key");        // its key
    QTest::addColumn<QList<int>>("keys");    // the keys read, in order
    QTest::addColumn<bool>("named");         // base table and key named by the caller
    QTest::addColumn<QString>("field");      // a field edited and given in new rows
    QTest::addColumn<QVariantMap>("newRow"); // what a new row needs
    const QVariantMap customer{{QStringLiteral("Surname"), QStringLiteral("Nović")}};
    const QVariantMap computer{{QStringLiteral("CustID"), 2},
                               {QStringLiteral("MachineName"), QStringLiteral("Server")}};
    const QVariantMap service{
        {QStringLiteral("MachineID"), 1},
        {QStringLiteral("ServiceStarted"), QDateTime(QDate(2024, 7, 1), QTime(10, 0))},
        {QStringLiteral("Price"), 12.5}};
    for (const int variant : {0, 1, 2, 3}) {
        const bool named = variant & 1;
        const bool keyset = variant & 2;
        const char* how = named ? "named" : "guessed";
        // Streams the keyset flag first, to match the column order; names read like "customers,
        // named, keyset".
        auto row = [&](const char* what) {
            return &(
                QTest::newRow(qPrintable(QStringLiteral("%1, %2%3")
                                             .arg(QLatin1String(what), QLatin1String(how),
                                                  keyset ? QStringLiteral(", keyset") : QString())))
                << keyset);
        };
        *row("customers") << "QDCustomers0=SELECT * FROM Customers"
                          << "SELECT * FROM QDCustomers0"
                          << "Customers"
                          << "CustID" << QList<int>{1, 2, 3} << named << "City" << customer;
        *row("customers, quick filter")
            << "QDCustomers0=SELECT * FROM Customers WHERE CustID=1 OR CustID=3;"
            << "SELECT * FROM QDCustomers0"
            << "Customers"
            << "CustID" << QList<int>{1, 3} << named << "City" << customer;
        *row("computers of a customer")
            << "QDComputers0=SELECT * FROM Computers"
            << "SELECT * FROM QDComputers0 WHERE CustID=1"
            << "Computers"
            << "MachineID" << QList<int>{1, 2} << named << "OS" << computer;
        *row("computers, no customer") << "QDComputers0=SELECT * FROM Computers"
                                       << "SELECT * FROM QDComputers0 WHERE CustID=-1"
                                       << "Computers"
                                       << "MachineID" << QList<int>{} << named << "OS" << computer;
        *row("computers, quick filter")
            << "QDComputers0=SELECT * FROM Computers WHERE MachineID=1 OR MachineID=3;"
            << "SELECT * FROM QDComputers0"
            << "Computers"
            << "MachineID" << QList<int>{1, 3} << named << "OS" << computer;
        *row("services of a computer")
            << "QDServices0=SELECT * FROM Services"
            << "Select * FROM QDServices0 Where MachineID=1"
            << "Services"
            << "ID" << QList<int>{1, 2} << named << "Comments" << service;
        *row("services sorted by price, descending")
            << "QDServices0=SELECT * FROM Services"
            << "SELECT * FROM QDServices0 WHERE MachineID=1 ORDER BY Price DESC"
            << "Services"
            << "ID" << QList<int>{1, 2} << named << "Comments" << service;
        *row("services sorted by start, ascending")
            << "QDServices0=SELECT * FROM Services"
            << "SELECT * FROM QDServices0 WHERE MachineID=1 ORDER BY ServiceStarted ASC"
            << "Services"
            << "ID" << QList<int>{1, 2} << named << "Comments" << service;
        *row("services sorted by payment, quick filter")
            << "QDServices0=SELECT * FROM Services WHERE ID=2 OR ID=3;"
            << "Select * FROM QDServices0 ORDER BY Paid DESC"
            << "Services"
            << "ID" << QList<int>{2, 3} << named << "Comments" << service;
    }
}

void TestRecordset::mainWindowSourcesWrite()
{
    QFETCH(bool, keyset);
    QFETCH(QString, view);
    QFETCH(QString, source);
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(QList<int>, keys);
    QFETCH(bool, named);
    QFETCH(QString, field);
    QFETCH(QVariantMap, newRow);
    // The view column is "name=SQL", split at the first '='. Any later '=' stays in the SQL:
    // "QDCustomers0=SELECT * FROM Customers WHERE CustID=1 OR CustID=3;" gives the name
    // QDCustomers0.
    const qsizetype eq = view.indexOf(QLatin1Char('='));
    m_db.createQueryDef(view.left(eq), view.mid(eq + 1), true);
    RecordsetOptions options;
    options.keyset = keyset;
    // When nothing is named, the base table and key must be worked out from the statement, and the
    // same checks apply.
    if (named) {
        options.baseTable = base;
        options.keyFields = {key};
    }
    Recordset rs = m_db.openRecordset(source, options);
    QVERIFY(rs.updatable());
    QCOMPARE(rs.baseTable(), base);
    QCOMPARE(rs.keyField(), key);
    QList<int> read;
    for (; !rs.eof(); rs.moveNext())
        read << rs.field(key).toInt();
    QCOMPARE(read, keys);
    // For example "SELECT City FROM Customers WHERE CustID=?", used to read the written table
    // directly.
    const QString byKey = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(field, base, key);
    // Edit the first row.
    if (!keys.isEmpty()) {
        rs.moveFirst();
        rs.edit();
        rs.setField(field, QStringLiteral("Izmenjeno"));
        rs.update();
        QCOMPARE(m_db.scalar(byKey, {keys.first()}).toString(), QStringLiteral("Izmenjeno"));
    }
    // Add a row: its key is known before it is written.
    rs.addNew();
    const int id = rs.field(key).toInt();
    QVERIFY(id > 0);
    // newRow gives the fields each table's new row needs, before the edited field is set to
    // "Novo".
    for (auto it = newRow.cbegin(); it != newRow.cend(); ++it)
        rs.setField(it.key(), it.value());
    rs.setField(field, QStringLiteral("Novo"));
    rs.update();
    QCOMPARE(m_db.scalar(byKey, {id}).toString(), QStringLiteral("Novo"));
    // Delete it again through the recordset.
    rs.setBookmark(rs.lastModified());
    QCOMPARE(rs.field(key).toInt(), id);
    rs.deleteCurrent();
    // The row is gone from the table, so the scalar read comes back null.
    QVERIFY(m_db.scalar(byKey, {id}).isNull());
}

void TestRecordset::namedBaseTableOfAJoin()
{
    // The computer's name beside each service: two tables whose keys are both read.
    const QString source = QStringLiteral(
        "SELECT Computers.MachineID AS ComputerID, Computers.MachineName, Services.* FROM "
        "Computers JOIN Services ON Services.MachineID = Computers.MachineID WHERE "
        "Computers.CustID=? ORDER BY Services.ID");
    // Left to work it out, the recordset takes Computers as the table to write.
    Recordset guessed = m_db.openRecordset(source, RecordsetType::Dynaset, {1});
    QCOMPARE(guessed.baseTable(), QStringLiteral("Computers"));

    RecordsetOptions options;
    options.params = {1};
    options.baseTable = QStringLiteral("services"); // any letter case
    Recordset rs = m_db.openRecordset(source, options);
    // The given name comes back in the table's own letter case.
    QCOMPARE(rs.baseTable(), QStringLiteral("Services"));
    QCOMPARE(rs.keyField(), QStringLiteral("ID"));
    QCOMPARE(rs.recordCount(), 2);
    rs.moveNext();
    rs.edit();
    // With Services named, the column from Computers refuses setField.
    QVERIFY_THROWS_EXCEPTION(DbException,
                             rs.setField(QStringLiteral("MachineName"), QStringLiteral("X")));
    rs.setField(QStringLiteral("Comments"), QStringLiteral("Zamena napajanja"));
    rs.update();
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT Comments FROM Services WHERE ID=2")).toString(),
             QStringLiteral("Zamena napajanja"));
    // The joined table's row is left as it was.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT MachineName FROM Computers WHERE MachineID=1"))
                 .toString(),
             QStringLiteral("Markov desktop"));
    QVERIFY(rs.findFirst(QStringLiteral("Comments='ZAMENA NAPAJANJA'")));
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), 2);

    // A table that is not there, or a key that the statement does not read, is refused.
    options.baseTable = QStringLiteral("Kupci");
    QVERIFY_THROWS_EXCEPTION(DbException, m_db.openRecordset(source, options));
    options.baseTable = QStringLiteral("Customers");
    // Customers exists, but its key CustID is not among the statement's columns, so the open gives
    // ItemNotFound.
    try {
        m_db.openRecordset(source, options);
        QFAIL("a base table whose key the statement does not read was taken");
    } catch (const DbException& e) {
        QCOMPARE(e.number(), DbErrorNumber::ItemNotFound);
    }
    // A key named by the caller: the requisition rows by service and product.
    RecordsetOptions byTwo;
    byTwo.baseTable = QStringLiteral("InvoiceData");
    byTwo.keyFields = {QStringLiteral("ServiceID"), QStringLiteral("OpremaID")};
    Recordset parts = m_db.openRecordset(
        QStringLiteral("SELECT InvoiceData.*, Oprema.Cena AS CenaSada FROM InvoiceData LEFT JOIN "
                       "Oprema ON Oprema.ID = InvoiceData.OpremaID ORDER BY OpremaID"),
        byTwo);
    // A key of several fields is reported as their names joined by a comma.
    QCOMPARE(parts.keyField(), QStringLiteral("ServiceID,OpremaID"));
    // Edits the first row in OpremaID order, which the check below finds at ServiceID 1 and
    // OpremaID 1.
    parts.edit();
    parts.setField(QStringLiteral("SN"), QStringLiteral("SN-B2"));
    parts.update();
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT SN FROM InvoiceData WHERE ServiceID=1 AND "
                                        "OpremaID=1"))
                 .toString(),
             QStringLiteral("SN-B2"));
    // A snapshot stays read-only whatever it is told.
    options.type = RecordsetType::Snapshot;
    options.baseTable = QStringLiteral("Services");
    QVERIFY(!m_db.openRecordset(source, options).updatable());
}

void TestRecordset::keysetReadsWhatTheRowsRead_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("change");      // made elsewhere after the open
    QTest::addColumn<QString>("field");       // what it changes
    // readsWhenShown true: the keyset was taken and rows show what is stored when read. False: a
    // change made after the open is not seen, as when rows are read in full at the open.
    QTest::addColumn<bool>("readsWhenShown"); // the keyset was taken
    QTest::newRow("a table by its name") << "Customers"
                                         << "UPDATE Customers SET City='Drugde'"
                                         << "City" << true;
    QTest::newRow("a saved query of a whole table") << "SELECT * FROM QDMany0"
                                                    << "UPDATE Many SET Name='Drugde'"
                                                    << "Name" << true;
    QTest::newRow("many rows, chosen and sorted")
        << "SELECT * FROM Many WHERE ID % 3 <> 0 ORDER BY Name DESC, ID"
        << "UPDATE Many SET Name='Drugde'"
        << "Name" << true;
    QTest::newRow("a field worked out")
        << "SELECT CustID, City, Surname || '!' AS Shown FROM Customers"
        << "UPDATE Customers SET City='Drugde'"
        << "City" << false;
    QTest::newRow("a field of another table") << "SELECT * FROM OpremaGrupe"
                                              << "UPDATE Oprema SET Naziv='Drugde'"
                                              << "Naziv" << false;
    QTest::newRow("a key of two fields") << "SELECT * FROM InvoiceData"
                                         << "UPDATE InvoiceData SET SN='Drugde'"
                                         << "SN" << false;
}

void TestRecordset::keysetReadsWhatTheRowsRead()
{
    QFETCH(QString, source);
    QFETCH(QString, change);
    QFETCH(QString, field);
    QFETCH(bool, readsWhenShown);
    // Rows enough that a walk passes over rows read long before.
    m_db.execute(QStringLiteral("CREATE TABLE Many (ID INTEGER PRIMARY KEY, Name TEXT, Amount "
                                "REAL, Day DATE, Done BOOLEAN)"));
    // 2500 rows. Name is NULL when i % 5 is 0, since the CASE has no ELSE; otherwise it is "Red "
    // plus i*7919 mod 2500, e.g. i=1 gives "Red 419" and i=2 "Red 838", so the names fall out of
    // ID order.
    m_db.execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) INSERT "
        "INTO Many SELECT i, CASE WHEN i % 5 THEN 'Red ' || (i * 7919 % 2500) END, i / 4.0, "
        "'2024-01-01 00:00:00', i % 2 FROM n"));
    m_db.createQueryDef(QStringLiteral("QDMany0"), QStringLiteral("SELECT * FROM Many"), true);
    RecordsetOptions asKeyset;
    asKeyset.keyset = true;
    // whole reads its rows the ordinary way and is the reference; keys reads the same source as a
    // keyset.
    Recordset whole = m_db.openRecordset(source);
    Recordset keys = m_db.openRecordset(source, asKeyset);
    QCOMPARE(keys.fieldNames(), whole.fieldNames());
    QCOMPARE(keys.recordCount(), whole.recordCount());
    QCOMPARE(keys.baseTable(), whole.baseTable());
    QCOMPARE(keys.keyField(), whole.keyField());
    // Reads every field by index, so both recordsets are compared column by column.
    const auto values = [](const Recordset& rs) {
        QVariantList v;
        for (int i = 0; i < rs.fieldNames().size(); ++i)
            v << rs.field(i);
        return v;
    };
    QList<QVariantList> rows;
    for (; !whole.eof(); whole.moveNext())
        rows << values(whole);
    QList<QVariantList> forward;
    QList<Bookmark> marks;
    for (; !keys.eof(); keys.moveNext()) {
        forward << values(keys);
        marks << keys.bookmark();
    }
    QCOMPARE(forward, rows);
    QList<QVariantList> backward;
    // The backward walk prepends, so the list ends in forward order and compares directly with the
    // reference.
    for (keys.moveLast(); !keys.bof(); keys.movePrevious())
        backward.prepend(values(keys));
    QCOMPARE(backward, rows);
    // Steps back by 97 from the last bookmark, e.g. 2499, 2402, 2305 for 2500 rows, so each jump
    // lands on rows read long before.
    for (qsizetype i = marks.size() - 1; i >= 0; i -= 97) {
        keys.setBookmark(marks.at(i));
        QCOMPARE(values(keys), rows.at(i));
    }
    // A find stands on the row that the whole read finds.
    const int at = keys.fieldNames().indexOf(field);
    // The value sought is the last row's, so the find must search beyond the rows near the start.
    const QVariant sought = rows.last().at(at);
    QVERIFY(keys.findFirst(field, sought));
    QVERIFY(whole.findFirst(field, sought));
    QCOMPARE(values(keys), values(whole));

    // What the keyset reads is the row as it is when first read.
    keys = m_db.openRecordset(source, asKeyset);
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(change));
    QCOMPARE(keys.field(field).toString() == QLatin1String("Drugde"), readsWhenShown);
}

void TestRecordset::keysetReadsEachRowWhenShown()
{
    RecordsetOptions asKeyset;
    asKeyset.keyset = true;
    // A keyset recordset in CustID order over the fixture's three customers.
    Recordset rs =
        m_db.openRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustID"), asKeyset);
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(QStringLiteral("UPDATE Customers SET City='Niš' WHERE CustID=2; DELETE "
                                      "FROM Customers WHERE CustID=3")));
    // Its rows are those of the open; each shows what is stored when it is read.
    QCOMPARE(rs.recordCount(), Fixture::CustomerCount);
    // The first row, untouched by the change, reads as stored.
    QCOMPARE(rs.field(QStringLiteral("City")).toString(), QStringLiteral("Beograd"));
    rs.moveNext();
    QCOMPARE(rs.field(QStringLiteral("City")).toString(), QStringLiteral("Niš"));
    rs.moveNext();
    try {
        rs.field(QStringLiteral("Surname"));
        QFAIL("read a row deleted elsewhere");
    } catch (const DbException& e) {
        QCOMPARE(e.number(), DbErrorNumber::RecordDeleted);
    }
    // Its key is what the keyset holds: it reads without the row.
    QCOMPARE(rs.field(QStringLiteral("CustID")), QVariant(qlonglong(3)));
    QVERIFY_THROWS_EXCEPTION(DbException, rs.edit());
    // The deleted row's key is still held, yet findFirst skips it.
    QVERIFY(!rs.findFirst(QStringLiteral("CustID=3")));
    // A row read stays as read until it is looked up again.
    QVERIFY(other.exec(QStringLiteral("UPDATE Customers SET City='Subotica' WHERE CustID=2")));
    rs.moveFirst();
    rs.moveNext();
    QCOMPARE(rs.field(QStringLiteral("City")).toString(), QStringLiteral("Niš"));
    // move(0) reads the stored row again and picks up the second change.
    rs.move(0);
    QCOMPARE(rs.field(QStringLiteral("City")).toString(), QStringLiteral("Subotica"));
    // A row added elsewhere joins at the next requery; one added through it at once.
    QVERIFY(other.exec(QStringLiteral("INSERT INTO Customers (Surname) VALUES ('Tuđi')")));
    rs.addNew();
    rs.setField(QStringLiteral("Surname"), QStringLiteral("Nović"));
    rs.update();
    rs.moveLast();
    // A row added through the recordset is placed last at once.
    QCOMPARE(rs.field(QStringLiteral("Surname")).toString(), QStringLiteral("Nović"));
    QCOMPARE(rs.recordCount(), Fixture::CustomerCount + 1);
    rs.requery();
    // After requery the count is still CustomerCount + 1: CustID 3, deleted elsewhere, drops out
    // while the row inserted elsewhere joins.
    QCOMPARE(rs.recordCount(), Fixture::CustomerCount + 1);
    rs.moveLast();
    QCOMPARE(rs.field(QStringLiteral("Surname")).toString(), QStringLiteral("Nović"));
    rs.movePrevious();
    // In CustID order the row inserted elsewhere comes just before the one added here.
    QCOMPARE(rs.field(QStringLiteral("Surname")).toString(), QStringLiteral("Tuđi"));
}

void TestRecordset::editedKeyKeepsTheRowReachable_data()
{
    QTest::addColumn<bool>("keyset");
    QTest::newRow("rows read when opened") << false;
    QTest::newRow("keyset") << true;
}

void TestRecordset::editedKeyKeepsTheRowReachable()
{
    QFETCH(bool, keyset);
    // The key read twice: under a name of its own, and as the field that is written.
    RecordsetOptions options;
    options.keyset = keyset;
    // CustID is read twice; the first copy, named Number, becomes the key field, while the write
    // goes to CustID.
    Recordset rs = m_db.openRecordset(
        QStringLiteral("SELECT CustID AS Number, * FROM Customers ORDER BY CustID"), options);
    QCOMPARE(rs.keyField(), QStringLiteral("Number"));
    rs.moveLast(); // a customer without computers: nothing refers to its key
    const Bookmark mark = rs.bookmark();
    rs.edit();
    // Given as the text "20"; both copies read back as the integer 20.
    rs.setField(QStringLiteral("CustID"), QStringLiteral("20")); // as a person types it
    rs.update();
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=20")).toString(),
        QStringLiteral("D'Ambrosio"));
    // The row is the same row under its new key: read, read again, found, edited.
    QCOMPARE(rs.field(QStringLiteral("Number")), QVariant(qlonglong(20)));
    QCOMPARE(rs.field(QStringLiteral("CustID")), QVariant(qlonglong(20)));
    QCOMPARE(rs.field(QStringLiteral("Surname")).toString(), QStringLiteral("D'Ambrosio"));
    // move(0) reads the row again by its new key, not by the old 3.
    rs.move(0);
    QCOMPARE(rs.field(QStringLiteral("Surname")).toString(), QStringLiteral("D'Ambrosio"));
    rs.moveFirst();
    // The old key no longer finds the row; the new one does.
    QVERIFY(!rs.findFirst(QStringLiteral("CustID=3")));
    QVERIFY(rs.findFirst(QStringLiteral("CustID=20")));
    // Same bookmark as before the key changed, so the row kept its place.
    QCOMPARE(rs.bookmark(), mark);
    rs.edit();
    rs.setField(QStringLiteral("City"), QStringLiteral("Zrenjanin"));
    rs.update();
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT City FROM Customers WHERE CustID=20")).toString(),
             QStringLiteral("Zrenjanin"));
    // The key change moved no row in or out of the recordset.
    QCOMPARE(rs.recordCount(), Fixture::CustomerCount);
}

DORVANEL_TEST_MAIN(TestRecordset)
#include "tst_recordset.moc"
