/*
 * Exercises the database layer against real files: opening and its failures, one shared connection
 * per path, cache sizing, busy versus damaged, cascades, the UNOCASE collation, nested
 * transactions, saved queries, the presence lock, exclusive opens, replaced files and symbolic
 * links, raw copies of the file, dates, and making new databases. Tests make their own files with
 * createFixture, createEmpty or newFolder and open them with Database::open. A second view of the
 * same file comes from OtherConnection in this process or from an OtherProcess child, which must
 * open its own connection. Fault hooks in Files::Faults make lock-file opens or link calls fail on
 * demand and are reset by the test that sets them.
 */
#include "data/Collation.h"
#include "data/Database.h"
#include "data/DbDate.h"
#include "data/DbInternal.h"
#include "data/Salvage.h"
#include "data/Schema.h"
#include "files/FileCopy.h"
#include "files/FileFaults.h"
#include "files/LockQuery.h"
#include "tests/support/NoFile.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestDatabase;

namespace {

/// Another instance in a child process that holds the database open (exclusively when
/// asked) until it is told to go. Nothing of this process's connections may be open on
/// the file when it is started: the child must make its own.
class HoldingInstance
{
public:
    // m_process is declared before m_opened, so it is built first and its start can initialise
    // m_opened; the child's lambda opens the file, and start's result is kept as opened().
    HoldingInstance(const QString& path, OpenMode mode)
        : m_opened(m_process.start(
              [&] {
                  // Kept open while the parent looks.
                  new Database(Database::open(path, password(), mode));
                  // Reached only when the open did not throw, so an open refused in the child
                  // leaves opened() false.
                  return true;
              },
              true))
    {}
    bool opened() const { return m_opened; }
    void stop() { m_process.stop(); }

private:
    OtherProcess m_process;
    bool m_opened;
};

// Reads the first column of the statement's first row as an int, for counts and single integer
// values.
int count(Database& db, const QString& sql, const QVariantList& params = {})
{
    return db.scalar(sql, params).toInt();
}

} // namespace

// The private slots are declared here and defined out of class; each one ending in _data supplies
// the rows its twin runs with.
class TestDatabaseLayer : public QObject
{
    Q_OBJECT

private slots:
    void openingFailsClearly_data();
    void openingFailsClearly();
    void oneConnectionPerFile();
    void pageCacheFollowsTheFile_data();
    void pageCacheFollowsTheFile();
    void busyIsNotDamaged();
    void cascadingDeletes();
    void namesCompareWithoutLetterCase();
    void sortOrderOfTexts_data();
    void sortOrderOfTexts();
    void forEachRowReadsEveryRowOnce();
    void failingExecuteInTransactionChangesNothing();
    void nestedTransactionRollsBackItsOwnPart();
    void savedQueriesReadBackExactly();
    void instancesQueriesArePrivate();
    void tableDefs();
    void presenceLockAcrossProcesses();
    void presenceNotToBeToldCountsAsOthers_data();
    void presenceNotToBeToldCountsAsOthers();
    void presenceHoldsWhileItsFileIsLookedAt();
    void exclusiveOpenKeepsOthersOut();
    void exclusiveOpenRefusedWhileThisProgramUsesTheFile_data();
    void exclusiveOpenRefusedWhileThisProgramUsesTheFile();
    void replacedFileGetsAFreshConnection();
    void droppedFailuresLeaveTheReportedOne();
    void oneThreadOnly();
    void compactKeepsRowsAndPassword();
    void newDatabaseLeavesOthersFilesAlone();
    void copyFileBytesGivesOneCommittedState_data();
    void copyFileBytesGivesOneCommittedState();
    void copyFileBytesRefusedOnceTheReadTransactionWrote_data();
    void copyFileBytesRefusedOnceTheReadTransactionWrote();
    void linksAreNeverOpened_data();
    void linksAreNeverOpened();
    void integrityCheck();
    void dateForms();
    void newDatabaseRefusesExistingFile();
    void newDatabaseSaysWhyItCannotTakeItsName_data();
    void newDatabaseSaysWhyItCannotTakeItsName();
    void newDbTool();
};

// Each row names the setup, the DbErrorKind expected (kept as an int and compared as one), and
// text the description must contain.
void TestDatabaseLayer::openingFailsClearly_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << "missing" << int(DbErrorKind::Missing) << "Could not find file";
    // A wrong key, an unreadable file and an empty file all produce the same engine message and
    // are all classed as Damaged, unlike a missing file.
    QTest::newRow("wrong key") << "wrongkey" << int(DbErrorKind::Damaged)
                               << "file is encrypted or is not a database";
    QTest::newRow("not a database")
        << "garbage" << int(DbErrorKind::Damaged) << "file is encrypted or is not a database";
    QTest::newRow("emptied file") << "empty" << int(DbErrorKind::Damaged)
                                  << "file is encrypted or is not a database";
}

