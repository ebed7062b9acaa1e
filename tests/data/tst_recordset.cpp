#include "data/Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace TestDatabase;

class TestRecordset : public QObject
{
    Q_OBJECT

private:
    QString m_path;
    Database m_db;

    int count(const QString& sql) { return m_db.scalar(sql).toInt(); }

private slots:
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
    void addNewKnowsItsKeyBeforeUpdate();
    void cancelledAddNewSkipsTheNumber();
    void dynasetOverSavedQueryWritesTheTable();
    void joinWritesOnlyItsKeyedTable();
    void editOfRowDeletedElsewhere();
    void deleteCurrentRow();
    void snapshotIsReadOnly();
    void tableWithoutKey();
    void requisitionRowsByTheirTwoPartKey();
    void fieldsByName();
    void unknownSourceFails();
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
    QVERIFY_THROWS_EXCEPTION(DbException, rs.addNew());
}

void TestRecordset::movesAndCount()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("Customers"), RecordsetType::Table);
    QVERIFY(!rs.bof() && !rs.eof());
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 1);
    rs.moveLast();
    QCOMPARE(rs.recordCount(), Fixture::CustomerCount);
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 3);
    QCOMPARE(rs.absolutePosition(), 2);
    rs.moveNext();
    QVERIFY(rs.eof());
    QVERIFY(!rs.bof());
    rs.moveFirst();
    rs.movePrevious();
    QVERIFY(rs.bof());
    rs.moveFirst();
    rs.move(2);
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), 3);
    QCOMPARE(rs.keyField(), QStringLiteral("CustID"));
    QCOMPARE(rs.baseTable(), QStringLiteral("Customers"));
}

void TestRecordset::moveZeroRereadsTheRow()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustID"));
    rs.moveNext();
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(QStringLiteral("UPDATE Customers SET City='Niš' WHERE CustID=2")));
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
    rs.moveLast();
    QCOMPARE(rs.findFirst(criterion), found != 0);
    QCOMPARE(rs.noMatch(), found == 0);
    // No match leaves the position where it was.
    QCOMPARE(rs.field(QStringLiteral("CustID")).toInt(), found ? found : 3);
}

void TestRecordset::findFirstLooksTheRowUpAgain()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Services"));
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(QStringLiteral("DELETE FROM Services WHERE ID=2")));
    QVERIFY(other.exec(QStringLiteral("UPDATE Services SET Paid=50 WHERE ID=3")));
    QVERIFY(!rs.findFirst(QStringLiteral("ID=2")));
    QVERIFY(rs.noMatch());
    QVERIFY(rs.findFirst(QStringLiteral("ID=3")));
    QCOMPARE(rs.field(QStringLiteral("Paid")).toDouble(), 50.0);
    // A row changed elsewhere to match is found by its new value.
    QVERIFY(other.exec(QStringLiteral("UPDATE Services SET Comments='Hitno' WHERE ID=1")));
    QVERIFY(rs.findFirst(QStringLiteral("Comments='HITNO'")));
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), 1);
}

void TestRecordset::addNewKnowsItsKeyBeforeUpdate()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Services WHERE MachineID=1"));
    rs.moveLast();
    const int before = rs.field(QStringLiteral("ID")).toInt();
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
    QVERIFY_THROWS_EXCEPTION(DbException, rs.setField(QStringLiteral("ID"), 100));
    rs.update();
    // The position is back where it was; LastModified names the new row.
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), before);
    rs.setBookmark(rs.lastModified());
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), id);
    QCOMPARE(rs.field(QStringLiteral("Comments")).toString(), QStringLiteral("Čišćenje"));
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Services WHERE ID=4 AND Price=12.5 AND "
                                  "ServiceStarted='2024-07-01 10:00:00'")),
             1);
}

