/*
 * Checks that a ReadTransaction blocks a second keyed connection from writing while the
 * transaction is open. It also checks that a Transaction nested inside it still commits, and that
 * the Exclusive mode blocks even that connection's reads until end() is called. The second
 * connection waits zero time for locks, so each lock held here shows at once as SQLITE_BUSY.
 */
#include "tests/support/TestMain.h"

#include "data/Database.h"
#include "data/DbInternal.h"
#include "data/Schema.h"

#include <QDir>
#include <QtTest>

// A read transaction holds the engine's shared lock from its start to its end.
class TestReadTransaction : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheSharedLockUntilItEnds()
    {
        const QString path = QDir(TestMain::root()).filePath(QStringLiteral("read.mdb"));
        createNewDatabase(path, QStringLiteral("pw"), false);
        Database db = Database::open(path, QStringLiteral("pw"));
        // Another connection, as another program would have it.
        sqlite3* other = DbInternal::openKeyed(path, QStringLiteral("pw"), false);
        // A zero busy timeout makes a blocked statement return SQLITE_BUSY at once instead of
        // retrying.
        sqlite3_busy_timeout(other, 0);
        const char* write = "INSERT INTO JM (Naziv) VALUES ('x')";
        {
            ReadTransaction read(db);
            QVERIFY(db.inTransaction());
            // Only the low byte, the primary result code, is compared, so an extended busy code
            // still counts as SQLITE_BUSY.
            QCOMPARE(sqlite3_exec(other, write, nullptr, nullptr, nullptr) & 0xff, SQLITE_BUSY);
            // A write transaction inside nests and keeps its changes.
            Transaction t(db);
            db.execute(QStringLiteral("INSERT INTO JM (Naziv) VALUES ('inner')"));
            t.commit();
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(sqlite3_exec(other, write, nullptr, nullptr, nullptr), SQLITE_OK);
        // Two rows: the one committed by the nested transaction and the one the other connection
        // wrote once the read had ended.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM JM")).toInt(), 2);
        {
            ReadTransaction exclusive(db, ReadTransaction::Lock::Exclusive);
            QCOMPARE(sqlite3_exec(other, "SELECT count(*) FROM JM", nullptr, nullptr, nullptr) &
                         0xff,
                     SQLITE_BUSY);
            // end() releases the lock before the object goes out of scope, so the next read
            // succeeds inside the same block.
            exclusive.end();
            QCOMPARE(sqlite3_exec(other, "SELECT count(*) FROM JM", nullptr, nullptr, nullptr),
                     SQLITE_OK);
        }
        sqlite3_close(other);
    }
};

DORVANEL_TEST_MAIN(TestReadTransaction)
#include "tst_readtransaction.moc"
