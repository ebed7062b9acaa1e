/*
 * Cursor, RepeatedStatement and CacheLimit each hold the shared connection of a Database and pass
 * it through handleOf before using the engine, so a connection that is gone gives the 3420 error
 * rather than a crash. A Cursor prepares and binds when it is built, steps on each next(), and
 * drops its statement after the last row. RepeatedStatement binds whole numbers, steps to the end
 * and resets for the next run. CacheLimit reads the cache size, lowers it while it lives, and
 * writes the old value back in its destructor.
 */
#include "data/Cursor.h"

#include "data/Database.h"
#include "data/DbInternal.h"

using namespace DbInternal;

namespace {

// Throws when the handle was released or its connection closed; callers use it before each engine
// call.
sqlite3* handleOf(const std::shared_ptr<DatabaseConnection>& conn)
{
    if (!conn || !conn->db)
        throwLayer(DbErrorKind::Other, 3420, QStringLiteral("Object invalid or no longer set."));
    return conn->db;
}

// The first column of the first row, or 0 when the statement gives no row.
qint64 pragmaNumber(sqlite3* db, const QString& sql)
{
    Statement st(db, sql);
    return st.step() ? sqlite3_column_int64(st.raw(), 0) : 0;
}

} // namespace

Cursor::Cursor() = default;

Cursor::Cursor(Database& db, const QString& sql, const QVariantList& params)
    : m_conn(db.connection())
{
    m_statement = std::make_unique<Statement>(handleOf(m_conn), sql);
    m_statement->bindAll(params);
    // The names are read once here, so fieldNames() and column() still answer after next() has
    // released the statement.
    for (int i = 0; i < m_statement->columnCount(); ++i)
        m_names << m_statement->columnName(i);
}

Cursor::~Cursor() = default;

Cursor::Cursor(Cursor&& other) noexcept = default;

Cursor& Cursor::operator=(Cursor&& other) noexcept = default;

bool Cursor::next()
{
    if (!m_statement) {
        m_onRow = false;
        return false;
    }
    // Called only for its throw: a connection closed since the cursor was built is refused before
    // stepping.
    handleOf(m_conn);
    m_onRow = m_statement->step();
    if (!m_onRow)
        m_statement.reset(); // done: the statement lets the file go
    return m_onRow;
}

QStringList Cursor::fieldNames() const
{
    return m_names;
}

int Cursor::column(const QString& name) const
{
    return fieldPlace(m_names, name);
}

QVariant Cursor::value(int column) const
{
    // m_onRow is false whenever m_statement has been reset, so this check also keeps raw() from
    // being called on a null statement.
    if (!m_onRow || column < 0 || column >= m_names.size())
        return {};
    sqlite3_stmt* st = m_statement->raw();
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)),
                                   sqlite3_column_bytes(st, column)));
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                              sqlite3_column_bytes(st, column)));
    }
}

qint64 Cursor::integer(int column) const
{
    if (!m_onRow || column < 0 || column >= m_names.size())
        return 0;
    return sqlite3_column_int64(m_statement->raw(), column);
}

QByteArrayView Cursor::utf8(int column) const
{
    if (!m_onRow || column < 0 || column >= m_names.size())
        return {};
    sqlite3_stmt* st = m_statement->raw();
    if (sqlite3_column_type(st, column) != SQLITE_TEXT)
        return {};
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(st, column)) : QByteArrayView();
}

bool Cursor::isNull(int column) const
{
    if (!m_onRow || column < 0 || column >= m_names.size())
        return true;
    return sqlite3_column_type(m_statement->raw(), column) == SQLITE_NULL;
}

void Cursor::close()
{
    m_statement.reset();
    m_onRow = false;
}

RepeatedStatement::RepeatedStatement(Database& db, const QString& sql) : m_conn(db.connection())
{
    m_statement = std::make_unique<Statement>(handleOf(m_conn), sql);
}

RepeatedStatement::~RepeatedStatement() = default;

void RepeatedStatement::run(std::initializer_list<qint64> values)
{
    sqlite3* h = handleOf(m_conn);
    sqlite3_stmt* st = m_statement->raw();
    int index = 0;
    // The "?" marks are numbered from 1, so the first value goes to mark 1.
    for (const qint64 v : values)
        if (const int rc = sqlite3_bind_int64(st, ++index, v); rc != SQLITE_OK)
            throwEngine(h, rc);
    while (m_statement->step()) {
    }
    m_statement->reset();
}

CacheLimit::CacheLimit(Database& db, qint64 kib) : m_conn(db.connection())
{
    sqlite3* h = handleOf(m_conn);
    // For example, cache_size 2000 with page_size 4096 gives 2000 * 4096 / 1024 = 8000 KiB, and
    // -2000 gives 2000 KiB. With kib 4096, the first is lowered to -4096 and the second is left as
    // it is.
    m_before = pragmaNumber(h, QStringLiteral("PRAGMA cache_size"));
    // A positive size counts pages, a negative one KiB.
    const qint64 beforeKiB =
        m_before < 0 ? -m_before
                     : m_before * pragmaNumber(h, QStringLiteral("PRAGMA page_size")) / 1024;
    // The cache is only ever lowered here, never raised.
    if (beforeKiB > kib) {
        Statement(h, QStringLiteral("PRAGMA cache_size=-%1").arg(kib)).step();
        m_changed = true;
    }
}

CacheLimit::~CacheLimit()
{
    // Only a size this object changed is restored, and only while the connection is still open.
    if (!m_changed || !m_conn || !m_conn->db)
        return;
    // The smaller cache only costs time: a failure here changes no error reported.
    DbEngine::ErrorsKept kept;
    try {
        Statement(m_conn->db, QStringLiteral("PRAGMA cache_size=%1").arg(m_before)).step();
    } catch (...) {
    }
}