void TestRecordset::cancelledAddNewSkipsTheNumber()
{
    Recordset a = m_db.openRecordset(QStringLiteral("Grupe"));
    Recordset b = m_db.openRecordset(QStringLiteral("SELECT * FROM Grupe"));
    a.addNew();
    QCOMPARE(a.field(QStringLiteral("ID")).toInt(), 4);
    a.cancelUpdate();
    QCOMPARE(a.editMode(), EditMode::None);
    // Two pending new rows never share a number.
    a.addNew();
    b.addNew();
    QCOMPARE(a.field(QStringLiteral("ID")).toInt(), 5);
    QCOMPARE(b.field(QStringLiteral("ID")).toInt(), 6);
    b.setField(QStringLiteral("Grupa"), QStringLiteral("Kablovi"));
    b.update();
    a.setField(QStringLiteral("Grupa"), QStringLiteral("Kućišta"));
    a.update();
    QCOMPARE(count(QStringLiteral("SELECT ID FROM Grupe WHERE Grupa='Kućišta'")), 5);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Grupe WHERE ID=4")), 0);
}

void TestRecordset::dynasetOverSavedQueryWritesTheTable()
{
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
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT FirmAddress FROM Customers WHERE CustID=?"), {id}),
             QVariant(false));
}

void TestRecordset::joinWritesOnlyItsKeyedTable()
{
    Recordset rs = m_db.openRecordset(QStringLiteral(
        "SELECT Proizvodjaci.Proizvodjac, Oprema.ID, Oprema.Naziv, Oprema.Stanje, "
        "Oprema.Cena*80.0 AS Cena1 FROM Oprema LEFT JOIN Proizvodjaci ON Proizvodjaci.ID = "
        "Oprema.IDProizvodjaca ORDER BY Oprema.Naziv"));
    QCOMPARE(rs.baseTable(), QStringLiteral("Oprema"));
    QVERIFY(rs.findFirst(QStringLiteral("ID=2")));
    QCOMPARE(rs.field(QStringLiteral("Proizvodjac")).toString(), QStringLiteral("Kingston"));
    QCOMPARE(rs.field(QStringLiteral("Cena1")).toDouble(), 3600.0);
    rs.edit();
    QVERIFY_THROWS_EXCEPTION(DbException,
                             rs.setField(QStringLiteral("Proizvodjac"), QStringLiteral("X")));
    QVERIFY_THROWS_EXCEPTION(DbException, rs.setField(QStringLiteral("Cena1"), 1.0));
    rs.setField(QStringLiteral("Stanje"), 7.5);
    rs.update();
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT Stanje FROM Oprema WHERE ID=2")).toDouble(), 7.5);
    QCOMPARE(rs.field(QStringLiteral("Proizvodjac")).toString(), QStringLiteral("Kingston"));
    // The saved query of products with their group writes to the products too.
    Recordset og = m_db.openRecordset(QStringLiteral("SELECT * FROM OpremaGrupe WHERE IDGrupe=1"));
    QCOMPARE(og.baseTable(), QStringLiteral("Oprema"));
    QCOMPARE(og.field(QStringLiteral("Grupa")).toString(), QStringLiteral("Procesori"));
}

void TestRecordset::editOfRowDeletedElsewhere()
{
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
    QVERIFY(other.exec(QStringLiteral("DELETE FROM Oprema WHERE ID=2")));
    QVERIFY_THROWS_EXCEPTION(DbException, rs.update());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Oprema WHERE Naziv='DDR5 32GB'")), 0);
}

void TestRecordset::deleteCurrentRow()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Computers ORDER BY MachineID"));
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
    Recordset rs =
        m_db.openRecordset(QStringLiteral("SELECT * FROM Customers"), RecordsetType::Snapshot);
    QVERIFY(!rs.updatable());
    QVERIFY_THROWS_EXCEPTION(DbException, rs.addNew());
    QVERIFY_THROWS_EXCEPTION(DbException, rs.edit());
    QVERIFY_THROWS_EXCEPTION(DbException, rs.deleteCurrent());
    // A fixed copy: another connection's deletion does not change it.
    OtherConnection other(m_path, password());
    QVERIFY(other.exec(QStringLiteral("DELETE FROM Customers WHERE CustID=3")));
    QVERIFY(rs.findFirst(QStringLiteral("CustID=3")));
    // Aggregates are read-only too.
    Recordset agg = m_db.openRecordset(QStringLiteral("SELECT count(*) AS n FROM Oprema"));
    QVERIFY(!agg.updatable());
    QCOMPARE(agg.field(QStringLiteral("n")).toInt(), Fixture::ProductCount);
}