void TestDatabaseLayer::openingFailsClearly()
{
    QFETCH(QString, what);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // A fresh folder per row, so in the missing row nothing exists at the path.
    QString path = QDir(newFolder()).filePath(QStringLiteral("Vamoris.mdb"));
    QString pw = password();
    if (what == QLatin1String("wrongkey")) {
        // The fixture is made with password(); the open below then uses another key.
        createFixtureAt(path);
        pw = QStringLiteral("not-the-password");
    } else if (what == QLatin1String("garbage")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 8192 bytes of a single letter, which cannot begin a keyed database.
        f.write(QByteArray(8192, 'x'));
    } else if (what == QLatin1String("empty")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Clearing the engine's error list first lets the checks below expect exactly one entry, the
    // one from this failed open.
    DbEngine::clearErrors();
    try {
        Database::open(path, pw);
        QFAIL("the open succeeded");
    } catch (const DbException& e) {
        QCOMPARE(int(e.kind()), kind);
        QVERIFY2(e.description().contains(text), qPrintable(e.description()));
        // The description must not repeat the key that was used.
        QVERIFY(!e.description().contains(pw));
        QCOMPARE(DbEngine::errors().size(), 1);
        QCOMPARE(DbEngine::errors().first().number, e.number());
    }
    // A failed open must not leave behind a file it created for the missing name.
    if (what == QLatin1String("missing"))
        QVERIFY2(!QFile::exists(path), "an open created the missing file");
}

// Opens of one path share a single engine handle and its settings; closing one Database leaves the
// handle working for the other.
void TestDatabaseLayer::oneConnectionPerFile()
{
    const QString path = createFixture();
    Database a = Database::open(path, password());
    Database b = Database::open(path, password());
    QCOMPARE(a.handle(), b.handle());
    // A different key for an open file is refused, as a fresh open would be.
    QVERIFY_THROWS_EXCEPTION(DbException, Database::open(path, QStringLiteral("other")));
    a.close();
    QCOMPARE(count(b, QStringLiteral("SELECT count(*) FROM Customers")), Fixture::CustomerCount);
    // The settings the layer applies on open: foreign keys enforced, the delete journal mode, and
    // a cache size taken from the file's size.
    QCOMPARE(b.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    QCOMPARE(b.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    // A negative cache_size is read by the engine as KiB rather than pages, so the layer's KiB
    // figure appears negated.
    QCOMPARE(b.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong(),
             -DbInternal::cacheKiB(QFileInfo(path).size()));
}

// The rows fix the cache rule: the file's size plus an eighth, never under 32 MB nor over 256 MB.
// For 80 MB that is 80 + 10 = 90 MB, 92160 KiB; for 300 MB the 337.5 MB result is capped to 256
// MB.
void TestDatabaseLayer::pageCacheFollowsTheFile_data()
{
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<qint64>("cacheKiB");
    constexpr qint64 MB = 1024 * 1024;
    // 20 MB plus an eighth is 22.5 MB, under the 32 MB floor.
    QTest::newRow("small file: 32 MB") << 20 * MB << 32 * 1024LL;
    QTest::newRow("80 MB: the file and an eighth") << 80 * MB << 90 * 1024LL;
    QTest::newRow("200 MB") << 200 * MB << 225 * 1024LL;
    QTest::newRow("300 MB: 256 MB") << 300 * MB << 256 * 1024LL;
    QTest::newRow("4 GB: still 256 MB") << 4096 * MB << 256 * 1024LL;
}

void TestDatabaseLayer::pageCacheFollowsTheFile()
{
    QFETCH(qint64, fileBytes);
    QFETCH(qint64, cacheKiB);
    QCOMPARE(DbInternal::cacheKiB(fileBytes), cacheKiB);
}

// A held lock must surface as Busy, both for a write and for an open, and must leave the file
// intact.
void TestDatabaseLayer::busyIsNotDamaged()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    // 50 ms keeps the wait on the held lock short.
    db.setBusyTimeout(50);
    {
        OtherConnection other(path, password());
        // BEGIN EXCLUSIVE in the separate connection keeps every other connection from reading or
        // writing until its ROLLBACK.
        QVERIFY2(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(other.error()));
        try {
            db.execute(QStringLiteral("UPDATE Customers SET City=? WHERE CustID=1"),
                       {QStringLiteral("Niš")});
            QFAIL("the write went through a held lock");
        } catch (const DbException& e) {
            QCOMPARE(e.kind(), DbErrorKind::Busy);
        }
        // An open that meets the lock is busy too, never damaged.
        db.close();
        // The default timeout is process-wide and is what the next open uses, so it is lowered for
        // that open and put back after.
        const int timeout = Database::defaultBusyTimeout();
        Database::setDefaultBusyTimeout(50);
        try {
            Database::open(path, password());
            QFAIL("opened a file another connection holds exclusively");
        } catch (const DbException& e) {
            QCOMPARE(e.kind(), DbErrorKind::Busy);
        }
        Database::setDefaultBusyTimeout(timeout);
        // Releases the lock; the separate connection itself closes at the end of this block.
        other.exec(QStringLiteral("ROLLBACK"));
    }
    // Only after the block is the file free again, so this open and the write below succeed.
    db = Database::open(path, password());
    // The file is healthy: the same write now works.
    QCOMPARE(db.execute(QStringLiteral("UPDATE Customers SET City=? WHERE CustID=1"),
                        {QStringLiteral("Niš")}),
             1);
    QCOMPARE(db.integrityCheck(), QStringLiteral("ok"));
}

// Deleting the customer follows the cascade chain: its computers, their services on machines 1 and
// 2, and that service's invoice rows.
void TestDatabaseLayer::cascadingDeletes()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    QCOMPARE(
        db.execute(QStringLiteral("DELETE FROM Customers WHERE CustID=?"), {Fixture::CustPetrovic}),
        1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Computers WHERE CustID=1")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Services WHERE MachineID IN (1, 2)")),
             0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM InvoiceData WHERE ServiceID=1")), 0);
    // The other customer's rows stay.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Computers")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM InvoiceData")), 1);

    // Requisition rows outlive their products.
    QCOMPARE(db.execute(QStringLiteral("DELETE FROM Oprema WHERE ID=3")), 1);
    // The invoice row still holds OpremaID 3 after its product is gone, so this key neither
    // cascades nor is set to null.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM InvoiceData WHERE OpremaID=3")), 1);

    // Groups and manufacturers take their products with them.
    db.execute(QStringLiteral("DELETE FROM Grupe WHERE ID=1"));
    // Deleting group 1 removes its products; deleting manufacturer 2 then removes the rest,
    // leaving none.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Oprema WHERE IDGrupe=1")), 0);
    db.execute(QStringLiteral("DELETE FROM Proizvodjaci WHERE ID=2"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Oprema")), 0);
}

// UNOCASE ignores letter case for Serbian Latin letters as well as ASCII, and ufold lowers them,
// while the stored text keeps its case.
void TestDatabaseLayer::namesCompareWithoutLetterCase()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    // A name mixing an apostrophe, a hyphen and letters outside ASCII, which must be stored and
    // read back unchanged.
    const QString name = QStringLiteral("O'Šćepanović-Đukić");
    db.execute(QStringLiteral("UPDATE Customers SET Surname=? WHERE CustID=2"), {name});
    QCOMPARE(db.scalar(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=2")).toString(),
             name);
    // The parameter differs from the stored name only in letter case and still matches.
    QCOMPARE(db.scalar(QStringLiteral("SELECT CustID FROM Customers WHERE Surname=? COLLATE "
                                      "UNOCASE"),
                       {QStringLiteral("o'šĆEPANOVIĆ-đUKIĆ")})
                 .toInt(),
             2);
    QCOMPARE(count(db,
                   QStringLiteral("SELECT count(*) FROM Customers WHERE City=? COLLATE UNOCASE"),
                   {QStringLiteral("ŠABAC")}),
             1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT ufold(?)"), {QStringLiteral("ŽAKLINA")}).toString(),
             QStringLiteral("žaklina"));
    // Sorting ignores case: "d'Ambrosio" written in lower case still sorts before "O'...".
    db.execute(QStringLiteral("UPDATE Customers SET Surname='d''ambrosio' WHERE CustID=3"));
    // The doubled quote in the SQL above stores a single apostrophe; the sorted list then starts
    // with that lowercase name.
    Recordset rs = db.openRecordset(
        QStringLiteral("SELECT Surname FROM Customers ORDER BY Surname COLLATE UNOCASE"),
        RecordsetType::Snapshot);
    QStringList order;
    for (; !rs.eof(); rs.moveNext())
        order << rs.field(QStringLiteral("Surname")).toString();
    QCOMPARE(order, (QStringList{QStringLiteral("d'ambrosio"), name, QStringLiteral("Petrović")}));
    // Serbian letters sort right after their base letter, whatever their case.
    const QStringList alphabetical{
        QStringLiteral("Cvetić"), QStringLiteral("čaj"), QStringLiteral("Ćuk"),
        QStringLiteral("dan"),    QStringLiteral("Đak"), QStringLiteral("Sava"),
        QStringLiteral("šuma"),   QStringLiteral("Zec"), QStringLiteral("Žarko")};
    // A TEMP table stays with this connection and is never written to the file's schema.
    db.execute(QStringLiteral("CREATE TEMP TABLE names (n TEXT)"));
    // Inserted from last to first, so the order read back comes from the collation and not from
    // insertion order.
    for (qsizetype i = alphabetical.size() - 1; i >= 0; --i)
        db.execute(QStringLiteral("INSERT INTO names VALUES (?)"), {alphabetical.at(i)});
    Recordset sorted = db.openRecordset(
        QStringLiteral("SELECT n FROM names ORDER BY n COLLATE UNOCASE"), RecordsetType::Snapshot);
    QStringList got;
    for (; !sorted.eof(); sorted.moveNext())
        got << sorted.field(QStringLiteral("n")).toString();
    QCOMPARE(got, alphabetical);
    // The stored schema names no collation of ours, so other tools can read the file.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE "
                                      "'%UNOCASE%'")),
             0);
}

// The texts are raw bytes so that invalid UTF-8 reaches both the QString and the byte comparisons;
// order is the sign of a against b.
void TestDatabaseLayer::sortOrderOfTexts_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("order"); // of a against b
    auto row = [](const char* name, const char* a, const char* b, int order) {
        QTest::newRow(name) << QByteArray(a) << QByteArray(b) << order;
    };
    row("same", "Petrović", "Petrović", 0);
    row("case only", "petroviĆ", "PETROVIĆ", 0);
    // Digits compare one character at a time: '1' is below '3', so "12" sorts before "3".
    row("number after a Serbian letter", "Petrović12", "Petrović3", -1);
    // Š sorts after plain S whatever follows, so Šć comes after Sz.
    row("Serbian letter after its base", "Šćepanović", "Szabo", 1);
    row("č between c and ć", "Čolić", "Ćosić", -1);
    row("đ after d", "Đorđević", "Dz", 1);
    // A text that is a prefix of the other, ignoring case, sorts first.
    row("shorter first", "Ilić", "ILIĆA", -1);
    row("empty first", "", "a", -1);
    row("ASCII case only", "d'ambrosio", "D'AMBROSIO", 0);
    row("ASCII against a capital Serbian letter", "Zec", "Žarko", -1);
    row("outside the first plane", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x81", -1);
    row("Cyrillic case only", "\xD0\x96\xD0\xB0", "\xD0\xB6\xD0\x90", 0);
    // An invalid byte and a truncated sequence each read as one replacement character, so these
    // two texts are equal.
    row("bad bytes both read as one replacement", "ab\xFF", "ab\xC3", 0);
    // The cut sequence still counts as a character, so this text is longer than Ab, equal to it up
    // to there without case, and sorts after.
    row("cut short", "ab\xC4", "Ab", 1);
    row("leading byte-order mark dropped",
        "\xEF\xBB\xBF"
        "a",
        "A", 0);
}

