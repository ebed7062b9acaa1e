#pragma once

#include "data/DbError.h"
#include "data/Recordset.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
class DatabaseConnection;

enum class OpenMode
{
    Shared,
    Exclusive
};

/// A handle on one open database file. Every handle on the same file in this process
/// shares one keyed connection (opening and keying is slow); the connection closes
/// when the last handle, recordset or transaction using it is closed or destroyed.
/// A connection whose file was replaced (by a repair or a restore) is never shared
/// with a later open, which gets a connection to the new file.
///
/// The program uses its databases from one thread only (the windows' thread): the
/// list of connections has no lock, and debug builds assert that (SingleThread.h).
///
/// Every connection offers the collation UNOCASE and the function ufold(text): both
/// compare or fold letters without regard to case, Serbian letters included (the
/// built-in NOCASE folds only A-Z). Statements that compare or sort names use them,
/// e.g. "ORDER BY Surname COLLATE UNOCASE" or "WHERE Naziv = ? COLLATE UNOCASE".
/// They never appear in the stored schema, so other tools can still read the file.
///
/// Every failing operation throws DbException and sets DbEngine::errors().
class Database
{
public:
    Database() = default;

    /// Opens an existing file read-write and keys it with password; never creates a
    /// missing file (DbErrorKind::Missing). The key is proven with a first read, so a
    /// wrong password or a damaged file fails here (DbErrorKind::Damaged). Exclusive
    /// fails (DbErrorKind::Busy) while another instance of the program is connected
    /// to the file, and while any other handle, recordset or transaction of this
    /// program still uses it: what holds the file exclusively may replace it.
    static Database open(const QString& path, const QString& password,
                         OpenMode mode = OpenMode::Shared);

    bool isOpen() const { return m_conn != nullptr; }
    QString path() const;
    /// Releases this handle (the connection stays while other handles hold it).
    void close();

    /// Runs one statement with its bound parameters; fails on error and then changes
    /// nothing. Returns the number of rows it changed (RecordsAffected).
    int execute(const QString& sql, const QVariantList& params = {});
    /// Runs a query and returns the first column of its first row (null when no row).
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    /// Runs a query and hands each row to each as it is read (the values as
    /// Statement::value gives them), keeping none: for reading a long list once without
    /// holding it twice. each must not use the database. Throws DbException.
    void forEachRow(const QString& sql, const QVariantList& params,
                    const std::function<void(const QVariantList& row)>& each);
    int recordsAffected() const;
    /// How long a statement waits for another connection's lock before it fails
    /// with DbErrorKind::Busy (default a few seconds).
    void setBusyTimeout(int milliseconds);
    /// The busy timeout that connections opened from now on start with.
    static void setDefaultBusyTimeout(int milliseconds);
    static int defaultBusyTimeout();
    /// A transaction (Transaction) is open on the connection.
    bool inTransaction() const;

    /// Opens a recordset. source is a table name, a saved query's name, or a
    /// SELECT statement (which may read saved queries); params bind its "?" marks.
    Recordset openRecordset(const QString& source, RecordsetType type = RecordsetType::Dynaset,
                            const QVariantList& params = {});
    /// The same, with the table that writes go to and its key named by the caller
    /// (options.baseTable, options.keyFields) instead of worked out from the query.
    Recordset openRecordset(const QString& source, const RecordsetOptions& options);

    // Saved queries (QueryDefs). Stored ones are views in the file; the per-instance
    // ones created with temporary=true are temporary views of this connection that
    // no other instance sees and that vanish with the connection. Both kinds count
    // and list together, temporary ones after the stored ones.
    int queryDefCount();
    QString queryDefName(int index);
    QStringList queryDefNames();
    bool hasQueryDef(const QString& name);
    /// The query's SQL exactly as it was last set.
    QString queryDefSql(const QString& name);
    void createQueryDef(const QString& name, const QString& sql, bool temporary = false);
    void setQueryDefSql(const QString& name, const QString& sql);
    void deleteQueryDef(const QString& name);

