#pragma once

#include <QtGlobal>

#include <memory>

class Database;
class DatabaseConnection;

/// Keeps the connection's page cache at no more than kib KiB while it lives, for a
/// read of the whole file (a report): such a read takes each page about once, and the
/// engine's sorts take as much memory as the cache, each. The size before comes back
/// when it ends. Throws DbException when the size cannot be read or set.
class CacheLimit
{
public:
    CacheLimit(Database& db, qint64 kib);
    ~CacheLimit();
    CacheLimit(const CacheLimit&) = delete;
    CacheLimit& operator=(const CacheLimit&) = delete;

private:
    std::shared_ptr<DatabaseConnection> m_conn;
    qint64 m_before = 0;
    bool m_changed = false;
};