void TestRecordset::tableWithoutKey()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("DocNumber"));
    QVERIFY(rs.updatable());
    QCOMPARE(rs.fieldNames(),
             (QStringList{QStringLiteral("PredracunBroj"), QStringLiteral("RacunBroj")}));
    rs.edit();
    rs.setField(QStringLiteral("RacunBroj"), rs.field(QStringLiteral("RacunBroj")).toInt() + 1);
    rs.update();
    rs.setBookmark(rs.lastModified());
    QCOMPARE(rs.field(QStringLiteral("RacunBroj")).toInt(), 1);
    QCOMPARE(count(QStringLiteral("SELECT RacunBroj FROM DocNumber")), 1);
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
    QVERIFY_THROWS_EXCEPTION(DbException, rs.update());
    rs.cancelUpdate();
    // Deleted and requisitioned again: the look-up finds the new row.
    QVERIFY(rs.findFirst(QStringLiteral("OpremaID=4")));
    rs.deleteCurrent();
    QVERIFY(!rs.findFirst(QStringLiteral("OpremaID=4")));
    rs.addNew();
    rs.setField(QStringLiteral("ServiceID"), 1);
    rs.setField(QStringLiteral("OpremaID"), 4);
    rs.setField(QStringLiteral("Stanje"), 3.0);
    rs.update();
    QVERIFY(rs.findFirst(QStringLiteral("OpremaID=4")));
    QCOMPARE(rs.field(QStringLiteral("Stanje")).toDouble(), 3.0);
    QCOMPARE(rs.recordCount(), 3);
}

void TestRecordset::fieldsByName()
{
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers WHERE CustID=3"));
    QVERIFY(rs.field(QStringLiteral("FirmName")).isNull());
    QCOMPARE(rs.field(QStringLiteral("surname")).toString(), QStringLiteral("D'Ambrosio"));
    QVERIFY(rs.hasField(QStringLiteral("GivenName")));
    QVERIFY(!rs.hasField(QStringLiteral("Nope")));
    try {
        rs.field(QStringLiteral("Nope"));
        QFAIL("read an unknown field");
    } catch (const DbException& e) {
        QCOMPARE(e.number(), DbErrorNumber::ItemNotFound);
    }
    // Requery sees rows written since the open.
    m_db.execute(QStringLiteral("UPDATE Customers SET FirmName='Dom' WHERE CustID=3"));
    QVERIFY(rs.field(QStringLiteral("FirmName")).isNull());
    rs.requery();
    QCOMPARE(rs.field(QStringLiteral("FirmName")).toString(), QStringLiteral("Dom"));
    rs.close();
    QVERIFY(!rs.isOpen());
}

void TestRecordset::unknownSourceFails()
{
    QVERIFY_THROWS_EXCEPTION(DbException, m_db.openRecordset(QStringLiteral("Kupci")));
    QVERIFY_THROWS_EXCEPTION(DbException,
                             m_db.openRecordset(QStringLiteral("SELECT * FROM Kupci")));
    // A statement always binds its values: a name with an apostrophe needs no quoting.
    Recordset rs = m_db.openRecordset(QStringLiteral("SELECT * FROM Customers WHERE Surname=?"),
                                      RecordsetType::Dynaset, {QStringLiteral("D'Ambrosio")});
    QCOMPARE(rs.recordCount(), 1);
}

DORVANEL_TEST_MAIN(TestRecordset)
#include "tst_recordset.moc"
