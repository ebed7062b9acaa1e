#include "data/Database.h"

#include "data/DbInternal.h"
#include "data/SingleThread.h"
#include "files/CopyMode.h"
#include "files/LockQuery.h"
#include "files/PlainFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace DbInternal;

namespace {

// One connection per file in this process; handles share it. Like the engine's error
// list it has no lock: the windows and the database run on the program's one thread,
// which debug builds assert.
QHash<QString, std::weak_ptr<DatabaseConnection>>& registry()
{
    static SingleThreadCheck thread;
    thread.check();
    static QHash<QString, std::weak_ptr<DatabaseConnection>> r;
    return r;
}

// One presence lock per file, shared by its connections (also by one left on a file
// that was replaced, until its last handle goes).
QHash<QString, std::weak_ptr<PresenceLock>>& presenceLocks()
{
    static QHash<QString, std::weak_ptr<PresenceLock>> r;
    return r;
}

QByteArray keyDigest(const QString& password)
{
    // Later opens of the same file must give the same key; keep only a salted digest.
    static const QByteArray salt = QByteArray::number(QRandomGenerator::system()->generate64());
    return QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
}

QString lockPathFor(const QString& databasePath)
{
    return databasePath + QStringLiteral(".lck");
}

/// The presence lock is held by the lock file's one open in this process, so that no
/// other descriptor of the file closed here (a look at it) drops it.
bool setLock(int fd, short type)
{
    return Files::takeOpenLock(fd, type, {}, Files::LockWait::DontWait);
}

/// Whether another process holds the lock file that lock has open (its own lock never
/// counts); not knowing is no "no".
Files::LockQuery othersBeside(const PresenceLock& lock, const QString& canonical)
{
    if (lock.fd < 0)
        return {true, lock.untold};
    return Files::othersLock(lock.fd, Files::LockSeen::ByOtherOpens, lockPathFor(canonical));
}

/// The folder resolved, the name kept: a link at the database's own path is refused,
/// never followed.
QString canonicalPath(const QString& path)
{
    return databaseFilePath(path);
}

/// The connection of this process to the file now at canonical, if any. One whose
/// file was replaced since it opened (repaired, restored) is dropped from the list:
/// the handles that hold it keep it, but it is never handed out again.
std::shared_ptr<DatabaseConnection> liveConnection(const QString& canonical)
{
    auto it = registry().find(canonical);
    if (it == registry().end())
        return {};
    auto conn = it->lock();
    if (conn) {
        const std::optional<Files::FileIdentity> now = Files::identityOf(canonical);
        if (!now || !now->sameFile(conn->identity))
            conn.reset();
    }
    if (!conn)
        registry().erase(it);
    return conn;
}

std::shared_ptr<PresenceLock> livePresenceLock(const QString& canonical)
{
    auto it = presenceLocks().find(canonical);
    if (it == presenceLocks().end())
        return {};
    auto lock = it->lock();
    if (!lock)
        presenceLocks().erase(it);
    return lock;
}

/// This process's presence lock on the file: the one its connections already share,
/// or a new one, taken shared (waiting a little for an instance that holds the file
/// exclusively).
std::shared_ptr<PresenceLock> presenceLockFor(const QString& canonical, const QString& shownPath)
{
    if (auto lock = livePresenceLock(canonical))
        return lock;
    auto lock = std::make_shared<PresenceLock>();
    const QString lockPath = lockPathFor(canonical);
    Files::PlainFile file = Files::openLockFile(lockPath, canonical);
    if (!file.isOpen() && file.error() == ELOOP)
        throwLayer(DbErrorKind::Io, SQLITE_CANTOPEN, linkRefusedText(lockPath));
    if (!file.isOpen() && file.notPlain())
        throwLayer(DbErrorKind::Io, SQLITE_CANTOPEN, file.message());
    if (!file.isOpen())
        lock->untold = Files::holdersUntold(file.message());
    lock->fd = file.release();
    if (lock->fd >= 0) {
        bool locked = false;
        for (int attempt = 0; attempt < 20 && !locked; ++attempt) {
            locked = setLock(lock->fd, F_RDLCK);
            if (!locked && errno == EBADF)
                locked = true; // read-only folder: no presence lock possible
            if (!locked)
                QThread::msleep(50);
        }
        if (!locked)
            throwLayer(DbErrorKind::Busy, ErrExclusive,
                       QStringLiteral("The database '%1' is opened exclusively by another user.")
                           .arg(shownPath));
    }
    presenceLocks().insert(canonical, lock);
    return lock;
}

void runSql(sqlite3* db, const QString& sql)
{
    Statement st(db, sql);
    while (st.step()) {
    }
}

struct ExclusiveHold
{
    explicit ExclusiveHold(std::shared_ptr<PresenceLock> l) : lock(std::move(l)) {}
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    std::shared_ptr<PresenceLock> lock;
    ~ExclusiveHold()
    {
        if (--lock->exclusiveHolds == 0 && lock->fd >= 0)
            setLock(lock->fd, F_RDLCK);
    }
};

const QRegularExpression& viewPrefix()
{
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*CREATE\\s+(?:TEMP\\s+|TEMPORARY\\s+)?VIEW\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"
            "(?:\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|[^\\s(]+)\\s+AS\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString viewBody(const QString& sql)
{
    QString body = sql.trimmed();
    while (body.endsWith(QLatin1Char(';')))
        body = body.left(body.size() - 1).trimmed();
    return body;
}

} // namespace

Database Database::open(const QString& path, const QString& password, OpenMode mode)
{
    refuseLink(path);
    if (!QFileInfo::exists(path))
        throwLayer(DbErrorKind::Missing, ErrFileMissing,
                   QStringLiteral("Could not find file '%1'.").arg(path));
    const QString canonical = canonicalPath(path);
    const QByteArray digest = keyDigest(password);
    std::shared_ptr<DatabaseConnection> conn = liveConnection(canonical);
    if (conn) {
        if (conn->keyDigest != digest)
            throwLayer(DbErrorKind::Damaged, SQLITE_NOTADB,
                       QStringLiteral("file is encrypted or is not a database"));
    } else {
        conn = std::make_shared<DatabaseConnection>();
        conn->path = canonical;
        conn->keyDigest = digest;
        conn->presence = presenceLockFor(canonical, path);
        conn->db = openKeyed(canonical, password, false);
        const std::optional<Files::FileIdentity> identity = Files::identityOf(canonical);
        if (identity)
            conn->identity = *identity;
        else
            throwLayer(DbErrorKind::Missing, ErrFileMissing,
                       QStringLiteral("Could not find file '%1'.").arg(path));
        registry().insert(canonical, conn);
    }
    if (mode == OpenMode::Exclusive) {
        // A handle, recordset or transaction of this program that still uses the
        // connection would be left on a file that is then replaced under it.
        if (conn.use_count() > 1)
            throwLayer(DbErrorKind::Busy, ErrInUse,
                       QStringLiteral("The database '%1' is still in use in this program (an "
                                      "open window, list or transaction) and cannot be opened "
                                      "exclusively.")
                           .arg(path));
        PresenceLock& lock = *conn->presence;
        if (lock.exclusiveHolds == 0) {
            if (lock.fd < 0)
                throwLayer(DbErrorKind::Busy, ErrInUse,
                           QStringLiteral("The database '%1' cannot be opened exclusively: %2")
                               .arg(path, lock.untold));
            if (!setLock(lock.fd, F_WRLCK))
                throwLayer(DbErrorKind::Busy, ErrInUse,
                           QStringLiteral("The database '%1' is in use by other users and "
                                          "cannot be opened exclusively.")
                               .arg(path));
        }
        ++lock.exclusiveHolds;
        Database d(conn);
        d.m_exclusive = std::make_shared<ExclusiveHold>(conn->presence);
        return d;
    }
    return Database(conn);
}

void Database::requireOpen() const
{
    if (!m_conn || !m_conn->db)
        throwLayer(DbErrorKind::Other, 3420, QStringLiteral("Object invalid or no longer set."));
}

QString Database::path() const
{
    return m_conn ? m_conn->path : QString();
}

void Database::close()
{
    m_exclusive.reset();
    m_conn.reset();
}

int Database::execute(const QString& sql, const QVariantList& params)
{
    requireOpen();
    Statement st(m_conn->db, sql);
    st.bindAll(params);
    while (st.step()) {
    }
    m_conn->lastChanges = sqlite3_changes(m_conn->db);
    return m_conn->lastChanges;
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    requireOpen();
    Statement st(m_conn->db, sql);
    st.bindAll(params);
    if (!st.step())
        return {};
    return st.value(0);
}

void Database::forEachRow(const QString& sql, const QVariantList& params,
                          const std::function<void(const QVariantList& row)>& each)
{
    requireOpen();
    Statement st(m_conn->db, sql);
    st.bindAll(params);
    const int n = st.columnCount();
    QVector<ColumnKind> kinds;
    for (int i = 0; i < n; ++i)
        kinds.append(columnKind(sqlite3_column_decltype(st.raw(), i)));
    QVariantList row;
    row.reserve(n);
    while (st.step()) {
        row.clear();
        for (int i = 0; i < n; ++i)
            row.append(readValue(st.raw(), i, kinds.at(i)));
        each(row);
    }
}

int Database::recordsAffected() const
{
    return m_conn ? m_conn->lastChanges : 0;
}

void Database::setBusyTimeout(int milliseconds)
{
    requireOpen();
    sqlite3_busy_timeout(m_conn->db, milliseconds);
}

void Database::setDefaultBusyTimeout(int milliseconds)
{
    defaultBusyTimeoutMs() = milliseconds;
}

int Database::defaultBusyTimeout()
{
    return defaultBusyTimeoutMs();
}

bool Database::inTransaction() const
{
    return m_conn && m_conn->transactionDepth > 0;
}

// --- Saved queries ---------------------------------------------------------------

int Database::queryDefCount()
{
    return int(queryDefNames().size());
}

QString Database::queryDefName(int index)
{
    const QStringList names = queryDefNames();
    if (index < 0 || index >= names.size())
        throwLayer(DbErrorKind::Other, ErrItemNotFound,
                   QStringLiteral("Item not found in this collection."));
    return names.at(index);
}

QStringList Database::queryDefNames()
{
    requireOpen();
    QStringList names;
    for (const char* master : {"sqlite_master", "sqlite_temp_master"}) {
        Statement st(m_conn->db,
                     QStringLiteral("SELECT name FROM %1 WHERE type='view' ORDER BY name COLLATE "
                                    "UNOCASE")
                         .arg(QLatin1String(master)));
        while (st.step())
            names << st.value(0).toString();
    }
    return names;
}

bool Database::hasQueryDef(const QString& name)
{
    requireOpen();
    return scalar(QStringLiteral("SELECT (SELECT count(*) FROM sqlite_master WHERE type='view' "
                                 "AND name=?1 COLLATE NOCASE) + (SELECT count(*) FROM "
                                 "sqlite_temp_master WHERE type='view' AND name=?1 COLLATE "
                                 "NOCASE)"),
                  {name})
               .toInt() > 0;
}

QString Database::queryDefSql(const QString& name)
{
    requireOpen();
    QVariant sql = scalar(QStringLiteral("SELECT sql FROM sqlite_temp_master WHERE type='view' "
                                         "AND name=? COLLATE NOCASE"),
                          {name});
    if (sql.isNull())
        sql = scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='view' AND name=? "
                                    "COLLATE NOCASE"),
                     {name});
    if (sql.isNull())
        throwLayer(DbErrorKind::Other, ErrItemNotFound,
                   QStringLiteral("Item not found in this collection."));
    const QString stored = sql.toString();
    // The exact text it was given here, as long as the view still says the same.
    const auto known = m_conn->queryText.constFind(name.toLower());
    QString body = stored;
    const QRegularExpressionMatch m = viewPrefix().match(stored);
    if (m.hasMatch())
        body = stored.mid(m.capturedEnd());
    if (known != m_conn->queryText.cend() && viewBody(*known) == body)
        return *known;
    return body;
}

