#include "data/DbInternal.h"
#include "data/CipherFormat.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

DatabaseConnection::~DatabaseConnection()
{
    if (db)
        sqlite3_close_v2(db);
}

PresenceLock::~PresenceLock()
{
    // Closing the lock file drops this process's presence lock.
    if (fd >= 0)
        ::close(fd);
}

namespace DbInternal {

int& defaultBusyTimeoutMs()
{
    static int ms = 5000;
    return ms;
}

DbErrorKind kindOf(int resultCode)
{
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbErrorKind::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return DbErrorKind::Damaged;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return DbErrorKind::Io;
    default:
        return DbErrorKind::Other;
    }
}

void throwEngine(sqlite3* db, int resultCode)
{
    const int primary = resultCode & 0xff;
    QString text;
    if (db && (sqlite3_errcode(db) & 0xff) == primary)
        text = QString::fromUtf8(sqlite3_errmsg(db));
    if (text.isEmpty())
        text = QString::fromUtf8(sqlite3_errstr(primary));
    DbErrorKind kind = kindOf(primary);
    // A file the engine may not open because a link stands in its place: say so.
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) {
        const QString link = takeRefusedLink();
        const QString refused = takeRefusedFile();
        if (!link.isEmpty())
            text = linkRefusedText(link);
        else if (!refused.isEmpty())
            text = refused;
    }
    // The encryption layer reports a page that fails its check as a bare SQLITE_ERROR
    // with only the generic text; statement errors always carry their own message.
    if (primary == SQLITE_ERROR && text == QString::fromUtf8(sqlite3_errstr(SQLITE_ERROR)))
        kind = DbErrorKind::Damaged;
    // The engine's own text ("attempt to write a readonly database") would send the
    // reader looking for file permissions.
    if (primary == SQLITE_READONLY &&
        (resultCode == SQLITE_READONLY_DBMOVED ||
         (db && sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED)))
        text = QStringLiteral("The database file was replaced while it was open here; close it "
                              "and open it again.");
    DbEngine::raise(DbException(kind, primary, text));
}

void throwLayer(DbErrorKind kind, int number, const QString& description)
{
    DbEngine::raise(DbException(kind, number, description));
}

sqlite3* handleOf(const std::shared_ptr<DatabaseConnection>& conn)
{
    if (!conn || !conn->db)
        throwLayer(DbErrorKind::Other, 3420, QStringLiteral("Object invalid or no longer set."));
    return conn->db;
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    if (!db)
        throwLayer(DbErrorKind::Other, 3420, QStringLiteral("Object invalid or no longer set."));
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwEngine(db, rc);
    }
    if (!m_stmt)
        throwLayer(DbErrorKind::Other, 3129,
                   QStringLiteral("Invalid SQL statement: the text is empty."));
    // One statement per call: text after it (other than blanks and ";") is refused
    // rather than silently ignored.
    if (tail) {
        for (const char* p = tail; *p; ++p) {
            if (*p != ';' && !QChar::isSpace(uchar(*p))) {
                sqlite3_finalize(m_stmt);
                m_stmt = nullptr;
                throwLayer(DbErrorKind::Other, 3142,
                           QStringLiteral("Characters found after end of SQL statement."));
            }
        }
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::bindAll(const QVariantList& params)
{
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (expected != params.size())
        throwLayer(DbErrorKind::Other, 3061,
                   QStringLiteral("Wrong number of parameters. Expected %1, given %2.")
                       .arg(expected)
                       .arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params.at(i));
}

void Statement::bind(int index, const QVariant& value)
{
    bindValue(m_db, m_stmt, index, value);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Take the message before reset, which keeps it for the connection anyway.
    const int code = sqlite3_extended_errcode(m_db);
    sqlite3_reset(m_stmt);
    throwEngine(m_db, code != SQLITE_OK ? code : rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Statement::value(int i) const
{
    return readValue(m_stmt, i, columnKind(sqlite3_column_decltype(m_stmt, i)));
}

ColumnKind columnKind(const char* declaredType)
{
    if (!declaredType)
        return ColumnKind::Plain;
    const QByteArray t = QByteArray(declaredType).toUpper();
    if (t.startsWith("DATE") || t == "TIMESTAMP")
        return ColumnKind::Date;
    if (t.startsWith("BOOL"))
        return ColumnKind::Boolean;
    return ColumnKind::Plain;
}

QVariant readValue(sqlite3_stmt* stmt, int column, ColumnKind kind)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, column);
        if (kind == ColumnKind::Boolean)
            return QVariant(v != 0);
        return QVariant(qlonglong(v));
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt, column);
        return QVariant(
            QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt, column)));
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const int n = sqlite3_column_bytes(stmt, column);
        if (kind == ColumnKind::Date) {
            const QDateTime dt = parseStoredDate(p, n);
            if (dt.isValid())
                return QVariant(dt);
        }
        return QVariant(QString::fromUtf8(p, n));
    }
    }
}

