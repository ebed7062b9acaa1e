#include "data/DbInternal.h"
#include "data/CipherFormat.h"

#include <algorithm>
#include <cstring>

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
        if (!link.isEmpty())
            text = linkRefusedText(link);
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

// Sort weight of one character: letters without regard to case, and the Serbian
// letters right after their base letter (c č ć, d đ, s š, z ž), as the shop's staff
// read a list. Two characters weigh the same only when they fold to the same letter.
uint sortWeight(QChar c)
{
    const char16_t f = c.toCaseFolded().unicode();
    switch (f) {
    case u'\u010D': // č
        return u'c' * 4u + 1;
    case u'\u0107': // ć
        return u'c' * 4u + 2;
    case u'\u0111': // đ
        return u'd' * 4u + 1;
    case u'\u0161': // š
        return u's' * 4u + 1;
    case u'\u017E': // ž
        return u'z' * 4u + 1;
    default:
        return f * 4u;
    }
}

} // namespace

int compareNoCase(const QString& a, const QString& b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uint wa = sortWeight(a.at(i));
        const uint wb = sortWeight(b.at(i));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

/// Writes one weight of a sort key at p and returns where the next goes: in two bytes,
/// or in three (a first byte from 0x80 up) for the weights that do not fit in fifteen
/// bits. The first byte tells the two apart, so the bytes compare as the weights do.
char* putWeight(char16_t u, char* p)
{
    const uint w = u < 0x80 ? uint((u >= 'A' && u <= 'Z') ? u + 32 : u) * 4u : sortWeight(QChar(u));
    if (w >= 0x8000)
        *p++ = char(0x80 | (w >> 16));
    *p++ = char((w >> 8) & 0xff);
    *p++ = char(w & 0xff);
    return p;
}

} // namespace

void appendSortKey(const QString& text, QByteArray& out)
{
    // At most three bytes a unit: written in place, then cut to what was written.
    const qsizetype start = out.size();
    out.resize(start + 3 * text.size());
    char* p = out.data() + start;
    for (const QChar c : text)
        p = putWeight(c.unicode(), p);
    out.truncate(p - out.constData());
}

namespace {

/// Reads a UTF-8 text one UTF-16 unit at a time, as QString::fromUtf8 would give
/// them, without building the string.
class Utf8Units
{
public:
    Utf8Units(const void* p, int n) : m_p(static_cast<const uchar*>(p)), m_end(m_p + qMax(n, 0)) {}

    enum Result
    {
        Unit,
        End,
        Invalid // not plain valid UTF-8: the caller decodes it as a whole
    };

    Result next(char16_t& out)
    {
        if (m_low) {
            out = m_low;
            m_low = 0;
            return Unit;
        }
        if (m_p == m_end)
            return End;
        const uchar c = *m_p;
        if (c < 0x80) {
            out = c;
            ++m_p;
            return Unit;
        }
        int len = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return Invalid;
        }
        if (m_end - m_p < len)
            return Invalid;
        for (int i = 1; i < len; ++i) {
            if ((m_p[i] & 0xC0) != 0x80)
                return Invalid;
            cp = cp << 6 | (m_p[i] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || cp == 0xFEFF)
            return Invalid;
        m_p += len;
        if (cp >= 0x10000) {
            out = QChar::highSurrogate(cp);
            m_low = QChar::lowSurrogate(cp);
        } else {
            out = char16_t(cp);
        }
        return Unit;
    }

private:
    const uchar* m_p;
    const uchar* m_end;
    char16_t m_low = 0;
};

} // namespace

void appendSortKey(const char* utf8, qsizetype length, QByteArray& out)
{
    // Read unit by unit, as the collation reads; a text that is not plain UTF-8 is
    // decoded whole, as QString::fromUtf8 does. A text has no more units than bytes,
    // and a unit weighs at most three bytes.
    Utf8Units units(utf8, int(length));
    const qsizetype start = out.size();
    out.resize(start + 3 * length);
    char* p = out.data() + start;
    char16_t u = 0;
    for (Utf8Units::Result r; (r = units.next(u)) != Utf8Units::End;) {
        if (r == Utf8Units::Invalid) {
            out.truncate(start);
            appendSortKey(QString::fromUtf8(utf8, length), out);
            return;
        }
        p = putWeight(u, p);
    }
    out.truncate(p - out.constData());
}

namespace {

int unocaseCollation(void*, int n1, const void* p1, int n2, const void* p2)
{
    // Called for every comparison of a sort: the texts are compared as they are read,
    // as compareNoCase compares them, without building strings.
    Utf8Units a(p1, n1);
    Utf8Units b(p2, n2);
    for (;;) {
        char16_t ca = 0;
        char16_t cb = 0;
        const Utf8Units::Result ra = a.next(ca);
        const Utf8Units::Result rb = b.next(cb);
        if (ra == Utf8Units::Invalid || rb == Utf8Units::Invalid)
            return compareNoCase(QString::fromUtf8(static_cast<const char*>(p1), n1),
                                 QString::fromUtf8(static_cast<const char*>(p2), n2));
        if (ra == Utf8Units::End || rb == Utf8Units::End)
            return ra == rb ? 0 : (ra == Utf8Units::End ? -1 : 1);
        if (ca == cb)
            continue;
        const uint wa =
            ca < 0x80 ? uint((ca >= 'A' && ca <= 'Z') ? ca + 32 : ca) * 4u : sortWeight(QChar(ca));
        const uint wb =
            cb < 0x80 ? uint((cb >= 'A' && cb <= 'Z') ? cb + 32 : cb) * 4u : sortWeight(QChar(cb));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
}

} // namespace

int compareNoCaseUtf8(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    return unocaseCollation(nullptr, int(na), a, int(nb), b);
}

namespace {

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
    sqlite3_create_collation_v2(db, "UNOCASE", SQLITE_UTF8, nullptr, unocaseCollation, nullptr);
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

sqlite3* openKeyed(const QString& givenPath, const QString& password, bool create)
{
    guardEngineFiles();
    const QString path = databaseFilePath(givenPath);
    refuseLink(path);
    if (!create && !QFileInfo::exists(path))
        throwLayer(DbErrorKind::Missing, ErrFileMissing,
                   QStringLiteral("Could not find file '%1'.").arg(givenPath));
    // The engine takes an empty file for a new database under any key, so an emptied
    // file (a copy cut short, a full disc) would open as a database without tables.
    if (!create && QFileInfo(path).isFile() && QFileInfo(path).size() == 0)
        throwLayer(DbErrorKind::Damaged, SQLITE_NOTADB,
                   QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)));
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    try {
        if (rc != SQLITE_OK) {
            if ((rc & 0xff) == SQLITE_CANTOPEN && !create && !QFileInfo::exists(path))
                throwLayer(DbErrorKind::Missing, ErrFileMissing,
                           QStringLiteral("Could not find file '%1'.").arg(givenPath));
            // A file that cannot be made: say why (no permission, no space, ...).
            if ((rc & 0xff) == SQLITE_CANTOPEN && create && db && sqlite3_system_errno(db) != 0)
                throwLayer(DbErrorKind::Io, rc,
                           QStringLiteral("Could not create file '%1': %2")
                               .arg(givenPath, QString::fromLocal8Bit(
                                                   std::strerror(sqlite3_system_errno(db)))));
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