void Database::createQueryDef(const QString& name, const QString& sql, bool temporary)
{
    requireOpen();
    if (hasQueryDef(name) || hasTable(name))
        throwLayer(DbErrorKind::Other, ErrAlreadyExists,
                   QStringLiteral("Object '%1' already exists.").arg(name));
    runSql(m_conn->db, QStringLiteral("CREATE %1VIEW %2 AS %3")
                           .arg(temporary ? QStringLiteral("TEMP ") : QString(),
                                quoteIdentifier(name), viewBody(sql)));
    m_conn->queryText.insert(name.toLower(), sql);
}

void Database::setQueryDefSql(const QString& name, const QString& sql)
{
    requireOpen();
    const bool temporary =
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type='view' AND "
                              "name=? COLLATE NOCASE"),
               {name})
            .toInt() > 0;
    if (!temporary && !hasQueryDef(name))
        throwLayer(DbErrorKind::Other, ErrItemNotFound,
                   QStringLiteral("Item not found in this collection."));
    // Drop and create as one step: a text the engine refuses leaves the old query.
    // A savepoint, not BEGIN IMMEDIATE: an instance's own temporary queries must not
    // wait for the shared file's write lock.
    runSql(m_conn->db, QStringLiteral("SAVEPOINT dorvanel_querydef"));
    try {
        runSql(m_conn->db, QStringLiteral("DROP VIEW %1.%2")
                               .arg(temporary ? QStringLiteral("temp") : QStringLiteral("main"),
                                    quoteIdentifier(name)));
        runSql(m_conn->db, QStringLiteral("CREATE %1VIEW %2 AS %3")
                               .arg(temporary ? QStringLiteral("TEMP ") : QString(),
                                    quoteIdentifier(name), viewBody(sql)));
        runSql(m_conn->db, QStringLiteral("RELEASE dorvanel_querydef"));
    } catch (...) {
        sqlite3_exec(m_conn->db, "ROLLBACK TO dorvanel_querydef", nullptr, nullptr, nullptr);
        sqlite3_exec(m_conn->db, "RELEASE dorvanel_querydef", nullptr, nullptr, nullptr);
        throw;
    }
    m_conn->queryText.insert(name.toLower(), sql);
}