// Four routes must agree on every row: Collation::compare on decoded strings, compareUtf8 on the
// raw bytes, the engine's UNOCASE with the arguments in both orders, and byte comparison of sort
// keys.
void TestDatabaseLayer::sortOrderOfTexts()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, order);
    const QString path = createFixture();
    Database db = Database::open(path, password());
    // The engine's collation of names agrees with the program's comparison, both ways.
    const QString sql = QStringLiteral(
        "SELECT CASE WHEN CAST(?1 AS TEXT) = CAST(?2 AS TEXT) COLLATE UNOCASE THEN 0 "
        "WHEN CAST(?1 AS TEXT) < CAST(?2 AS TEXT) COLLATE UNOCASE THEN -1 ELSE 1 END");
    // qBound folds any negative or positive result to -1 or 1, so only the sign of each comparison
    // is checked.
    const int expected =
        qBound(-1, Collation::compare(QString::fromUtf8(a), QString::fromUtf8(b)), 1);
    QCOMPARE(expected, order);
    QCOMPARE(
        qBound(-1, Collation::compareUtf8(a.constData(), a.size(), b.constData(), b.size()), 1),
        order);
    // The SQL casts both sides to TEXT, the only type a collation applies to, so the bound bytes
    // are compared as text under UNOCASE.
    QCOMPARE(db.scalar(sql, {a, b}).toInt(), order);
    // Swapping the arguments must flip the result, so the collation is antisymmetric on each row.
    QCOMPARE(db.scalar(sql, {b, a}).toInt(), -order);
    // Sort keys of the texts as read order them the same way.
    auto keyOf = [](const QByteArray& t) {
        // Starting from a non-empty key checks that appendSortKey only appends; the prefix both
        // keys share does not change their order.
        QByteArray k("x"); // keys are appended
        Collation::appendSortKey(QString::fromUtf8(t), k);
        return k;
    };
    const QByteArray ka = keyOf(a);
    const QByteArray kb = keyOf(b);
    // QByteArray compares bytewise, the order the sort keys are built for.
    QCOMPARE(ka == kb ? 0 : (ka < kb ? -1 : 1), order);
}

// forEachRow must hand each result row to the callback once, in statement order, with the same
// converted values a snapshot recordset reads.
void TestDatabaseLayer::forEachRowReadsEveryRowOnce()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    db.execute(QStringLiteral("CREATE TABLE t (n INTEGER, s TEXT, d DATETIME)"));
    db.execute(QStringLiteral("INSERT INTO t VALUES (1, 'Šćepanović', '2024-01-05 10:00:00'), "
                              "(2, NULL, NULL), (3, 'c', NULL)"));
    // The rows in the statement's order, with its parameters, as a recordset reads them.
    const QString sql = QStringLiteral("SELECT n, s, d FROM t WHERE n <> ? ORDER BY n DESC");
    // With n <> 3 and descending order the rows come as n = 2, then n = 1.
    QList<QVariantList> rows;
    db.forEachRow(sql, {3}, [&rows](const QVariantList& row) { rows << row; });
    Recordset rs = db.openRecordset(sql, RecordsetType::Snapshot, {3});
    QCOMPARE(rows.size(), 2);
    for (const QVariantList& row : rows) {
        QCOMPARE(row.size(), 3);
        // Each row is compared field by field with the recordset's current row, which then moves
        // on.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(row.at(i), rs.field(i));
        rs.moveNext();
    }
    // Row 1 is n = 1, whose DATETIME text comes back as a QDateTime.
    QCOMPARE(rows.at(1).at(2).typeId(), QMetaType::QDateTime);
    // Row 0 is n = 2, whose NULL text stays null.
    QVERIFY(rows.at(0).at(1).isNull());
    // A statement that fails reports it.
    QVERIFY_THROWS_EXCEPTION(DbException, db.forEachRow(QStringLiteral("SELECT * FROM nowhere"), {},
                                                        [](const QVariantList&) {}));
}

// Errors must leave nothing behind, whether a single statement fails or a later statement inside a
// Transaction throws.
void TestDatabaseLayer::failingExecuteInTransactionChangesNothing()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    // A statement that fails half way changes none of its rows.
    QVERIFY_THROWS_EXCEPTION(DbException,
                             db.execute(QStringLiteral("UPDATE InvoiceData SET OpremaID=1 WHERE "
                                                       "ServiceID=1")));
    // The one row with OpremaID 2 is still there, so the failed UPDATE changed no row.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM InvoiceData WHERE OpremaID=2")), 1);
    try {
        // Leaving this block by the exception destroys t uncommitted, which must also undo the
        // Oprema update made before the failing insert.
        Transaction t(db);
        db.execute(QStringLiteral("UPDATE Oprema SET Naziv='X'"));
        // Customer 99 does not exist, so the foreign key check fails, reported as a Constraint
        // error of kind Other.
        db.execute(QStringLiteral("INSERT INTO Computers (CustID, MachineName) VALUES (99, 'x')"));
        t.commit();
        QFAIL("a row without its customer was written");
    } catch (const DbException& e) {
        QCOMPARE(e.kind(), DbErrorKind::Other);
        QCOMPARE(e.number(), DbErrorNumber::Constraint);
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Oprema WHERE Naziv='X'")), 0);
    // execute returns the number of rows changed, and recordsAffected repeats that count
    // afterwards.
    QCOMPARE(db.execute(QStringLiteral("UPDATE Oprema SET Stanje=Stanje+1")),
             Fixture::ProductCount);
    QCOMPARE(db.recordsAffected(), Fixture::ProductCount);
}

// Both Database values share one handle, so the Transaction on other nests inside the one on db,
// and its rollback undoes only its own update.
void TestDatabaseLayer::nestedTransactionRollsBackItsOwnPart()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    Database other = Database::open(path, password());
    {
        Transaction outer(db);
        db.execute(QStringLiteral("UPDATE Grupe SET Grupa='A' WHERE ID=1"));
        {
            Transaction inner(other);
            other.execute(QStringLiteral("UPDATE Grupe SET Grupa='B' WHERE ID=2"));
        } // rolled back
        outer.commit();
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT Grupa FROM Grupe WHERE ID=1")).toString(),
             QStringLiteral("A"));
    // Group 2 keeps its fixture name: the inner transaction, left without commit, was undone while
    // the outer commit kept group 1's change.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Grupa FROM Grupe WHERE ID=2")).toString(),
             QStringLiteral("Memorije"));
    // A handle closed while its transaction is open: the transaction still ends cleanly.
    {
        Transaction t(other);
        other.execute(QStringLiteral("UPDATE Grupe SET Grupa='C' WHERE ID=3"));
        // Closing other here leaves the shared handle open through db; the Transaction's end at
        // the brace still rolls back, as group 3's name below shows.
        other.close();
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(db.scalar(QStringLiteral("SELECT Grupa FROM Grupe WHERE ID=3")).toString(),
             QStringLiteral("Hard diskovi"));
}

