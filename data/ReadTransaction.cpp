#include "data/Database.h"
#include "data/DbInternal.h"

using namespace DbInternal;

ReadTransaction::ReadTransaction(Database& db, Lock lock) : m_conn(db.connection())
{
    if (!m_conn || !m_conn->db)
        throwLayer(DbErrorKind::Other, 3420, QStringLiteral("Object invalid or no longer set."));
    if (m_conn->transactionDepth > 0 || !sqlite3_get_autocommit(m_conn->db))
        throwLayer(DbErrorKind::Other, 3034,
                   QStringLiteral("A read transaction cannot begin inside another transaction."));
    {
        Statement begin(m_conn->db, lock == Lock::Exclusive ? QStringLiteral("BEGIN EXCLUSIVE")
                                                            : QStringLiteral("BEGIN DEFERRED"));
        begin.step();
    }
    // The transaction counts as open on the connection from here on, so a Transaction
    // begun inside it nests (a savepoint) instead of failing on a second BEGIN.
    ++m_conn->transactionDepth;
    m_conn->readTransaction = true;
    m_open = true;
    try {
        // A deferred transaction takes its shared lock only at its first read.
        Statement first(m_conn->db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        first.step();
    } catch (...) {
        end();
        throw;
    }
}

ReadTransaction::~ReadTransaction()
{
    end();
}

void ReadTransaction::end()
{
    if (!m_open)
        return;
    m_open = false;
    --m_conn->transactionDepth;
    m_conn->readTransaction = false;
    // COMMIT, not ROLLBACK: a Transaction nested inside has committed its changes.
    if (!sqlite3_get_autocommit(m_conn->db) &&
        sqlite3_exec(m_conn->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
}