void Database::deleteQueryDef(const QString& name)
{
    requireOpen();
    const bool temporary =
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type='view' AND "
                              "name=? COLLATE NOCASE"),
               {name})
            .toInt() > 0;
    if (!temporary && !hasQueryDef(name))
        throwLayer(DbErrorKind::Other, ErrItemNotFound,
                   QStringLiteral("Item not found in this collection."));
    runSql(m_conn->db, QStringLiteral("DROP VIEW %1.%2")
                           .arg(temporary ? QStringLiteral("temp") : QStringLiteral("main"),
                                quoteIdentifier(name)));
    m_conn->queryText.remove(name.toLower());
}

// --- Tables ----------------------------------------------------------------------

QStringList Database::tableNames()
{
    requireOpen();
    QStringList names;
    Statement st(m_conn->db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY "
                                            "rowid"));
    while (st.step())
        names << st.value(0).toString();
    return names;
}

bool Database::hasTable(const QString& name)
{
    requireOpen();
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                 "name=? COLLATE NOCASE"),
                  {name})
               .toInt() > 0;
}

void Database::createLongTable(const QString& name, const QStringList& fields)
{
    requireOpen();
    QStringList columns;
    for (const QString& f : fields)
        columns << quoteIdentifier(f) + QStringLiteral(" INTEGER");
    runSql(m_conn->db, QStringLiteral("CREATE TABLE %1 (%2)")
                           .arg(quoteIdentifier(name), columns.join(QStringLiteral(", "))));
}