// Saved queries are read back character for character, named without letter case, left unchanged
// by a rejected text, and seen by other connections unless made for this instance.
void TestDatabaseLayer::savedQueriesReadBackExactly()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    // The fixture holds exactly one saved query.
    QCOMPARE(db.queryDefNames(), QStringList{QStringLiteral("OpremaGrupe")});
    QVERIFY(db.queryDefSql(QStringLiteral("OpremaGrupe")).startsWith(QLatin1String("SELECT")));

    // Parentheses and the trailing semicolon must survive storage untouched.
    const QString sql = QStringLiteral("SELECT * FROM Customers WHERE (((Customers.CustID) IN "
                                       "(SELECT CustID FROM Computers)));");
    // With true the query belongs to this instance; the next test shows such a query never reaches
    // the file.
    db.createQueryDef(QStringLiteral("QDCustomers0"), sql, true);
    QCOMPARE(db.queryDefCount(), 2);
    QCOMPARE(db.queryDefName(1), QStringLiteral("QDCustomers0"));
    QCOMPARE(db.queryDefSql(QStringLiteral("QDCustomers0")), sql);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM QDCustomers0")), 2);
    // A name differing only in letter case counts as taken.
    QVERIFY_THROWS_EXCEPTION(DbException,
                             db.createQueryDef(QStringLiteral("qdcustomers0"), sql, true));

    db.setQueryDefSql(QStringLiteral("QDCustomers0"), QStringLiteral("SELECT * FROM Customers"));
    QCOMPARE(db.queryDefSql(QStringLiteral("QDCustomers0")),
             QStringLiteral("SELECT * FROM Customers"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM QDCustomers0")),
             Fixture::CustomerCount);
    // A text the engine refuses leaves the query as it was.
    QVERIFY_THROWS_EXCEPTION(DbException, db.setQueryDefSql(QStringLiteral("QDCustomers0"),
                                                            QStringLiteral("SELEC nonsense")));
    QCOMPARE(db.queryDefSql(QStringLiteral("QDCustomers0")),
             QStringLiteral("SELECT * FROM Customers"));

    // Once deleted, asking for its text throws rather than returning an empty string.
    db.deleteQueryDef(QStringLiteral("QDCustomers0"));
    QVERIFY(!db.hasQueryDef(QStringLiteral("QDCustomers0")));
    QVERIFY_THROWS_EXCEPTION(DbException, db.queryDefSql(QStringLiteral("QDCustomers0")));

    // Stored queries are seen by every connection.
    db.createQueryDef(QStringLiteral("Stalni"), QStringLiteral("SELECT * FROM Grupe"));
    OtherConnection other(path, password());
    // OtherConnection returns values as text, hence the string "3" for the three groups.
    QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM Stalni")), QStringLiteral("3"));
}

// A query made with true lives only in this connection: another connection may hold its own TEMP
// view of the same name, and changes on either side do not reach the other.
void TestDatabaseLayer::instancesQueriesArePrivate()
{
    const QString path = createFixture();
    {
        Database db = Database::open(path, password());
        db.createQueryDef(QStringLiteral("QDServices0"),
                          QStringLiteral("SELECT * FROM Services WHERE MachineID=1"), true);
        // Another instance has its own query of the same name with another text.
        OtherConnection other(path, password());
        QVERIFY(other.exec(QStringLiteral("CREATE TEMP VIEW QDServices0 AS SELECT * FROM "
                                          "Services WHERE MachineID=3")));
        // The other connection's view counts one service and db's query counts two, under the same
        // name.
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM QDServices0")),
                 QStringLiteral("1"));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM QDServices0")), 2);
        // Changing db's text leaves the other connection's view as it was.
        db.setQueryDefSql(QStringLiteral("QDServices0"), QStringLiteral("SELECT * FROM Services"));
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM QDServices0")),
                 QStringLiteral("1"));
        // The fixture's saved query plus this one.
        QCOMPARE(db.queryDefCount(), 2);
    }
    // Nothing of the instance is left in the file.
    OtherConnection after(path, password());
    // With every connection closed only one view is left in the schema, so nothing of the
    // instance's query was stored.
    QCOMPARE(after.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='view'")),
             QStringLiteral("1"));
}

// Table names match without letter case, a recreated table goes last in tableNames, and
// engine-internal tables are hidden.
void TestDatabaseLayer::tableDefs()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    QVERIFY(db.hasTable(QStringLiteral("docnumber")));
    db.execute(QStringLiteral("DROP TABLE DocNumber"));
    QVERIFY(!db.tableNames().contains(QStringLiteral("DocNumber")));
    // createLongTable makes a table of the named columns; the INSERT below shows they hold
    // integers.
    db.createLongTable(QStringLiteral("DocNumber"),
                       {QStringLiteral("PredracunBroj"), QStringLiteral("RacunBroj")});
    QCOMPARE(db.tableNames().last(), QStringLiteral("DocNumber"));
    // sqlite_sequence is internal to the engine and is not listed.
    QVERIFY(!db.tableNames().contains(QStringLiteral("sqlite_sequence")));
    db.execute(QStringLiteral("INSERT INTO DocNumber VALUES (0, 0)"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT typeof(RacunBroj) FROM DocNumber")).toString(),
             QStringLiteral("integer"));
}

// Presence counts other processes only: a child's connection is seen until it stops, while two
// handles in this process never count.
void TestDatabaseLayer::presenceLockAcrossProcesses()
{
    const QString path = createFixture();
    QVERIFY(!Database::othersConnectedTo(path));
    {
        // A child process holding a shared open; this process has no connection to the file yet,
        // as HoldingInstance requires.
        HoldingInstance other(path, OpenMode::Shared);
        QVERIFY(other.opened());
        QVERIFY(Database::othersConnectedTo(path));
        Database db = Database::open(path, password());
        QVERIFY(db.othersConnected());
        QVERIFY(!db.exclusiveAccess());
        // Once the child ends, its hold is gone and this handle alone has the file.
        other.stop();
        QVERIFY(!db.othersConnected());
        QVERIFY(db.exclusiveAccess());
    }
    // This process's own handles never count as others.
    Database a = Database::open(path, password());
    Database b = Database::open(path, password());
    QVERIFY(!Database::othersConnectedTo(path));
    QVERIFY(!a.othersConnected());
}

// Each row says what keeps the lock file from being read and the text the answer must give for it.
void TestDatabaseLayer::presenceNotToBeToldCountsAsOthers_data()
{
    // lockFile: what keeps the lock file from being looked at; reason: what the answer
    // says of it, besides its name.
    QTest::addColumn<QString>("lockFile");
    QTest::addColumn<QString>("reason");
    // The C library's text for EACCES, which the answer must contain.
    QTest::newRow("connected here, no lock file to be had")
        << "not to be had" << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("a lock file its user may not read")
        << "unreadable" << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("a named pipe at the lock file's name") << "fifo"
                                                          << "is a named pipe (FIFO)";
}

void TestDatabaseLayer::presenceNotToBeToldCountsAsOthers()
{
    // Whether another instance is connected cannot be told: that is no "no one", and
    // the answer says why.
    QFETCH(QString, lockFile);
    QFETCH(QString, reason);
    const QString path = createFixture();
    // The lock file sits beside the database, named after it with .lck added.
    const QString lock = path + QStringLiteral(".lck");
    // The guard turns the lock-file fault off however the test leaves, so no later test inherits
    // it.
    const auto noFault = qScopeGuard([] { Files::Faults::failLockFile(0); });
    bool others = false;
    QString why;
    if (lockFile == QLatin1String("not to be had")) {
        // From here every lock-file open fails with EACCES, even this process's own.
        Files::Faults::failLockFile(EACCES);
        {
            Database db = Database::open(path, password());
            others = db.othersConnected(&why);
            QString said;
            // The static check and the handle's own check must give the same reason.
            QVERIFY(Database::othersConnectedTo(path, &said));
            QCOMPARE(said, why);
        }
        // Nor is the file had alone.
        try {
            // An exclusive open needs the lock file, so it is refused too, and its message carries
            // the same reason.
            Database::open(path, password(), OpenMode::Exclusive);
            QFAIL("opened exclusively with no lock file");
        } catch (const DbException& e) {
            QVERIFY2(e.description().contains(why), qPrintable(e.description()));
        }
    } else if (lockFile == QLatin1String("fifo")) {
        QFile::remove(lock);
        // NoFile::make puts something other than a plain file at the lock file's name, here a
        // named pipe.
        QVERIFY(NoFile::make(lockFile, lock));
        others = Database::othersConnectedTo(path, &why);
    } else {
        // A lock file left by a workstation, which this user may not read: its mode keeps
        // everyone out but the superuser, who reads every file, so as root the look is
        // made by a process of another user.
        Database::open(path, password()).close();
        // The open and close above leave the lock file in place.
        QVERIFY(QFileInfo::exists(lock));
        // Mode 0 leaves no read permission for anyone but the superuser.
        QCOMPARE(::chmod(QFile::encodeName(lock).constData(), 0), 0);
        const auto account = OtherUsers::account("dorvanel-other");
        // When the named account is missing, fixed ids are used instead.
        const uid_t uid = account ? account->first : 46002;
        const gid_t gid = account ? account->second : 46002;
        OtherProcess look;
        QVERIFY(look.run([&](OtherProcess::Child& child) {
            // Running as root, the child drops its supplementary groups, then its group, then its
            // user; after setuid the other two calls would no longer be allowed. Exit 126 says the
            // switch failed.
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
                return 126;
            QString said;
            const bool answer = Database::othersConnectedTo(path, &said);
            // Sends 1 or 0 for the answer followed by the reason, which the parent splits after
            // the first byte.
            child.tell((answer ? "1" : "0") + said.toUtf8());
            return 0;
        }));
        QByteArray told;
        const int code = look.finish(&told);
        if (code == 126)
            QSKIP("Root could not act as another user of this machine.");
        QCOMPARE(code, 0);
        others = told.startsWith('1');
        why = QString::fromUtf8(told.mid(1));
    }
    QVERIFY(others);
    QVERIFY2(why.contains(QStringLiteral("Vamoris.mdb.lck")) && why.contains(reason),
             qPrintable(why));
}

