#pragma once

#include "files/FileIdentity.h"

// The data layer's own helpers over the SQLCipher C API. Not for use outside data/.

#include "data/Collation.h"
#include "data/DbError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <functional>
#include <memory>

#include <sys/types.h>

/// The presence lock ("<file>.lck") of one database file, shared by every connection
/// of this process to that file: a lock of the lock file's one open here (an open-file
/// lock), which other descriptors of the file opened and closed here never drop.
class PresenceLock
{
public:
    PresenceLock() = default;
    ~PresenceLock();
    PresenceLock(const PresenceLock&) = delete;
    PresenceLock& operator=(const PresenceLock&) = delete;

    int fd = -1;            ///< open while any connection of this process uses the file
    int exclusiveHolds = 0; ///< handles opened exclusively
    /// Why there is no lock file open (fd -1): whether others are connected cannot be told.
    QString untold;
};

/// What a recordset needs to know of the table it writes to.
struct TableInfo
{
    QStringList columns;
    QStringList primaryKey; ///< in key order
    QStringList defaults;   ///< SQL default expressions, "" when none
    bool integerPrimaryKey = false;
    bool autoincrement = false;
    QString createSql; ///< the table's CREATE TABLE statement
};

/// One keyed connection to one file, shared by every handle of this process.
class DatabaseConnection
{
public:
    DatabaseConnection() = default;
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    sqlite3* db = nullptr;
    QString path;         ///< canonical path of the file
    QByteArray keyDigest; ///< salted digest of the key, to check later opens
    std::shared_ptr<PresenceLock> presence;
    /// The file the connection opened: a file put in its place (a repair, a restore)
    /// is another file, which this connection must never be handed out for.
    Files::FileIdentity identity;
    int transactionDepth = 0;
    /// The outermost transaction open is a ReadTransaction.
    bool readTransaction = false;
    int lastChanges = 0;
    /// The exact text each saved query was last given through this connection.
    QHash<QString, QString> queryText;
    /// Table details read through this connection, by the table's name as asked for.
    /// Good only while the main schema's version (PRAGMA schema_version, which every
    /// change of a table's definition moves, from any connection) is still
    /// tableInfoSchema.
    QHash<QString, TableInfo> tableInfo;
    qint64 tableInfoSchema = -1;
};

namespace DbInternal {

/// The busy timeout new connections start with (Database::setDefaultBusyTimeout).
int& defaultBusyTimeoutMs();

// Numbers of the layer's own errors (those that do not come from the engine).
enum LayerError
{
    ErrNoCurrentRecord = DbErrorNumber::NoCurrentRecord,
    ErrNoEdit = 3020,
    ErrReadOnly = 3027,
    ErrItemNotFound = DbErrorNumber::ItemNotFound,
    ErrRecordDeleted = DbErrorNumber::RecordDeleted,
    ErrAlreadyExists = 3012,
    ErrBadCriterion = 3077,
    ErrFileMissing = DbErrorNumber::FileMissing,
    ErrExclusive = DbErrorNumber::OpenedExclusively,
    ErrInUse = DbErrorNumber::InUse,
    ErrFileExists = DbErrorNumber::FileExists,
    ErrInvalidBookmark = DbErrorNumber::InvalidBookmark
};

DbErrorKind kindOf(int resultCode);
[[noreturn]] void throwEngine(sqlite3* db, int resultCode);
[[noreturn]] void throwLayer(DbErrorKind kind, int number, const QString& description);
/// The engine's handle of a connection; throws (3420) when there is none or it was closed.
sqlite3* handleOf(const std::shared_ptr<DatabaseConnection>& conn);

/// A prepared statement, finalised when it goes out of scope.
class Statement
{
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindAll(const QVariantList& params);
    void bind(int index, const QVariant& value);
    /// True while a row is available; throws on error.
    bool step();
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    sqlite3_stmt* raw() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

/// How a column's values are given back, from its declared type.
enum class ColumnKind
{
    Plain,
    Date,
    Boolean
};
ColumnKind columnKind(const char* declaredType);
/// A column value; a Date column's stored text becomes a QDateTime.
QVariant readValue(sqlite3_stmt* stmt, int column, ColumnKind kind);
/// The same conversion for a value read raw (recordsets keep dates as text until a
/// field is read, which keeps opening large recordsets quick).
QVariant presentValue(const QVariant& raw, ColumnKind kind);
QDateTime parseStoredDate(const char* text, int length);
void bindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& value);

/// Registers the UNOCASE collation and the ufold() function on a connection.
void registerFunctions(sqlite3* db);

/// Quotes an identifier for SQL text ("name" with doubled quotes).
QString quoteIdentifier(const QString& name);

/// The page cache of a connection to a file of fileBytes, in KiB: the file and an
/// eighth more, at least 32 MB, at most 256 MB.
qint64 cacheKiB(qint64 fileBytes);

/// Makes the engine's file layer refuse every symbolic link it is asked to open (the
/// database, its journal, its temporary files), so nothing is ever written through a
/// link planted under one of those names. Once per process; openKeyed calls it.
void guardEngineFiles();
/// The message for a symbolic link refused at path.
QString linkRefusedText(const QString& path);
/// The link the engine's file layer last refused to open, while it is still a link
/// there ("" when there is none); forgotten once taken.
QString takeRefusedLink();
/// The message naming the last file the engine was refused because it is no regular
/// file (a folder, a FIFO under the journal's name), once; "" when there is none.
QString takeRefusedFile();
/// Throws the link message (DbErrorKind::Io) when path is a symbolic link.
void refuseLink(const QString& path);
/// path with its folder made canonical (every link in it resolved) and its own name
/// kept: the database's path, resolved once, so that the engine then follows no link.
QString databaseFilePath(const QString& path);
/// Tests only: called with every file the engine opens, right after the open.
using OpenObserver = std::function<void(const char* path, int fd)>;
void setOpenObserver(OpenObserver observer);

/// Opens the file at path, keys it, proves the key with a first read and sets up the
/// connection. Never creates a file: a missing one fails (DbErrorKind::Missing). empty:
/// the caller made the file just before, empty, to become a new database; otherwise an
/// empty file is refused as no database. Throws on failure (the handle is then closed).
sqlite3* openKeyed(const QString& path, const QString& password, bool empty);

} // namespace DbInternal