// --- Other workstations, upkeep --------------------------------------------------

bool Database::othersConnected(QString* refused) const
{
    if (refused)
        refused->clear();
    if (!m_conn || !m_conn->presence)
        return false;
    const Files::LockQuery query = othersBeside(*m_conn->presence, m_conn->path);
    if (refused)
        *refused = query.refused;
    return query.others;
}

bool Database::othersConnectedTo(const QString& path, QString* refused)
{
    const QString canonical = canonicalPath(path);
    // A lock file that cannot be looked at (no regular file, unreadable) is taken for one
    // in use: nothing is replaced under a workstation that may hold it.
    const auto lock = livePresenceLock(canonical);
    const Files::LockQuery query =
        lock ? othersBeside(*lock, canonical) : Files::othersLock(lockPathFor(canonical));
    if (refused)
        *refused = query.refused;
    return query.others;
}

QString Database::integrityCheck()
{
    requireOpen();
    Statement st(m_conn->db, QStringLiteral("PRAGMA integrity_check"));
    QStringList lines;
    while (st.step())
        lines << st.value(0).toString();
    return lines.join(QLatin1Char('\n'));
}

bool Database::copyFileBytes(const std::function<bool(QByteArrayView block)>& put)
{
    requireOpen();
    const DatabaseConnection& c = *m_conn;
    const bool ownRead = c.transactionDepth == 0 && sqlite3_get_autocommit(c.db);
    const QString refused = QStringLiteral("The database cannot be copied during a transaction.");
    if (!ownRead && !(c.readTransaction && c.transactionDepth == 1))
        throwLayer(DbErrorKind::Busy, SQLITE_BUSY, refused);
    std::optional<ReadTransaction> read;
    if (ownRead)
        read.emplace(*this);
    sqlite3_file* file = nullptr;
    int rc = sqlite3_file_control(c.db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (rc != SQLITE_OK || !file || !file->pMethods)
        throwLayer(DbErrorKind::Io, rc == SQLITE_OK ? SQLITE_IOERR : rc,
                   QStringLiteral("The database file '%1' is not open.").arg(c.path));
    if (!read) {
        // The caller's read transaction may have become a write transaction (a
        // statement that wrote, a nested transaction released into it): its changed
        // pages may already be in the file though nothing is committed. The engine
        // here predates sqlite3_txn_state(); the lock the connection holds on the file
        // says the same, since writing takes the reserved lock and only the end of
        // the transaction gives it back (in the exclusive locking mode it is kept even
        // then, and the copy is refused as well).
        int lock = SQLITE_LOCK_NONE;
        rc = sqlite3_file_control(c.db, "main", SQLITE_FCNTL_LOCKSTATE, &lock);
        if (rc != SQLITE_OK || lock >= SQLITE_LOCK_RESERVED)
            throwLayer(DbErrorKind::Busy, SQLITE_BUSY, refused);
    }
    sqlite3_int64 size = 0;
    rc = file->pMethods->xFileSize(file, &size);
    if (rc != SQLITE_OK)
        throwLayer(DbErrorKind::Io, rc, QString::fromUtf8(sqlite3_errstr(rc)));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size;) {
        const int n = int(std::min<sqlite3_int64>(block.size(), size - offset));
        rc = file->pMethods->xRead(file, block.data(), n, offset);
        if (rc != SQLITE_OK)
            throwLayer(DbErrorKind::Io, rc, QString::fromUtf8(sqlite3_errstr(rc)));
        if (!put(QByteArrayView(block.constData(), n)))
            return false;
        offset += n;
    }
    if (read)
        read->end();
    return true;
}