// This process holds the database open; a child then asks whether others hold the lock file and
// must hear yes.
void TestDatabaseLayer::presenceHoldsWhileItsFileIsLookedAt()
{
    // The presence lock is the lock file's own open's: another open of the file here,
    // closed again (a look at it), leaves it held.
    const QString path = createFixture();
    const QString lock = path + QStringLiteral(".lck");
    Database db = Database::open(path, password());
    {
        // Opened and closed at once: a lock owned per process and file, as POSIX record locks are,
        // would end at this close.
        QFile look(lock);
        QVERIFY(look.open(QIODevice::ReadOnly));
    }
    OtherProcess other;
    // The child's answer is start's result, so the child must see this process as present.
    QVERIFY(other.start([&] { return Files::othersLock(lock).others; }, false));
}

// An exclusive open is refused while another process shares the file; a shared open in this
// process joins an exclusive one; an exclusive child keeps a shared child out.
void TestDatabaseLayer::exclusiveOpenKeepsOthersOut()
{
    const QString path = createFixture();
    {
        HoldingInstance other(path, OpenMode::Shared);
        QVERIFY(other.opened());
        try {
            // Busy, not Damaged: the file is sound, only in use.
            Database::open(path, password(), OpenMode::Exclusive);
            QFAIL("opened exclusively while another instance is connected");
        } catch (const DbException& e) {
            QCOMPARE(e.kind(), DbErrorKind::Busy);
        }
    }
    {
        // Shared opens made while holding the file exclusively (a compact) share it.
        Database exclusive = Database::open(path, password(), OpenMode::Exclusive);
        // A shared open here reuses the exclusive handle instead of being refused.
        Database shared = Database::open(path, password());
        QCOMPARE(shared.handle(), exclusive.handle());
        shared.close();
        exclusive.close();
    }
    {
        // Succeeds only if the earlier exclusive hold ended when its handle closed.
        Database exclusive = Database::open(path, password(), OpenMode::Exclusive);
        exclusive.close();
    }
    // The exclusive hold ends when its handle closes; while held, others stay out.
    {
        HoldingInstance holder(path, OpenMode::Exclusive);
        QVERIFY(holder.opened());
        QVERIFY(Database::othersConnectedTo(path));
        HoldingInstance second(path, OpenMode::Shared);
        // The second child's open fails, so its lambda never returns true.
        QVERIFY(!second.opened());
    }
    // Both holders are gone by now, so a shared open in a child succeeds again.
    HoldingInstance later(path, OpenMode::Shared);
    QVERIFY(later.opened());
}

void TestDatabaseLayer::exclusiveOpenRefusedWhileThisProgramUsesTheFile_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("another handle") << "handle";
    QTest::newRow("a recordset of a closed handle") << "recordset";
    QTest::newRow("a copy of a recordset") << "copy";
    QTest::newRow("a transaction of a closed handle") << "transaction";
}

// The row picks what alone keeps the file in use once db is closed: the handle itself, a
// recordset, a copy of a closed recordset, or a transaction.
void TestDatabaseLayer::exclusiveOpenRefusedWhileThisProgramUsesTheFile()
{
    QFETCH(QString, holder);
    const QString path = createFixture();
    Database db = Database::open(path, password());
    Recordset rs;
    Recordset copy;
    std::optional<Transaction> t;
    if (holder == QLatin1String("recordset") || holder == QLatin1String("copy"))
        rs = db.openRecordset(QStringLiteral("Grupe"));
    if (holder == QLatin1String("copy")) {
        // The copy outlives the original's close and must keep the file in use on its own.
        copy = rs;
        rs.close();
    }
    if (holder == QLatin1String("transaction"))
        t.emplace(db);
    // For every row but handle, db is closed so only the chosen holder remains.
    if (holder != QLatin1String("handle"))
        db.close();
    // What holds the file exclusively may replace it (a repair, a restore): the
    // holder would be left writing to the file that was replaced.
    try {
        Database::open(path, password(), OpenMode::Exclusive);
        QFAIL("opened exclusively while this program still uses the file");
    } catch (const DbException& e) {
        QCOMPARE(e.kind(), DbErrorKind::Busy);
        QVERIFY2(e.description().contains(QLatin1String("still in use in this program")), e.what());
    }
    // Every holder is released, the transaction by rollback, before the exclusive open is tried
    // again.
    db.close();
    rs.close();
    copy.close();
    if (t)
        t->rollback();
    t.reset();
    Database exclusive = Database::open(path, password(), OpenMode::Exclusive);
    QVERIFY(exclusive.isOpen());
}

// A file swapped under an open connection: later opens must get a new connection to the new file,
// and the old handle must refuse writes, naming the replacement.
void TestDatabaseLayer::replacedFileGetsAFreshConnection()
{
    const QString path = createFixture();
    // The file that takes its place, with a row the old one does not have.
    const QString replacement = createFixture();
    {
        Database r = Database::open(replacement, password());
        r.execute(QStringLiteral("INSERT INTO Grupe (Grupa) VALUES ('Iz kopije')"));
    }
    Database old = Database::open(path, password());
    // The recordset keeps the old connection in use across the swap.
    Recordset rs = old.openRecordset(QStringLiteral("Grupe"));
    // Remove then rename puts a different file under the same path while the old connection still
    // has the removed one.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(replacement, path));

    // A later open reads and writes the new file, never through the old connection.
    Database fresh = Database::open(path, password());
    // A different handle shows the layer noticed the file at the path is no longer the one it
    // opened.
    QVERIFY(fresh.handle() != old.handle());
    QCOMPARE(count(fresh, QStringLiteral("SELECT count(*) FROM Grupe WHERE Grupa='Iz kopije'")), 1);
    QCOMPARE(fresh.execute(QStringLiteral("UPDATE Grupe SET Grupa='Kablovi' WHERE ID=1")), 1);
    Recordset groups = fresh.openRecordset(QStringLiteral("Grupe"));
    groups.edit();
    groups.setField(QStringLiteral("Grupa"), QStringLiteral("Procesori"));
    groups.update();
    // Once the fresh handle exists, a further open reuses it.
    QCOMPARE(Database::open(path, password()).handle(), fresh.handle());
    // The old handle says what happened instead of blaming file permissions.
    try {
        old.execute(QStringLiteral("UPDATE Grupe SET Grupa='X' WHERE ID=2"));
        QFAIL("wrote to a file that is no longer the database");
    } catch (const DbException& e) {
        QVERIFY2(e.description().contains(QLatin1String("replaced")), e.what());
    }
    // Nothing of the refused write is in the new file.
    QCOMPARE(count(fresh, QStringLiteral("SELECT count(*) FROM Grupe WHERE Grupa='X'")), 0);
}

