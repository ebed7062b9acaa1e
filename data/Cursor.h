#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class Database;
class DatabaseConnection;
namespace DbInternal {
class Statement;
}

/// A forward-only read of a statement's rows, one row at a time straight from the
/// engine: only the current row is held, so a read of any length takes the same
/// memory (a Recordset holds every row). Values come as the engine keeps them: whole
/// numbers as qlonglong, other numbers as double, texts as QString (dates in their
/// stored form, "yyyy-MM-dd HH:mm:ss"), NULL as a null QVariant.
///
/// While it has rows left, the cursor's statement holds the engine's read lock on the
/// file: other connections can read but cannot write, so read on without waiting for a
/// person. The lock goes at the last row, at close() or when the cursor is destroyed.
/// Every failure throws DbException.
class Cursor
{
public:
    Cursor();
    /// Prepares sql with the values of its "?" marks; the first next() runs it.
    Cursor(Database& db, const QString& sql, const QVariantList& params = {});
    ~Cursor();
    Cursor(Cursor&& other) noexcept;
    Cursor& operator=(Cursor&& other) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    /// Moves to the next row (the first one at the first call). False when there is
    /// none, or the cursor is closed: there is no current row then.
    bool next();
    /// A row is current.
    bool onRow() const { return m_onRow; }

    QStringList fieldNames() const;
    /// The place of a field among the statement's columns, -1 when it has none.
    int column(const QString& name) const;
    /// The current row's value of column (null when there is no current row).
    QVariant value(int column) const;
    /// The same as a whole number (0 for NULL).
    qint64 integer(int column) const;
    /// The current row's text in column as the engine keeps it (UTF-8), without a copy:
    /// valid until the next move. A null view when the value is not a text.
    QByteArrayView utf8(int column) const;
    /// The current row's value of column is NULL (as value() gives it: also when there
    /// is no current row or no such column).
    bool isNull(int column) const;

    /// Ends the read (and with it the read lock).
    void close();

private:
    std::shared_ptr<DatabaseConnection> m_conn;
    std::unique_ptr<DbInternal::Statement> m_statement;
    QStringList m_names;
    bool m_onRow = false;
};

/// One statement prepared once and run for each set of values given, for many rows
/// written one by one (a temporary table filled from memory). Every failure throws
/// DbException.
class RepeatedStatement
{
public:
    RepeatedStatement(Database& db, const QString& sql);
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement&) = delete;
    RepeatedStatement& operator=(const RepeatedStatement&) = delete;

    /// Runs the statement with the whole numbers of its "?" marks.
    void run(std::initializer_list<qint64> values);

private:
    std::shared_ptr<DatabaseConnection> m_conn;
    std::unique_ptr<DbInternal::Statement> m_statement;
};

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