sqlite3* Database::handle() const
{
    return m_conn ? m_conn->db : nullptr;
}

// --- Transactions ----------------------------------------------------------------

Transaction::Transaction(Database& db)
{
    db.requireOpen();
    m_conn = db.m_conn;
    DatabaseConnection& c = *m_conn;
    m_nested = c.transactionDepth > 0;
    m_level = c.transactionDepth + 1;
    runSql(c.db, m_nested ? QStringLiteral("SAVEPOINT dorvanel_%1").arg(m_level)
                          : QStringLiteral("BEGIN IMMEDIATE"));
    c.transactionDepth = m_level;
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open) {
        // A rollback that fails here is dropped; the failure that brought the
        // transaction down is the one to report.
        DbEngine::ErrorsKept kept;
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (!m_open)
        throwLayer(DbErrorKind::Other, 3034,
                   QStringLiteral("You tried to commit or rollback without first beginning a "
                                  "transaction."));
    DatabaseConnection& c = *m_conn;
    runSql(c.db, m_nested ? QStringLiteral("RELEASE dorvanel_%1").arg(m_level)
                          : QStringLiteral("COMMIT"));
    m_open = false;
    c.transactionDepth = m_level - 1;
}

void Transaction::rollback()
{
    if (!m_open)
        throwLayer(DbErrorKind::Other, 3034,
                   QStringLiteral("You tried to commit or rollback without first beginning a "
                                  "transaction."));
    DatabaseConnection& c = *m_conn;
    m_open = false;
    // Ended already with the transaction around it: nothing is left to undo.
    if (c.transactionDepth < m_level)
        return;
    c.transactionDepth = m_level - 1;
    if (m_nested) {
        runSql(c.db, QStringLiteral("ROLLBACK TO dorvanel_%1").arg(m_level));
        runSql(c.db, QStringLiteral("RELEASE dorvanel_%1").arg(m_level));
    } else if (!sqlite3_get_autocommit(c.db)) {
        runSql(c.db, QStringLiteral("ROLLBACK"));
    }
}

int fieldPlace(const QStringList& names, QStringView name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