// Only the failure that reaches the caller stays in the engine's error list: a dropped exception
// and a rollback that fails during unwinding add nothing.
void TestDatabaseLayer::droppedFailuresLeaveTheReportedOne()
{
    const QString path = createFixture();
    Database db = Database::open(path, password());
    DbEngine::clearErrors();
    // An exception made and dropped is no failure of the layer.
    {
        // Constructing the exception without throwing it must log nothing.
        const DbException dropped(DbErrorKind::Other, 3021, QStringLiteral("No current record."));
        Q_UNUSED(dropped);
    }
    QVERIFY(DbEngine::errors().isEmpty());
    QList<DbErrorEntry> reported;
    try {
        // Two nested transactions on one handle, so unwinding ends both.
        Transaction outer(db);
        Transaction inner(db);
        db.execute(QStringLiteral("UPDATE Grupe SET Grupa='A' WHERE ID=1"));
        // Ended behind the transaction's back: its rollback at unwinding fails.
        db.execute(QStringLiteral("RELEASE dorvanel_2"));
        // The failure that is thrown and caught below.
        db.execute(QStringLiteral("UPDATE Nepostojeca SET x=1"));
        QFAIL("wrote to a table that does not exist");
    } catch (const DbException& e) {
        reported = e.entries();
        // Exactly one entry, matching the thrown exception by number and text, despite the failed
        // rollback during unwinding.
        QCOMPARE(DbEngine::errors().size(), 1);
        QCOMPARE(DbEngine::errors().first().number, e.number());
        QCOMPARE(DbEngine::errors().first().description, e.description());
    }
    QVERIFY(reported.first().description.contains(QLatin1String("Nepostojeca")));
    QVERIFY(!db.inTransaction());
    // The update to group 1 is gone: unwinding still undid the outer transaction.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Grupa FROM Grupe WHERE ID=1")).toString(),
             QStringLiteral("Procesori"));
    // A nested transaction left open when its outer one commits ends with it.
    {
        Transaction outer(db);
        Transaction inner(db);
        db.execute(QStringLiteral("UPDATE Grupe SET Grupa='B' WHERE ID=1"));
        // Committing the outer one with the inner still open commits both, as B below shows.
        outer.commit();
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(db.scalar(QStringLiteral("SELECT Grupa FROM Grupe WHERE ID=1")).toString(),
             QStringLiteral("B"));
    // The earlier reported failure is still the list's first entry.
    QCOMPARE(DbEngine::errors().first().description, reported.first().description);
    // errorLines writes each entry as [number] text and joins the entries with CR LF.
    QCOMPARE(DbEngine::errorLines({{3049, QStringLiteral("Disk full")}, {26, QStringLiteral("x")}}),
             QStringLiteral("[3049] Disk full\r\n[26] x"));
}

// The layer must stop the process when used from a thread other than its own; the check runs in a
// forked child so the stop does not end the test run.
void TestDatabaseLayer::oneThreadOnly()
{
    const QString path = createFixture();
    // From another thread the layer stops the program at once (in a child process).
    const pid_t pid = ::fork();
    // fork copies only the calling thread, so the child starts with just this one and then makes
    // another.
    if (pid == 0) {
        // The child's fatal message and stack dump are expected: keep them out of the log.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        // The exception is swallowed so that only the layer's own stop can end the child
        // abnormally.
        std::thread other([&path] {
            try {
                Database::open(path, password());
            } catch (...) {
            }
        });
        // If the layer lets the open through, the child goes on to exit with 0, which the parent
        // counts as a failure; _exit skips the exit handlers inherited from the parent.
        other.join();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Passes when the child died of a signal or exited with a nonzero status.
    QVERIFY2(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0),
             "a database opened from another thread went unnoticed");
}

// stopAt -1 never matches a block index, so the receiver accepts every block.
void TestDatabaseLayer::copyFileBytesGivesOneCommittedState_data()
{
    // around: the transaction the copy is asked for in; stopAt: the block after which
    // the receiver refuses (-1 never).
    QTest::addColumn<QString>("around");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<bool>("copied");
    QTest::newRow("no transaction open") << "none" << -1 << true;
    QTest::newRow("inside a read transaction") << "read" << -1 << true;
    // The receiver refuses the first block, so copyFileBytes reports false.
    QTest::newRow("receiver stops") << "none" << 0 << false;
}

// copyFileBytes must deliver the file as one committed state: writers are kept out for the whole
// copy, a caller's read transaction is left open, and a write transaction refuses it.
void TestDatabaseLayer::copyFileBytesGivesOneCommittedState()
{
    QFETCH(QString, around);
    QFETCH(int, stopAt);
    QFETCH(bool, copied);
    const QString path = createFixture();
    {
        // Some megabytes, so that the copy takes several blocks.
        Database db = Database::open(path, password());
        // A 3,000,000-byte zero blob makes the file several MB, more than one block.
        db.execute(QStringLiteral("CREATE TABLE filler (b BLOB)"));
        db.execute(QStringLiteral("INSERT INTO filler VALUES (zeroblob(3000000))"));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes on disk before any copy, which a full copy must reproduce.
    const QByteArray before = file.readAll();
    file.close();

    Database db = Database::open(path, password());
    OtherConnection other(path, password());
    std::optional<ReadTransaction> read;
    if (around == QStringLiteral("read"))
        read.emplace(db);
    QByteArray bytes;
    int blocks = 0;
    QString otherWrite;
    // On the first block the separate connection tries to write; it must be refused while the copy
    // runs.
    const bool result = db.copyFileBytes([&](QByteArrayView block) {
        // No one commits into the middle of the copy.
        if (blocks == 0)
            otherWrite = other.exec(QStringLiteral("UPDATE Customers SET City='Niš'"))
                             ? QStringLiteral("written")
                             : other.error();
        bytes.append(block);
        // blocks++ != stopAt: with stopAt 0 the first call returns false and the copy ends; with
        // -1 every call returns true.
        return blocks++ != stopAt;
    });
    QCOMPARE(result, copied);
    // The write is attempted in every row, since the first block always arrives, even where the
    // receiver stops there.
    QCOMPARE(otherWrite, QStringLiteral("database is locked"));
    if (copied) {
        QVERIFY(blocks > 1);
        QCOMPARE(bytes, before);
    }
    // The caller's read transaction is still its own to end; one of the copy's own
    // is over, and others may write again.
    QCOMPARE(db.inTransaction(), read.has_value());
    read.reset();
    // With the copy and the read transaction over, the separate connection can write.
    QVERIFY2(other.exec(QStringLiteral("UPDATE Customers SET City='Niš'")),
             qPrintable(other.error()));

    // Inside a transaction, changed pages may already be in the file: refused.
    Transaction t(db);
    // The write transaction has changed pages, so the copy is refused.
    db.execute(QStringLiteral("DELETE FROM filler"));
    QVERIFY_THROWS_EXCEPTION(DbException, db.copyFileBytes([](QByteArrayView) { return true; }));
    t.rollback();
    // The rollback restored the filler row, so the refused copy changed nothing.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM filler")), 1);
}

void TestDatabaseLayer::copyFileBytesRefusedOnceTheReadTransactionWrote_data()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("a nested transaction released into it") << true;
    QTest::newRow("a statement that wrote") << false;
}

void TestDatabaseLayer::copyFileBytesRefusedOnceTheReadTransactionWrote()
{
    // Nothing is committed until the read transaction ends, but with a small cache the
    // changed pages are already in the file: a copy now would hold uncommitted bytes.
    QFETCH(bool, nested);
    const QString path = createFixture();
    Database db = Database::open(path, password());
    // Two pages of cache force changed pages out to the file before any commit.
    db.execute(QStringLiteral("PRAGMA cache_size=2"));
    // Gathers every block into one array, accepting each.
    const auto copy = [&db] {
        QByteArray bytes;
        db.copyFileBytes([&](QByteArrayView block) {
            bytes.append(block);
            return true;
        });
        return bytes;
    };
    // The read transaction is open from construction; end() below finishes it.
    std::optional<ReadTransaction> read(std::in_place, db);
    const QByteArray committed = copy(); // only read so far: allowed
    // hex of 300 random bytes writes 600 characters into every customer, enough to spill pages
    // with the small cache.
    const QString write = QStringLiteral("UPDATE Customers SET City = hex(randomblob(300))");
    // In the nested row the inner Transaction commits, which releases its writes into the read
    // transaction rather than committing them to the file.
    if (nested) {
        Transaction t(db);
        db.execute(write);
        t.commit();
    } else {
        db.execute(write);
    }
    QVERIFY_THROWS_EXCEPTION(DbException, copy());
    // The refused copy leaves the read transaction open.
    QVERIFY(db.inTransaction());
    // Ending it commits the writes; reset then drops the object.
    read->end();
    read.reset();
    // Once the read transaction ends its writes are committed, and a copy takes them.
    const QByteArray after = copy();
    QVERIFY(after != committed);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The copy matches the file as it now stands.
    QCOMPARE(after, file.readAll());
}