QDateTime parseStoredDate(const char* p, int n)
{
    // "yyyy-MM-dd HH:mm:ss", read by hand: the general parser is far too slow for
    // lists of tens of thousands of rows.
    if (!p || n != 19 || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return {};
    bool ok = true;
    auto num = [p, &ok](int at, int len) {
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            if (p[i] < '0' || p[i] > '9')
                ok = false;
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    const QTime t(num(11, 2), num(14, 2), num(17, 2));
    if (!ok || !d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

QVariant presentValue(const QVariant& raw, ColumnKind kind)
{
    if (kind != ColumnKind::Date || raw.typeId() != QMetaType::QString)
        return raw;
    const QByteArray text = raw.toString().toLatin1();
    const QDateTime dt = parseStoredDate(text.constData(), int(text.size()));
    return dt.isValid() ? QVariant(dt) : raw;
}

void bindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt, index, qint64(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QDateTime: {
            const QByteArray t =
                value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray t = QDateTime(value.toDate(), QTime(0, 0, 0))
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     .toUtf8();
            rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throwEngine(db, rc);
}

namespace {

int unocaseCollation(void*, int n1, const void* p1, int n2, const void* p2)
{
    return Collation::compareUtf8(static_cast<const char*>(p1), n1, static_cast<const char*>(p2),
                                  n2);
}

void ufoldFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray folded =
        QString::fromUtf8(p, sqlite3_value_bytes(argv[0])).toCaseFolded().toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerFunctions(sqlite3* db)
{
    sqlite3_create_collation_v2(db, Collation::EngineName, SQLITE_UTF8, nullptr, unocaseCollation,
                                nullptr);
    sqlite3_create_function_v2(db, "ufold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               ufoldFunction, nullptr, nullptr, nullptr);
}

QString quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {
void runPragma(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        throwEngine(db, rc);
}
} // namespace

qint64 cacheKiB(qint64 fileBytes)
{
    return std::clamp<qint64>((fileBytes + fileBytes / 8) / 1024, 32 * 1024, 256 * 1024);
}

sqlite3* openKeyed(const QString& givenPath, const QString& password, bool empty)
{
    guardEngineFiles();
    const QString path = databaseFilePath(givenPath);
    refuseLink(path);
    if (!QFileInfo::exists(path))
        throwLayer(DbErrorKind::Missing, ErrFileMissing,
                   QStringLiteral("Could not find file '%1'.").arg(givenPath));
    // The engine takes an empty file for a new database under any key, so an emptied
    // file (a copy cut short, a full disc) would open as a database without tables.
    if (!empty && QFileInfo(path).isFile() && QFileInfo(path).size() == 0)
        throwLayer(DbErrorKind::Damaged, SQLITE_NOTADB,
                   QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)));
    sqlite3* db = nullptr;
    // Never made by the engine, not even a file the caller made just before: a name
    // another program removed meanwhile would be made again with the engine's own
    // permissions (0644 less the umask), and filled.
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    try {
        if (rc != SQLITE_OK) {
            if ((rc & 0xff) == SQLITE_CANTOPEN && !QFileInfo::exists(path))
                throwLayer(DbErrorKind::Missing, ErrFileMissing,
                           QStringLiteral("Could not find file '%1'.").arg(givenPath));
            throwEngine(db, rc);
        }
        QByteArray key = password.toUtf8();
        rc = sqlite3_key(db, key.constData(), int(key.size()));
        key.fill('\0');
        if (rc != SQLITE_OK)
            throwEngine(db, rc);
        CipherFormat::useVersion3Format(db);
        sqlite3_busy_timeout(db, defaultBusyTimeoutMs());
        // A wrong key or a damaged file only shows at the first read.
        runPragma(db, "SELECT count(*) FROM sqlite_master");
        // The file may sit on a shared folder: rollback journal, never WAL.
        runPragma(db, "PRAGMA journal_mode=DELETE");
        runPragma(db, "PRAGMA foreign_keys=ON");
        // Decrypting pages is the engine's main cost: keep the file's pages once read,
        // the whole file with room to grow, from 32 MB up to 256 MB, which suits a
        // desktop. A cache smaller than what a quick filter reads would be emptied by
        // every filter. The cache is dropped whenever another connection changes the
        // file.
        runPragma(db, QByteArray("PRAGMA cache_size=-" +
                                 QByteArray::number(cacheKiB(QFileInfo(path).size())))
                          .constData());
        registerFunctions(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

} // namespace DbInternal