    // Tables (TableDefs).
    QStringList tableNames();
    /// Table names compare without regard to letter case, as the engine's do.
    bool hasTable(const QString& name);
    /// Creates a table of 32-bit integer fields.
    void createLongTable(const QString& name, const QStringList& fields);

    /// Another running instance of the program holds this file open (presence lock), or
    /// whether one does cannot be told (no lock file to be had here): refused, when
    /// given, then says why; "" otherwise.
    bool othersConnected(QString* refused = nullptr) const;
    /// No other running instance holds this file open, as far as can be told.
    bool exclusiveAccess() const { return !othersConnected(); }

    /// "ok", or the integrity check's findings joined by line feeds.
    QString integrityCheck();

    /// Hands the file's bytes from the first on to put, block by block, read through
    /// the descriptor the engine already has open: a copy of the database that never
    /// opens the file a second time (closing any descriptor of a file drops every lock
    /// the process holds on it). The bytes are one committed state of the file: the
    /// copy runs inside the caller's ReadTransaction on this handle, or else in a read
    /// transaction of its own; a lock the connection holds beyond that (an exclusive
    /// locking mode) stays held. Refused (DbErrorKind::Busy) inside a Transaction, and
    /// inside a read transaction that has written (a statement, a nested Transaction
    /// committed into it), whose changes may already be partly in the file though
    /// nothing is committed; in the exclusive locking mode, inside any read transaction
    /// of a connection that holds the write lock. A damaged file is copied as it
    /// stands. Returns false as soon as put does. Throws DbException.
    bool copyFileBytes(const std::function<bool(QByteArrayView block)>& put);

    /// The raw connection, for the data layer's own classes only.
    sqlite3* handle() const;
    std::shared_ptr<DatabaseConnection> connection() const { return m_conn; }

    /// Another instance of the program is connected to the file at path. A lock file
    /// that cannot be looked at (no plain file, unreadable, no locks on its file system)
    /// counts as in use; refused, when given, then names it and why.
    static bool othersConnectedTo(const QString& path, QString* refused = nullptr);

private:
    friend class Transaction;
    explicit Database(std::shared_ptr<DatabaseConnection> conn) : m_conn(std::move(conn)) {}
    void requireOpen() const;
    std::shared_ptr<DatabaseConnection> m_conn;
    /// Held by handles opened exclusively: keeps other instances out until released.
    std::shared_ptr<void> m_exclusive;
};

/// An engine transaction on the connection (BEGIN IMMEDIATE). Rolled back when
/// destroyed uncommitted, so an exception leaves nothing half written. A transaction
/// begun while another is open on the same connection nests (a savepoint): its
/// rollback undoes only its own changes, and nothing is written to the file before
/// the outermost one commits. The transaction keeps the connection alive, so closing
/// the handle it was begun on still leaves it to be committed or rolled back.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    std::shared_ptr<DatabaseConnection> m_conn;
    bool m_open = false;
    bool m_nested = false;
    int m_level = 0;
};

/// A read transaction on the connection: BEGIN DEFERRED followed by a first read, so
/// the engine's shared lock on the file is held from the constructor until the
/// transaction ends. While it is held no connection (in this process or another) can
/// write to the file, so what is read - or the file's bytes copied - is one consistent
/// state. Ended by end() or, at the latest, by the destructor. Refused (engine error)
/// while a Transaction is open on the same connection; a Transaction begun inside it
/// nests as for any open transaction.
class ReadTransaction
{
public:
    enum class Lock
    {
        Shared,   ///< BEGIN DEFERRED: others may still read
        Exclusive ///< BEGIN EXCLUSIVE: others may neither read nor write
    };
    /// Fails with DbErrorKind::Busy when the lock cannot be had within the busy
    /// timeout. Taking it also rolls back a journal left behind by a crashed writer.
    explicit ReadTransaction(Database& db, Lock lock = Lock::Shared);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    /// Ends the transaction (committing what a Transaction nested inside it wrote).
    void end();

private:
    std::shared_ptr<DatabaseConnection> m_conn;
    bool m_open = false;
};

/// The place of name among a read's field names, letter case aside as the engine
/// matches names; -1 when it is not there.
int fieldPlace(const QStringList& names, QStringView name);