void TestDatabaseLayer::newDatabaseLeavesOthersFilesAlone()
{
    // The new file is written under a name of its own made for it: a file of someone
    // else's under the name new files once had stays, and nothing is left beside it.
    const QDir folder(newFolder());
    const QString path = folder.filePath(QStringLiteral("Vamoris.mdb"));
    // A name a new file could once have used as its working file, built from this process's id and
    // holding someone else's data here.
    const QString theirs = folder.filePath(
        QStringLiteral(".Vamoris.mdb.%1.new").arg(QCoreApplication::applicationPid()));
    {
        QFile f(theirs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("someone else's");
    }
    // The new database must neither overwrite nor remove that file.
    createNewDatabase(path, password(), false);
    QFile f(theirs);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("someone else's"));
    QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
    left.sort();
    // Sorted, only that file and the new database remain: no working file is left behind.
    QCOMPARE(left, (QStringList{QFileInfo(theirs).fileName(), QStringLiteral("Vamoris.mdb")}));
}

// A compact copies every row of a sound file into a newly created file; the copy keeps the
// password, the saved query, user_version, the autonumber sequence and the cascades.
void TestDatabaseLayer::compactKeepsRowsAndPassword()
{
    const QString path = createFixture();
    // The target is in another folder, under a name of its own.
    const QString target = QDir(newFolder()).filePath(QStringLiteral("Vamoris.$$1"));
    {
        Database db = Database::open(path, password());
        // Insert then delete uses up one group number, which the copy must not hand out again.
        db.execute(QStringLiteral("INSERT INTO Grupe (Grupa) VALUES ('Kablovi')"));
        db.execute(QStringLiteral("DELETE FROM Grupe WHERE Grupa='Kablovi'"));
        db.execute(QStringLiteral("PRAGMA user_version=7"));
    }
    // The compact: every row of a sound file salvaged into a new file of the schema.
    createNewDatabase(target, password(), false);
    // Creating over an existing target is refused.
    QVERIFY_THROWS_EXCEPTION(DbException, createNewDatabase(target, password(), false));
    {
        Database source = Database::open(path, password());
        Database copy = Database::open(target, password());
        // salvageDatabase returns what it could not carry over; an empty result means every row
        // arrived.
        QVERIFY(salvageDatabase(source, copy).isEmpty());
    }
    // A wrong key is refused, so the copy is keyed with the same password.
    QVERIFY_THROWS_EXCEPTION(DbException, Database::open(target, QStringLiteral("wrong")));
    Database db = Database::open(target, password());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Customers")), Fixture::CustomerCount);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM InvoiceData")),
             Fixture::RequisitionCount);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=3")).toString(),
             QStringLiteral("D'Ambrosio"));
    QCOMPARE(db.queryDefNames(), QStringList{QStringLiteral("OpremaGrupe")});
    QCOMPARE(count(db, QStringLiteral("PRAGMA user_version")), 7);
    // Auto-numbers go on from where they were, not reusing the deleted group's number.
    Recordset rs = db.openRecordset(QStringLiteral("Grupe"));
    rs.addNew();
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), 5);
    // The new row is dropped without being written.
    rs.cancelUpdate();
    // The cascades survive.
    db.execute(QStringLiteral("DELETE FROM Customers"));
    // Deleting all customers empties Services through the cascades, so the copy kept them.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Services")), 0);
    QCOMPARE(db.integrityCheck(), QStringLiteral("ok"));
}

void TestDatabaseLayer::linksAreNeverOpened_data()
{
    // at: the name the link is planted under ("db" for the database itself, else the
    // suffix of the file beside it); target: what the link points at.
    QTest::addColumn<QString>("at");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("journal, empty file") << "-journal" << QByteArray() << false;
    // The explicit length keeps the bytes after the leading NUL; a QByteArray from a bare const
    // char* would stop at it.
    QTest::newRow("journal, file starting with NUL")
        << "-journal" << QByteArray("\0another user's data", 21) << false;
    QTest::newRow("journal, text file") << "-journal" << QByteArray("notes\n") << false;
    // Dangling: the target is never written, so the link points at nothing.
    QTest::newRow("journal, dangling") << "-journal" << QByteArray() << true;
    // The part before the space names the file; " before" means the link is planted before the
    // database opens.
    QTest::newRow("journal, there before the open")
        << "-journal before" << QByteArray("\0another user's data", 21) << false;
    // The link replaces the database file itself, which is moved aside first.
    QTest::newRow("database itself") << "db" << QByteArray("another user's data") << false;
}

void TestDatabaseLayer::linksAreNeverOpened()
{
    // A member of a shared group folder plants a link under a name the engine opens:
    // the write (or the open) is refused with a message naming the link, and the file
    // it points at is never created, written or removed.
    QFETCH(QString, at);
    QFETCH(QByteArray, target);
    QFETCH(bool, dangling);
    const QString path = createFixture();
    const QString victim = QDir(newFolder()).filePath(QStringLiteral("victim"));
    if (!dangling) {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(target);
    }
    // The planted name is the database path itself, or the path plus the row's suffix with any "
    // before" cut off.
    const QString planted = at == QLatin1String("db") ? path : path + at.section(u' ', 0, 0);
    Database db;
    if (at == QLatin1String("db")) {
        QVERIFY(QFile::rename(path, path + QStringLiteral(".aside")));
        QVERIFY(QFile::link(victim, planted));
    } else if (at.endsWith(QLatin1String("before"))) {
        QVERIFY(QFile::link(victim, planted));
    } else {
        // Opened first and linked after, so the journal link is met only when the write below
        // needs a journal.
        db = Database::open(path, password());
        QVERIFY(QFile::link(victim, planted));
    }
    try {
        if (db.isOpen()) {
            // A write transaction makes the engine create the journal at the planted name.
            Transaction t(db);
            db.execute(QStringLiteral("UPDATE DocNumber SET RacunBroj = RacunBroj + 1"));
            t.commit();
        } else {
            // The other rows meet the link at the open itself.
            db = Database::open(path, password());
        }
        QFAIL("the engine went through the link");
    } catch (const DbException& e) {
        QVERIFY2(e.description().contains(QStringLiteral("symbolic link")) &&
                     e.description().contains(planted),
                 qPrintable(e.description()));
    }
    // The refused operation neither replaced nor removed the link.
    QCOMPARE(QFileInfo(planted).isSymLink(), true);
    // The link's target must be exactly as before: still absent, or holding its original bytes.
    if (dangling) {
        QVERIFY(!QFileInfo::exists(victim));
    } else {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), target);
    }
    // Once the link is gone the database works as before.
    QVERIFY(QFile::remove(planted));
    // The database is put back from .aside for the row that moved it.
    if (at == QLatin1String("db"))
        QVERIFY(QFile::rename(path + QStringLiteral(".aside"), path));
    db = Database::open(path, password());
    db.execute(QStringLiteral("UPDATE DocNumber SET RacunBroj = RacunBroj + 1"));
    QCOMPARE(count(db, QStringLiteral("SELECT RacunBroj FROM DocNumber")), 1);
}

// Damage in the middle of the file must be reported, either by integrityCheck or by the open
// itself.
void TestDatabaseLayer::integrityCheck()
{
    const QString path = createFixture();
    {
        Database db = Database::open(path, password());
        QCOMPARE(db.integrityCheck(), QStringLiteral("ok"));
    }
    // Damage a page in the middle of the file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(f.size() / 2);
    // 4096 bytes of one value replace whatever sits at half the file.
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    // Where the damage hits a page the open reads, the open throws, and that failure must be
    // classed as Damaged.
    try {
        Database db = Database::open(path, password());
        const QString result = db.integrityCheck();
        QVERIFY(result != QLatin1String("ok"));
    } catch (const DbException& e) {
        QVERIFY2(e.kind() == DbErrorKind::Damaged, e.what());
    }
}

