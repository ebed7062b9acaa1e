#include "data/CacheLimit.h"

#include "data/Database.h"
#include "data/DbInternal.h"

using namespace DbInternal;

namespace {

qint64 pragmaNumber(sqlite3* db, const QString& sql)
{
    Statement st(db, sql);
    return st.step() ? sqlite3_column_int64(st.raw(), 0) : 0;
}

} // namespace

CacheLimit::CacheLimit(Database& db, qint64 kib) : m_conn(db.connection())
{
    sqlite3* h = handleOf(m_conn);
    m_before = pragmaNumber(h, QStringLiteral("PRAGMA cache_size"));
    // A positive size counts pages, a negative one KiB.
    const qint64 beforeKiB =
        m_before < 0 ? -m_before
                     : m_before * pragmaNumber(h, QStringLiteral("PRAGMA page_size")) / 1024;
    if (beforeKiB > kib) {
        Statement(h, QStringLiteral("PRAGMA cache_size=-%1").arg(kib)).step();
        m_changed = true;
    }
}

CacheLimit::~CacheLimit()
{
    if (!m_changed || !m_conn || !m_conn->db)
        return;
    // The smaller cache only costs time: a failure here changes no error reported.
    DbEngine::ErrorsKept kept;
    try {
        Statement(m_conn->db, QStringLiteral("PRAGMA cache_size=%1").arg(m_before)).step();
    } catch (...) {
    }
}