// DbDate stores yyyy-MM-dd HH:mm:ss text and an invalid QDateTime as null; a never-set date has
// its own text; null and that text count as empty, while a real date in 1900 does not.
void TestDatabaseLayer::dateForms()
{
    QCOMPARE(DbDate::toStored(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))).toString(),
             QStringLiteral("2024-03-01 09:05:07"));
    QCOMPARE(DbDate::toStored(QDateTime()), QVariant());
    QCOMPARE(DbDate::toStoredText(DbDate::neverSet()), DbDate::neverSetText());
    QVERIFY(DbDate::isEmpty(QVariant()));
    QVERIFY(DbDate::isEmpty(QVariant(DbDate::neverSetText())));
    QVERIFY(!DbDate::isEmpty(QVariant(QStringLiteral("1900-01-01 00:00:00"))));
    // A stored date without a time reads as midnight of that day.
    QCOMPARE(DbDate::fromStored(QStringLiteral("2024-05-20")),
             QDateTime(QDate(2024, 5, 20), QTime(0, 0)));

    const QString path = createFixture();
    Database db = Database::open(path, password());
    // Date fields read back as dates; Booleans as Booleans; Null stays Null.
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Customers WHERE CustID=2"));
    // The BirthDate field reads as a QDateTime even when it holds the never-set value.
    QCOMPARE(rs.field(QStringLiteral("BirthDate")).typeId(), int(QMetaType::QDateTime));
    QVERIFY(DbDate::isEmpty(rs.field(QStringLiteral("BirthDate"))));
    QCOMPARE(rs.field(QStringLiteral("FirmAddress")), QVariant(true));
    QVERIFY(rs.field(QStringLiteral("NickName")).isNull());
    // A date written as a QDateTime is stored in the one text form, so it sorts.
    db.execute(QStringLiteral("UPDATE Services SET ServiceFinished=? WHERE ID=2"),
               {QDateTime(QDate(2024, 5, 21), QTime(14, 0))});
    QCOMPARE(db.scalar(QStringLiteral("SELECT ServiceFinished FROM Services WHERE ID=2")),
             QVariant(QDateTime(QDate(2024, 5, 21), QTime(14, 0))));
    // Dates in the one text form compare as text in date order, so a string comparison picks the
    // one row dated before 1900.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Services WHERE ServiceFinished < "
                                      "'1900-01-01'")),
             1);
}

// createNewDatabase must refuse a path that exists and leave its bytes and folder as they were;
// the existing database must hold the starting rows.
void TestDatabaseLayer::newDatabaseRefusesExistingFile()
{
    const QString path = createEmpty();
    // The existing file's bytes, read before the refused create.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    try {
        createNewDatabase(path, password());
        QFAIL("an existing file was overwritten");
    } catch (const DbException& e) {
        QCOMPARE(e.number(), DbErrorNumber::FileExists);
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // Nothing else was left in the folder.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The file made by createEmpty holds the starting rows: document numbers at 0, the unit Kom.,
    // the starting service types and no customers.
    Database db = Database::open(path, password());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DocNumber WHERE PredracunBroj=0 AND "
                                      "RacunBroj=0")),
             1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM JM WHERE Naziv='Kom.'")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM ServiceTypes")),
             Schema::startingServiceTypes().size());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Customers")), 0);
}

// linkError is what the faked link call returns; exchanged swaps another program's file into the
// working name before that answer is given.
void TestDatabaseLayer::newDatabaseSaysWhyItCannotTakeItsName_data()
{
    QTest::addColumn<int>("linkError");  // the system's answer to the second name
    QTest::addColumn<bool>("exchanged"); // another program's file takes the working name first
    QTest::newRow("no permission") << EACCES << false;
    QTest::newRow("disk full") << ENOSPC << false;
    // EPERM stands for a folder without hard links, which sends the layer to its rename fallback.
    QTest::newRow("no hard links, working name exchanged before the rename") << EPERM << true;
}

void TestDatabaseLayer::newDatabaseSaysWhyItCannotTakeItsName()
{
    // The new file takes its name as a second name, never over anything. A link refused
    // for another reason than a name taken is said as what it is; where the folder has no
    // hard links the file is renamed and the name looked at again, so another program's
    // file put under the working name meanwhile is never taken for the new database.
    QFETCH(int, linkError);
    QFETCH(bool, exchanged);
    const QDir folder(newFolder());
    const QString path = folder.filePath(QStringLiteral("Vamoris.mdb"));
    const QString theirs = folder.filePath(QStringLiteral("theirs.mdb"));
    {
        QFile f(theirs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("their own file");
    }
    bool exchangedThere = false;
    // The hook answers each link call with linkError instead of making the link; for the exchanged
    // row it first swaps their file with the working file at from.
    Files::Faults::answerLinks([&](const QString& from, const QString&) {
        // renameat2 with RENAME_EXCHANGE swaps the two names in one step, so both files survive,
        // each under the other's name.
        if (exchanged)
            exchangedThere = ::renameat2(AT_FDCWD, QFile::encodeName(theirs).constData(), AT_FDCWD,
                                         QFile::encodeName(from).constData(), RENAME_EXCHANGE) == 0;
        return linkError;
    });
    std::optional<DbException> refused;
    try {
        createNewDatabase(path, password(), false);
    } catch (const DbException& e) {
        refused = e;
    }
    // An empty hook restores the real link calls.
    Files::Faults::answerLinks({});
    QCOMPARE(exchangedThere, exchanged);
    QVERIFY(refused);
    const QString said = refused->description();
    // The message names the database path in native separators.
    QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));
    QFile atPath(path);
    if (exchanged) {
        // Said as it stands: their file at the name, not the new database.
        QCOMPARE(refused->number(), DbErrorNumber::FileExists);
        QVERIFY(atPath.open(QIODevice::ReadOnly));
        QCOMPARE(atPath.readAll(), QByteArray("their own file"));
    } else {
        // Any other refusal is reported as itself, with the system's text for the error, and
        // leaves neither the database nor a working file behind.
        QVERIFY(refused->number() != DbErrorNumber::FileExists);
        QVERIFY2(said.contains(Files::systemText(linkError)), qPrintable(said));
        QVERIFY(!atPath.exists());
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("theirs.mdb")});
    }
}

// The standalone tool must create a database readable with the password, refuse a path that
// exists, and produce a file the engine's own shell opens only with the key.
void TestDatabaseLayer::newDbTool()
{
    // The tool is looked for in the folder above the test binary's.
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../dorvanel-newdb");
    if (!QFile::exists(tool))
        QFAIL("dorvanel-newdb is not built beside the tests");
    const QString path = QDir(newFolder()).filePath(QStringLiteral("Novi.mdb"));
    QProcess p;
    p.start(tool, {path});
    QVERIFY(p.waitForFinished(TestWait::Deadline));
    QCOMPARE(p.exitCode(), 0);
    {
        Database db = Database::open(path, password());
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM JM WHERE Naziv='Kom.'")), 1);
    }
    // A second run on the same path must fail and say so on standard error.
    p.start(tool, {path});
    QVERIFY(p.waitForFinished(TestWait::Deadline));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(
        QString::fromLocal8Bit(p.readAllStandardError()).contains(QLatin1String("already exists")));

    // The engine's own shell reads it with the password and not without.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    // Without the shell on the PATH the remaining checks are left out and the test passes.
    if (shell.isEmpty())
        return;
    QProcess s;
    // Merged channels put the shell's error text on standard output, which the second run reads.
    s.setProcessChannelMode(QProcess::MergedChannels);
    s.start(shell, {path});
    // The key is quoted as an SQL string, with any single quote in it doubled.
    s.write(QByteArrayLiteral("PRAGMA key=") + "'" +
            password().replace(QLatin1Char('\''), QStringLiteral("''")).toUtf8() +
            "';\nSELECT Naziv FROM JM WHERE AID=1;\n");
    s.closeWriteChannel();
    QVERIFY(s.waitForFinished(TestWait::Deadline));
    QVERIFY(s.readAllStandardOutput().contains("Kom."));
    // The second run sends no key, so reading the schema fails with the engine's message.
    s.start(shell, {path});
    s.write("SELECT count(*) FROM sqlite_master;\n");
    s.closeWriteChannel();
    QVERIFY(s.waitForFinished(TestWait::Deadline));
    QVERIFY(s.readAll().contains("file is encrypted or is not a database"));
}

DORVANEL_TEST_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
