#include "data/Recordset.h"

#include "data/Database.h"
#include "data/DbDate.h"
#include "data/DbInternal.h"
#include "data/DbValue.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace DbInternal;

namespace {

const QString HiddenRowid = QStringLiteral("__dorvanel_rowid__");

QString keyString(const QVariantList& values)
{
    if (values.size() == 1)
        return values.first().toString();
    QStringList parts;
    for (const QVariant& v : values)
        parts << (v.isNull() ? QStringLiteral("\x01") : v.toString());
    return parts.join(QChar(0x1f));
}

/// A number or a Yes/No value: compared as numbers, as the engine stores Yes/No.
bool comparesAsNumber(const QVariant& v)
{
    return DbValue::isNumber(v) || v.typeId() == QMetaType::Bool;
}

/// Compares a stored value with a sought one as the engine's "=" would, text
/// without regard to letter case.
bool valuesMatch(const QVariant& stored, const QVariant& sought)
{
    if (sought.isNull() || !sought.isValid())
        return stored.isNull() || !stored.isValid();
    if (stored.isNull() || !stored.isValid())
        return false;
    if (comparesAsNumber(stored) || comparesAsNumber(sought)) {
        bool ok1 = false;
        bool ok2 = false;
        const double a = stored.toDouble(&ok1);
        const double b = sought.toDouble(&ok2);
        return ok1 && ok2 && a == b;
    }
    if (stored.typeId() == QMetaType::QDateTime || sought.typeId() == QMetaType::QDateTime)
        return stored.toDateTime() == sought.toDateTime();
    return Collation::compare(stored.toString(), sought.toString()) == 0;
}

TableInfo readTableInfo(sqlite3* db, const QString& table)
{
    TableInfo info;
    Statement st(db, QStringLiteral("PRAGMA main.table_info(%1)").arg(quoteIdentifier(table)));
    QMap<int, QString> pk;
    QString pkType;
    while (st.step()) {
        const QString name = st.value(1).toString();
        info.columns << name;
        info.defaults << st.value(4).toString();
        const int pkPos = st.value(5).toInt();
        if (pkPos > 0) {
            pk.insert(pkPos, name);
            pkType = st.value(2).toString();
        }
    }
    info.primaryKey = pk.values();
    info.integerPrimaryKey = info.primaryKey.size() == 1 &&
                             pkType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    Statement sql(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND "
                                     "name=? COLLATE NOCASE"));
    sql.bind(1, table);
    if (sql.step())
        info.createSql = sql.value(0).toString();
    info.autoincrement =
        info.integerPrimaryKey &&
        info.createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    return info;
}

/// Drops the connection's table details when a table's definition has changed since
/// they were read: one look at the schema's version, instead of reading every
/// column and the key again for each recordset.
/// Inside a transaction nothing is kept: a definition changed there and rolled back
/// could leave a version number that a later change elsewhere reuses. Outside one,
/// the version is the committed one, and each committed change moves it on.
void checkTableInfo(DatabaseConnection& conn)
{
    qint64 version = -1;
    if (sqlite3_get_autocommit(conn.db)) {
        Statement st(conn.db, QStringLiteral("PRAGMA main.schema_version"));
        if (st.step())
            version = st.value(0).toLongLong();
    }
    if (version != conn.tableInfoSchema || version < 0) {
        conn.tableInfo.clear();
        conn.tableInfoSchema = version;
    }
}

/// The table's details, from the connection's copy when it has one; call
/// checkTableInfo first.
TableInfo tableInfo(DatabaseConnection& conn, const QString& table)
{
    if (conn.tableInfoSchema < 0)
        return readTableInfo(conn.db, table);
    auto it = conn.tableInfo.constFind(table);
    if (it == conn.tableInfo.cend())
        it = conn.tableInfo.insert(table, readTableInfo(conn.db, table));
    return *it;
}

[[noreturn]] void noCurrentRecord()
{
    throwLayer(DbErrorKind::NoCurrentRow, ErrNoCurrentRecord, QStringLiteral("No current record."));
}

/// The values of a recordset's rows, packed: numbers in place, texts in shared
/// blocks. Opening 100,000 rows then costs no allocation per value, and the blocks
/// never move, so growing touches each page of memory only once.
class CellStore
{
public:
    void clear()
    {
        m_blocks.clear();
        m_size = 0;
        m_capacity = 0;
        m_text.clear();
        m_textUsed = BlockBytes;
    }
    void release() { clear(); }
    size_t size() const { return m_size; }
    /// The whole number stored at a cell; false when the cell holds anything else.
    bool integerAt(size_t at, qint64& out) const
    {
        const Cell& c = cellAt(at);
        if (c.type != Int)
            return false;
        out = c.i;
        return true;
    }

    void appendFromStatement(sqlite3_stmt* st, int column)
    {
        grow();
        setFromStatement(m_size - 1, st, column);
    }
    void append(const QVariant& v)
    {
        grow();
        set(m_size - 1, v);
    }

    void setFromStatement(size_t at, sqlite3_stmt* st, int column)
    {
        Cell& c = cellAt(at);
        switch (sqlite3_column_type(st, column)) {
        case SQLITE_NULL:
            c.type = Null;
            break;
        case SQLITE_INTEGER:
            c.type = Int;
            c.i = sqlite3_column_int64(st, column);
            break;
        case SQLITE_FLOAT:
            c.type = Real;
            c.d = sqlite3_column_double(st, column);
            break;
        case SQLITE_BLOB:
            c.type = Blob;
            putText(c, static_cast<const char*>(sqlite3_column_blob(st, column)),
                    sqlite3_column_bytes(st, column));
            break;
        default:
            c.type = Text;
            putText(c, reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                    sqlite3_column_bytes(st, column));
            break;
        }
    }

    void set(size_t at, const QVariant& v)
    {
        Cell& c = cellAt(at);
        if (!v.isValid() || v.isNull()) {
            c.type = Null;
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            c.type = Int;
            c.i = v.toBool() ? 1 : 0;
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            c.type = Int;
            c.i = v.toLongLong();
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            c.type = Real;
            c.d = v.toDouble();
            return;
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                                                : v.toDateTime();
            const QByteArray t = dt.toString(QLatin1String(DbDate::StoredFormat)).toUtf8();
            c.type = Text;
            putText(c, t.constData(), int(t.size()));
            return;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            c.type = Blob;
            putText(c, b.constData(), int(b.size()));
            return;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            c.type = Text;
            putText(c, t.constData(), int(t.size()));
            return;
        }
        }
    }

    /// The value as callers see it: dates and Booleans by the column's kind.
    QVariant value(size_t at, ColumnKind kind) const
    {
        const Cell& c = cellAt(at);
        switch (c.type) {
        case Null:
            return {};
        case Int:
            return kind == ColumnKind::Boolean ? QVariant(c.i != 0) : QVariant(qlonglong(c.i));
        case Real:
            return QVariant(c.d);
        case Blob:
            return QVariant(QByteArray(textAt(c), int(c.t.len)));
        default:
            break;
        }
        const char* p = textAt(c);
        if (kind == ColumnKind::Date) {
            const QDateTime dt = parseStoredDate(p, int(c.t.len));
            if (dt.isValid())
                return QVariant(dt);
        }
        return QVariant(QString::fromUtf8(p, int(c.t.len)));
    }

private:
    enum : quint8
    {
        Null,
        Int,
        Real,
        Text,
        Blob
    };
    struct Cell
    {
        union {
            qint64 i;
            double d;
            struct
            {
                quint32 off;
                quint32 len;
            } t;
        };
        quint8 type = Null;
    };

    static constexpr size_t CellsPerBlock = 16384;
    static constexpr size_t FirstCells = 256;
    static constexpr size_t BlockBytes = size_t(1) << 20;

    void grow()
    {
        if (m_size == m_capacity) {
            if (m_capacity < CellsPerBlock) {
                // Most recordsets hold a few rows: the first block starts small and
                // doubles until it is a whole block.
                const size_t cap = m_capacity == 0 ? FirstCells : m_capacity * 2;
                auto first = std::make_unique<Cell[]>(cap);
                if (m_blocks.empty()) {
                    m_blocks.push_back(std::move(first));
                } else {
                    std::copy(m_blocks[0].get(), m_blocks[0].get() + m_size, first.get());
                    m_blocks[0] = std::move(first);
                }
                m_capacity = cap;
            } else {
                m_blocks.push_back(std::make_unique<Cell[]>(CellsPerBlock));
                m_capacity += CellsPerBlock;
            }
        }
        ++m_size;
    }
    Cell& cellAt(size_t at) { return m_blocks[at / CellsPerBlock][at % CellsPerBlock]; }
    const Cell& cellAt(size_t at) const { return m_blocks[at / CellsPerBlock][at % CellsPerBlock]; }

    // A text's place: block number in the high 12 bits, offset in the low 20.
    const char* textAt(const Cell& c) const
    {
        return m_text[c.t.off >> 20].get() + (c.t.off & (BlockBytes - 1));
    }

    void putText(Cell& c, const char* p, int n)
    {
        const size_t len = size_t(qMax(n, 0));
        if (m_text.empty() || len > BlockBytes - m_textUsed) {
            // A text longer than a block gets a block of its own.
            m_text.push_back(std::unique_ptr<char[]>(new char[qMax(len, BlockBytes)]));
            m_textUsed = 0;
        }
        c.t.off = quint32((m_text.size() - 1) << 20 | m_textUsed);
        c.t.len = quint32(len);
        if (len)
            std::memcpy(m_text.back().get() + m_textUsed, p, len);
        m_textUsed = len >= BlockBytes ? BlockBytes : m_textUsed + len;
    }

    std::vector<std::unique_ptr<Cell[]>> m_blocks;
    size_t m_size = 0;
    size_t m_capacity = 0;
    std::vector<std::unique_ptr<char[]>> m_text;
    size_t m_textUsed = BlockBytes;
};

} // namespace

/// The rows of a recordset and what it knows of its source, shared by its copies.
class RecordsetData
{
public:
    std::shared_ptr<DatabaseConnection> conn;
    RecordsetType type = RecordsetType::Dynaset;
    QString sql;
    QVariantList params;
    bool fromTableName = false;
    /// The caller's choice of base table and key (RecordsetOptions).
    QString baseOverride;
    QStringList keyOverride;
    /// The caller asked for a keyset (RecordsetOptions::keyset).
    bool keysetWanted = false;

    // Columns: the visible ones first, then the hidden row id when there is one.
    QStringList names;
    QHash<QString, int> byName; // lower-case name -> column
    QVector<ColumnKind> kinds;
    QVector<QString> originTable;
    QVector<QString> originColumn;
    int stride = 0;
    int hiddenRowid = -1;

    // Where writes go.
    QString base;
    TableInfo baseInfo;
    QStringList keyNames;   // base table columns that identify a row ("rowid" or the key)
    QVector<int> keyCols;   // their columns in the rows
    QVector<bool> writable; // per visible column
    int autoKeyCol = -1;    // the auto-numbered key's column
    bool updatable = false;

    // Rows, read when opened; in a keyset only the rows of the blocks read lately (and
    // rowNumbers holds every row's key).
    mutable CellStore cells;
    QVector<char> deleted;
    int rowCount = 0;
    int liveCount = 0;
    // Rows by key, built on the first look-up. When every key is one whole number,
    // the usual case, the keys are kept side by side in row order and a look-up is a
    // quick pass over them; otherwise a hash of their texts.
    std::vector<qint64> rowNumbers;
    QHash<QString, int> keyIndex;
    bool keyIndexValid = false;
    bool keyIndexNumeric = false;
    /// The rows' values are read by key when a row is first read (see keysetFits).
    bool keyset = false;
    /// A keyset's rows in memory, by block of BlockRows rows: where the block's cells
    /// start, and which of its rows were not found (deleted by another connection).
    struct CachedBlock
    {
        size_t firstCell = 0;
        std::vector<char> missing;
    };
    mutable QHash<int, CachedBlock> blocks;
    /// The columns a keyset reads for its rows, in the rows' order.
    QString rowColumnsSql;
    /// Which reading of the rows bookmarks belong to; new at every load, unique in
    /// the process, so a bookmark of other rows is never taken for one of these.
    qint64 generation = 0;

    sqlite3* db() const
    {
        if (!conn || !conn->db)
            throwLayer(DbErrorKind::Other, 3420,
                       QStringLiteral("Object invalid or no longer set."));
        return conn->db;
    }

    /// A recordset over the same source, not yet loaded.
    std::shared_ptr<RecordsetData> sameSource() const
    {
        auto n = std::make_shared<RecordsetData>();
        n->conn = conn;
        n->type = type;
        n->sql = sql;
        n->params = params;
        n->fromTableName = fromTableName;
        n->baseOverride = baseOverride;
        n->keyOverride = keyOverride;
        n->keysetWanted = keysetWanted;
        return n;
    }

    int visibleCount() const { return int(names.size()); }
    size_t at(int row, int col) const
    {
        return (keyset ? rowCells(row) : size_t(row) * size_t(stride)) + size_t(col);
    }
    /// The stored value (dates as their stored text).
    QVariant cell(int row, int col) const { return cells.value(at(row, col), ColumnKind::Plain); }
    QVariant shown(int row, int col) const { return cells.value(at(row, col), kinds.at(col)); }
    void setCell(int row, int col, const QVariant& v) { cells.set(at(row, col), v); }
    bool isLive(int row) const { return row >= 0 && row < rowCount && !deleted.at(row); }

    // A bookmark: the generation in the high half, the row in the low half.
    Bookmark bookmarkOf(int row) const { return Bookmark(generation << 32 | quint32(row)); }
    /// The row a bookmark names, -1 when it is not one of these rows' bookmarks.
    int rowOf(Bookmark b) const
    {
        if (b < 0 || (b >> 32) != generation)
            return -1;
        const qint64 row = b & 0xffffffffLL;
        return row < rowCount ? int(row) : -1;
    }

    int column(const QString& name) const
    {
        auto it = byName.constFind(name.toLower());
        if (it == byName.cend()) {
            // "Table.Field" names the field of the table.
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot > 0)
                it = byName.constFind(name.mid(dot + 1).toLower());
        }
        if (it == byName.cend())
            throwLayer(DbErrorKind::Other, ErrItemNotFound,
                       QStringLiteral("Item not found in this collection: %1.").arg(name));
        return *it;
    }

    QVariantList keyOf(int row) const
    {
        if (keyset)
            return {QVariant(qlonglong(rowNumbers[size_t(row)]))};
        QVariantList k;
        for (int c : keyCols)
            k << cell(row, c);
        return k;
    }

    QString keyWhere() const
    {
        QStringList parts;
        for (const QString& k : keyNames)
            parts << (k == QLatin1String("rowid") ? k : quoteIdentifier(k)) + QStringLiteral("=?");
        return parts.join(QStringLiteral(" AND "));
    }

    void load(bool keysetAllowed = true);
    void resolveBase();
    bool keysetFits() const;
    QString keyColumnSql() const;
    size_t rowCells(int row) const;
    QHash<int, CachedBlock>::const_iterator readBlock(int block) const;
    bool resolveNamedBase(sqlite3* h);
    bool refreshRow(int row);
    bool readsKey(int col) const;
    void setWritten(int row, int col, const QVariant& value);
    void followKey(int row, const QVariant& written);
    void buildKeyIndex();
    bool buildNumberIndex();
    void clearKeyIndex();
    void indexKey(int row);
    void unindexKey(const QVariantList& key);
    int firstRowOfKeys(const QVector<QVariantList>& keys);
    int firstLive(int from) const;
    int lastLive(int from) const;
    QVariantList reserveKey();
};

namespace {
/// The position past the last row. Kept apart from rowCount, so that a row a copy
/// adds does not move another copy that stands at the end onto it.
constexpr int EndPos = std::numeric_limits<int>::max();

qint64 nextGeneration()
{
    static qint64 last = 0;
    return ++last;
}
} // namespace

void RecordsetData::load(bool keysetAllowed)
{
    sqlite3* h = db();
    Statement st(h, sql);
    st.bindAll(params);
    // Step first: when another connection has changed a table's definition since this
    // one last looked, the first step prepares the statement again, and only then are
    // its columns the table's current ones.
    bool more = st.step();
    sqlite3_stmt* s = st.raw();
    const int n = st.columnCount();
    names.clear();
    byName.clear();
    kinds.clear();
    originTable.clear();
    originColumn.clear();
    hiddenRowid = -1;
    QVector<QString> originDb;
    for (int i = 0; i < n; ++i) {
        const QString name = st.columnName(i);
        kinds << columnKind(sqlite3_column_decltype(s, i));
        originTable << QString::fromUtf8(sqlite3_column_table_name(s, i));
        originColumn << QString::fromUtf8(sqlite3_column_origin_name(s, i));
        originDb << QString::fromUtf8(sqlite3_column_database_name(s, i));
        if (name == HiddenRowid) {
            hiddenRowid = i;
            continue;
        }
        names << name;
        if (!byName.contains(name.toLower()))
            byName.insert(name.toLower(), i);
    }
    // The hidden row id, when present, is the first column of the statement; keep the
    // visible columns' numbers equal to their positions in names.
    if (hiddenRowid == 0) {
        kinds.move(0, n - 1);
        originTable.move(0, n - 1);
        originColumn.move(0, n - 1);
        originDb.move(0, n - 1);
        for (auto it = byName.begin(); it != byName.end(); ++it)
            --*it;
        hiddenRowid = n - 1;
    }
    for (int i = 0; i < originDb.size(); ++i)
        if (originDb.at(i) != QLatin1String("main"))
            originTable[i].clear();
    stride = n;
    cells.clear();
    blocks.clear();
    clearKeyIndex();
    generation = nextGeneration();
    resolveBase();
    keyset = keysetAllowed && keysetFits();
    const bool shifted = hiddenRowid == n - 1 && fromTableName;
    if (keyset) {
        // The source's own statement, so the rows come in its order; of each row only
        // the key is taken.
        const int keyCol = keyCols.first();
        const int at = shifted ? (keyCol == n - 1 ? 0 : keyCol + 1) : keyCol;
        for (; more; more = st.step()) {
            if (sqlite3_column_type(s, at) != SQLITE_INTEGER) {
                // A row without a whole-number key (an outer join's empty side): the
                // rows are read whole instead.
                keyset = false;
                break;
            }
            rowNumbers.push_back(sqlite3_column_int64(s, at));
        }
        if (!keyset) {
            st.reset();
            load(false);
            return;
        }
        rowCount = int(rowNumbers.size());
        keyIndexNumeric = true;
        keyIndexValid = true;
        QStringList cols;
        for (int c = 0; c < stride; ++c)
            cols << (c == hiddenRowid ? QStringLiteral("rowid")
                                      : quoteIdentifier(originColumn.at(c)));
        rowColumnsSql = cols.join(QStringLiteral(", "));
    } else {
        for (; more; more = st.step()) {
            if (shifted) {
                for (int i = 1; i < n; ++i)
                    cells.appendFromStatement(s, i);
                cells.appendFromStatement(s, 0);
            } else {
                for (int i = 0; i < n; ++i)
                    cells.appendFromStatement(s, i);
            }
        }
        rowCount = n ? int(cells.size() / n) : 0;
    }
    liveCount = rowCount;
    deleted = QVector<char>(rowCount, 0);
    // Whole-number keys are gathered now, while the rows are fresh in memory: the
    // first look-up (a pick in a long list) then costs no more than the next.
    buildNumberIndex();
}

bool RecordsetData::keysetFits() const
{
    // Every field is the base table's, so a row is read again whole by its key, and
    // the key is one whole number, kept side by side with the others.
    if (!keysetWanted || type != RecordsetType::Dynaset || !updatable || keyCols.size() != 1)
        return false;
    const bool byRowid = keyNames.first() == QLatin1String("rowid");
    if (!byRowid &&
        !(baseInfo.integerPrimaryKey &&
          keyNames.first().compare(baseInfo.primaryKey.first(), Qt::CaseInsensitive) == 0))
        return false;
    for (int c = 0; c < visibleCount(); ++c)
        if (originTable.at(c).compare(base, Qt::CaseInsensitive) != 0 ||
            originColumn.at(c).isEmpty())
            return false;
    return true;
}

QString RecordsetData::keyColumnSql() const
{
    const QString& k = keyNames.first();
    return k == QLatin1String("rowid") ? k : quoteIdentifier(k);
}

namespace {
/// A keyset reads its rows by blocks of this many, and keeps this many blocks.
constexpr int BlockRows = 64;
constexpr int KeptBlocks = 16;
} // namespace

QHash<int, RecordsetData::CachedBlock>::const_iterator RecordsetData::readBlock(int block) const
{
    if (blocks.size() >= KeptBlocks) {
        // Rows read long ago go together; those needed again are read again, fresh.
        blocks.clear();
        cells.clear();
    }
    const int first = block * BlockRows;
    const int end = std::min(rowCount, first + BlockRows);
    CachedBlock b;
    b.firstCell = cells.size();
    b.missing.assign(BlockRows, 1);
    for (size_t i = 0; i < size_t(BlockRows) * size_t(stride); ++i)
        cells.append(QVariant());
    QVariantList keys;
    QSet<qint64> seen;
    for (int r = first; r < end; ++r) {
        const qint64 k = rowNumbers[size_t(r)];
        if (!deleted.at(r) && !seen.contains(k)) {
            seen.insert(k);
            keys << qlonglong(k);
        }
    }
    if (!keys.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < keys.size(); ++i)
            marks << QStringLiteral("?");
        Statement st(db(), QStringLiteral("SELECT %1, %2 FROM main.%3 WHERE %1 IN (%4)")
                               .arg(keyColumnSql(), rowColumnsSql, quoteIdentifier(base),
                                    marks.join(QLatin1Char(','))));
        st.bindAll(keys);
        while (st.step()) {
            const qint64 k = sqlite3_column_int64(st.raw(), 0);
            for (int r = first; r < end; ++r) {
                if (rowNumbers[size_t(r)] != k)
                    continue;
                const size_t rowFirst = b.firstCell + size_t(r - first) * size_t(stride);
                for (int c = 0; c < stride; ++c)
                    cells.setFromStatement(rowFirst + size_t(c), st.raw(), c + 1);
                b.missing[size_t(r - first)] = 0;
            }
        }
    }
    return blocks.insert(block, b);
}

size_t RecordsetData::rowCells(int row) const
{
    const int block = row / BlockRows;
    auto it = blocks.constFind(block);
    if (it == blocks.cend())
        it = readBlock(block);
    if (it->missing[size_t(row % BlockRows)])
        throwLayer(DbErrorKind::Other, ErrRecordDeleted, QStringLiteral("Record is deleted."));
    return it->firstCell + size_t(row % BlockRows) * size_t(stride);
}

bool RecordsetData::resolveNamedBase(sqlite3* h)
{
    Statement name(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                     "name=? COLLATE NOCASE"));
    name.bind(1, baseOverride);
    if (!name.step())
        throwLayer(DbErrorKind::Other, 3078,
                   QStringLiteral("Cannot find the input table or query '%1'.").arg(baseOverride));
    base = name.value(0).toString();
    baseInfo = tableInfo(*conn, base);
    const QStringList wanted = keyOverride.isEmpty() ? baseInfo.primaryKey : keyOverride;
    if (wanted.isEmpty()) {
        if (hiddenRowid < 0)
            throwLayer(DbErrorKind::Other, ErrItemNotFound,
                       QStringLiteral("Table '%1' has no key: name the fields that identify its "
                                      "rows.")
                           .arg(base));
        keyNames = {QStringLiteral("rowid")};
        keyCols = {hiddenRowid};
        return true;
    }
    for (const QString& k : wanted) {
        int col = -1;
        for (int c = 0; c < visibleCount() && col < 0; ++c)
            if (originTable.at(c).compare(base, Qt::CaseInsensitive) == 0 &&
                originColumn.at(c).compare(k, Qt::CaseInsensitive) == 0)
                col = c;
        if (col < 0)
            throwLayer(DbErrorKind::Other, ErrItemNotFound,
                       QStringLiteral("The key field '%1' of table '%2' is not among the "
                                      "recordset's fields.")
                           .arg(k, base));
        keyNames << originColumn.at(col);
        keyCols << col;
    }
    return true;
}

void RecordsetData::resolveBase()
{
    base.clear();
    keyNames.clear();
    keyCols.clear();
    autoKeyCol = -1;
    updatable = false;
    writable = QVector<bool>(visibleCount(), false);
    if (type == RecordsetType::Snapshot)
        return;
    sqlite3* h = db();
    checkTableInfo(*conn);
    if (!baseOverride.isEmpty()) {
        resolveNamedBase(h);
    } else if (hiddenRowid >= 0) {
        base = originTable.isEmpty() ? QString() : originTable.first();
        for (const QString& t : std::as_const(originTable))
            if (!t.isEmpty()) {
                base = t;
                break;
            }
        if (base.isEmpty())
            return;
        baseInfo = tableInfo(*conn, base);
        keyNames = {QStringLiteral("rowid")};
        keyCols = {hiddenRowid};
    } else {
        QStringList seen;
        for (const QString& t : std::as_const(originTable))
            if (!t.isEmpty() && !seen.contains(t, Qt::CaseInsensitive))
                seen << t;
        for (const QString& t : std::as_const(seen)) {
            TableInfo info = tableInfo(*conn, t);
            if (info.primaryKey.isEmpty())
                continue;
            QVector<int> cols;
            for (const QString& k : std::as_const(info.primaryKey)) {
                for (int c = 0; c < visibleCount(); ++c) {
                    if (originTable.at(c).compare(t, Qt::CaseInsensitive) == 0 &&
                        originColumn.at(c).compare(k, Qt::CaseInsensitive) == 0) {
                        cols << c;
                        break;
                    }
                }
            }
            if (cols.size() != info.primaryKey.size())
                continue;
            base = t;
            baseInfo = info;
            keyNames = info.primaryKey;
            keyCols = cols;
            break;
        }
        if (base.isEmpty())
            return;
    }
    for (int c = 0; c < visibleCount(); ++c)
        writable[c] = originTable.at(c).compare(base, Qt::CaseInsensitive) == 0 &&
                      !originColumn.at(c).isEmpty();
    if (baseInfo.integerPrimaryKey) {
        for (int c = 0; c < visibleCount(); ++c)
            if (writable.at(c) &&
                originColumn.at(c).compare(baseInfo.primaryKey.first(), Qt::CaseInsensitive) == 0) {
                autoKeyCol = c;
                // The database assigns it.
                writable[c] = false;
                break;
            }
    }
    updatable = true;
}

bool RecordsetData::refreshRow(int row)
{
    if (base.isEmpty())
        return true;
    if (keyset) {
        const int block = row / BlockRows;
        const size_t inBlock = size_t(row % BlockRows);
        auto it = blocks.constFind(block);
        if (it == blocks.cend()) // reading the block reads the row fresh
            return !readBlock(block)->missing[inBlock];
        Statement st(db(), QStringLiteral("SELECT %1 FROM main.%2 WHERE %3=?")
                               .arg(rowColumnsSql, quoteIdentifier(base), keyColumnSql()));
        st.bind(1, qlonglong(rowNumbers[size_t(row)]));
        CachedBlock& b = blocks[block];
        if (!st.step()) {
            b.missing[inBlock] = 1;
            return false;
        }
        const size_t rowFirst = b.firstCell + inBlock * size_t(stride);
        for (int c = 0; c < stride; ++c)
            cells.setFromStatement(rowFirst + size_t(c), st.raw(), c);
        b.missing[inBlock] = 0;
        return true;
    }
    QStringList cols;
    QVector<int> targets;
    for (int c = 0; c < visibleCount(); ++c) {
        if (originTable.at(c).compare(base, Qt::CaseInsensitive) == 0 &&
            !originColumn.at(c).isEmpty()) {
            cols << quoteIdentifier(originColumn.at(c));
            targets << c;
        }
    }
    if (cols.isEmpty())
        cols << QStringLiteral("1");
    Statement st(db(),
                 QStringLiteral("SELECT %1 FROM main.%2 WHERE %3")
                     .arg(cols.join(QStringLiteral(", ")), quoteIdentifier(base), keyWhere()));
    st.bindAll(keyOf(row));
    if (!st.step())
        return false;
    for (int i = 0; i < targets.size(); ++i)
        cells.setFromStatement(at(row, targets.at(i)), st.raw(), i);
    return true;
}

bool RecordsetData::readsKey(int col) const
{
    if (originTable.at(col).compare(base, Qt::CaseInsensitive) != 0)
        return false;
    const QString& field = originColumn.at(col);
    for (const QString& k : keyNames)
        if (field.compare(k, Qt::CaseInsensitive) == 0)
            return true;
    // A table's INTEGER PRIMARY KEY is its row id.
    return keyNames == QStringList{QStringLiteral("rowid")} && baseInfo.integerPrimaryKey &&
           field.compare(baseInfo.primaryKey.first(), Qt::CaseInsensitive) == 0;
}

void RecordsetData::setWritten(int row, int col, const QVariant& value)
{
    // A statement may read one field twice (the key under a name of its own, say):
    // every column that reads it holds what was written.
    const QString& field = originColumn.at(col);
    for (int c = 0; c < visibleCount(); ++c)
        if (c == col ||
            (!field.isEmpty() && originTable.at(c).compare(base, Qt::CaseInsensitive) == 0 &&
             originColumn.at(c).compare(field, Qt::CaseInsensitive) == 0))
            setCell(row, c, value);
    if (!keyset && hiddenRowid >= 0 && keyNames == QStringList{QStringLiteral("rowid")} &&
        readsKey(col))
        setCell(row, hiddenRowid, value);
}

void RecordsetData::followKey(int row, const QVariant& written)
{
    // The key as the table stored it: the engine's comparison turns a text or a
    // decimal written into a whole-number key the way the write did.
    Statement st(db(), QStringLiteral("SELECT %1 FROM main.%2 WHERE %1=?")
                           .arg(keyColumnSql(), quoteIdentifier(base)));
    st.bind(1, written);
    if (st.step())
        rowNumbers[size_t(row)] = sqlite3_column_int64(st.raw(), 0);
}

namespace {
/// The key as one whole number, when it is one.
bool numberKey(const QVariantList& key, qint64& out)
{
    if (key.size() != 1 || key.first().typeId() != QMetaType::LongLong)
        return false;
    out = key.first().toLongLong();
    return true;
}
} // namespace

void RecordsetData::clearKeyIndex()
{
    rowNumbers.clear();
    keyIndex.clear();
    keyIndexValid = false;
    keyIndexNumeric = false;
}

bool RecordsetData::buildNumberIndex()
{
    if (keyset)
        return true; // the keys are what a keyset keeps
    clearKeyIndex();
    if (keyCols.size() != 1)
        return false;
    rowNumbers.assign(size_t(rowCount), 0);
    const int col = keyCols.first();
    for (int r = 0; r < rowCount; ++r) {
        if (!cells.integerAt(at(r, col), rowNumbers[size_t(r)]) && !deleted.at(r)) {
            rowNumbers.clear();
            return false;
        }
    }
    keyIndexNumeric = true;
    keyIndexValid = true;
    return true;
}

void RecordsetData::buildKeyIndex()
{
    if (keyIndexValid || buildNumberIndex())
        return;
    // Indexed from the last row, so that of two rows with one key the first wins.
    keyIndex.reserve(rowCount);
    for (int r = rowCount - 1; r >= 0; --r)
        if (!deleted.at(r))
            keyIndex.insert(keyString(keyOf(r)), r);
    keyIndexValid = true;
}

void RecordsetData::indexKey(int row)
{
    if (!keyIndexValid)
        return;
    const QVariantList key = keyOf(row);
    qint64 n = 0;
    if (!keyIndexNumeric) {
        keyIndex.insert(keyString(key), row);
    } else if (numberKey(key, n)) {
        if (size_t(row) >= rowNumbers.size())
            rowNumbers.resize(size_t(row) + 1, 0);
        rowNumbers[size_t(row)] = n;
    } else {
        clearKeyIndex(); // built again, as texts, on the next look-up
    }
}

void RecordsetData::unindexKey(const QVariantList& key)
{
    // A row's number is replaced where it stands, by indexKey.
    if (keyIndexValid && !keyIndexNumeric)
        keyIndex.remove(keyString(key));
}

int RecordsetData::firstRowOfKeys(const QVector<QVariantList>& keys)
{
    if (keys.isEmpty())
        return -1;
    buildKeyIndex();
    if (keyIndexNumeric) {
        // Only whole numbers can match.
        QSet<qint64> numbers;
        for (const QVariantList& key : keys) {
            qint64 n = 0;
            if (numberKey(key, n))
                numbers.insert(n);
        }
        if (numbers.isEmpty())
            return -1;
        const qint64 only = *numbers.cbegin();
        const bool one = numbers.size() == 1;
        for (int r = 0; r < rowCount; ++r) {
            const qint64 n = rowNumbers[size_t(r)];
            if ((one ? n == only : numbers.contains(n)) && !deleted.at(r))
                return r;
        }
        return -1;
    }
    int found = -1;
    for (const QVariantList& key : keys) {
        const int row = keyIndex.value(keyString(key), -1);
        if (row >= 0 && !deleted.at(row) && (found < 0 || row < found))
            found = row;
    }
    return found;
}

int RecordsetData::firstLive(int from) const
{
    for (int r = qMax(from, 0); r < rowCount; ++r)
        if (!deleted.at(r))
            return r;
    return EndPos;
}

int RecordsetData::lastLive(int from) const
{
    for (int r = qMin(from, rowCount - 1); r >= 0; --r)
        if (!deleted.at(r))
            return r;
    return -1;
}

QVariantList RecordsetData::reserveKey()
{
    // Take the next number in a short write of the sequence, so that the new row's
    // key is known before it is written and no other workstation can take it.
    sqlite3* h = db();
    const bool outer = conn->transactionDepth == 0;
    auto run = [h](const QString& q, const QVariantList& p = {}) {
        Statement st(h, q);
        st.bindAll(p);
        while (st.step()) {
        }
    };
    run(outer ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT dorvanel_key"));
    qint64 next = 0;
    try {
        Statement q(h,
                    QStringLiteral("SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE "
                                   "name=?1), 0), ifnull((SELECT max(%1) FROM main.%2), 0)) + 1")
                        .arg(quoteIdentifier(baseInfo.primaryKey.first()), quoteIdentifier(base)));
        q.bind(1, base);
        q.step();
        next = sqlite3_column_int64(q.raw(), 0);
        q.reset();
        Statement up(h, QStringLiteral("UPDATE sqlite_sequence SET seq=? WHERE name=?"));
        up.bindAll({next, base});
        up.step();
        if (sqlite3_changes(h) == 0)
            run(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?, ?)"),
                {base, next});
        run(outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE dorvanel_key"));
    } catch (...) {
        if (outer)
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        else {
            sqlite3_exec(h, "ROLLBACK TO dorvanel_key", nullptr, nullptr, nullptr);
            sqlite3_exec(h, "RELEASE dorvanel_key", nullptr, nullptr, nullptr);
        }
        throw;
    }
    return {next};
}

namespace {
/// The recordset's data, or the engine's error for a recordset never opened or closed.
RecordsetData& live(const std::shared_ptr<RecordsetData>& d)
{
    if (!d)
        throwLayer(DbErrorKind::Other, 3420, QStringLiteral("Object invalid or no longer set."));
    d->db();
    return *d;
}
} // namespace

// --- Database::openRecordset ---------------------------------------------------------

Recordset Database::openRecordset(const QString& source, RecordsetType type,
                                  const QVariantList& params)
{
    RecordsetOptions options;
    options.type = type;
    options.params = params;
    return openRecordset(source, options);
}

Recordset Database::openRecordset(const QString& source, const RecordsetOptions& options)
{
    requireOpen();
    const RecordsetType type = options.type;
    auto d = std::make_shared<RecordsetData>();
    d->conn = m_conn;
    d->type = type;
    d->params = options.params;
    d->baseOverride = options.baseTable.trimmed();
    d->keyOverride = options.keyFields;
    d->keysetWanted = options.keyset;
    static const QRegularExpression plainName(
        QStringLiteral("^\\s*\\[?([^\\s\\[\\]]+)\\]?\\s*;?\\s*$"));
    const QRegularExpressionMatch m = plainName.match(source);
    if (m.hasMatch() && !source.contains(QLatin1Char('('))) {
        const QString name = m.captured(1);
        if (hasTable(name)) {
            d->fromTableName = true;
            d->sql = QStringLiteral("SELECT rowid AS %1, * FROM main.%2")
                         .arg(HiddenRowid, quoteIdentifier(name));
            if (type == RecordsetType::Table)
                d->sql += QStringLiteral(" ORDER BY rowid");
        } else if (hasQueryDef(name)) {
            if (type == RecordsetType::Table)
                throwLayer(DbErrorKind::Other, 3219, QStringLiteral("Invalid operation."));
            d->sql = QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(name));
        } else {
            throwLayer(DbErrorKind::Other, 3078,
                       QStringLiteral("Cannot find the input table or query '%1'.").arg(name));
        }
    } else {
        if (type == RecordsetType::Table)
            throwLayer(DbErrorKind::Other, 3219, QStringLiteral("Invalid operation."));
        d->sql = source;
    }
    d->load();
    return Recordset(d);
}

// --- Recordset -------------------------------------------------------------------------

Recordset::Recordset(std::shared_ptr<RecordsetData> rows) : d(std::move(rows))
{
    c.pos = d->rowCount > 0 ? 0 : -1;
}

bool Recordset::hasCurrent() const
{
    return d && d->isLive(c.pos);
}

void Recordset::reload()
{
    // Copies keep the rows they share; only this one reads them again.
    if (d.use_count() > 1)
        d = d->sameSource();
    d->load();
    c = Cursor();
    c.pos = d->rowCount > 0 ? 0 : -1;
}

bool Recordset::isOpen() const
{
    return d != nullptr;
}

RecordsetType Recordset::type() const
{
    return d ? d->type : RecordsetType::Snapshot;
}

bool Recordset::updatable() const
{
    return isOpen() && d->updatable;
}

QString Recordset::baseTable() const
{
    return d ? d->base : QString();
}

QString Recordset::baseTableDefinition() const
{
    return d && !d->base.isEmpty() ? d->baseInfo.createSql : QString();
}

QString Recordset::keyField() const
{
    if (!d || d->base.isEmpty())
        return {};
    if (d->autoKeyCol >= 0)
        return d->names.at(d->autoKeyCol);
    if (d->keyNames == QStringList{QStringLiteral("rowid")})
        return {};
    return d->keyNames.join(QLatin1Char(','));
}

QStringList Recordset::fieldNames() const
{
    return d ? d->names : QStringList();
}

bool Recordset::bof() const
{
    if (!isOpen())
        return true;
    return d->liveCount == 0 || c.pos < 0;
}

bool Recordset::eof() const
{
    if (!isOpen())
        return true;
    return d->liveCount == 0 || c.pos >= d->rowCount;
}

int Recordset::recordCount() const
{
    return isOpen() ? d->liveCount : 0;
}

int Recordset::absolutePosition() const
{
    if (!hasCurrent())
        return -1;
    if (d->liveCount == d->rowCount)
        return c.pos;
    int n = 0;
    for (int r = 0; r < c.pos; ++r)
        if (!d->deleted.at(r))
            ++n;
    return n;
}

void Recordset::moveFirst()
{
    live(d);
    dropEdit();
    // As the engine does: no row to move to is "No current record".
    if (!d->liveCount)
        noCurrentRecord();
    c.pos = d->firstLive(0);
}

void Recordset::moveLast()
{
    live(d);
    dropEdit();
    if (!d->liveCount)
        noCurrentRecord();
    c.pos = d->lastLive(d->rowCount - 1);
}

void Recordset::moveNext()
{
    live(d);
    if (eof())
        noCurrentRecord();
    dropEdit();
    c.pos = d->firstLive(c.pos + 1);
}

void Recordset::movePrevious()
{
    live(d);
    if (bof())
        noCurrentRecord();
    dropEdit();
    c.pos = d->lastLive(c.pos - 1);
}

void Recordset::move(int rows)
{
    live(d);
    if (rows == 0) {
        if (!hasCurrent())
            noCurrentRecord();
        dropEdit();
        if (d->type != RecordsetType::Snapshot && !d->refreshRow(c.pos))
            throwLayer(DbErrorKind::Other, ErrRecordDeleted, QStringLiteral("Record is deleted."));
        return;
    }
    if ((rows > 0 && eof()) || (rows < 0 && bof()))
        noCurrentRecord();
    dropEdit();
    int p = c.pos;
    for (int i = 0; i < qAbs(rows); ++i) {
        p = rows > 0 ? d->firstLive(p + 1) : d->lastLive(p - 1);
        if (p < 0 || p >= d->rowCount)
            break;
    }
    c.pos = p;
}

QVariant Recordset::field(const QString& name) const
{
    return field(live(d).column(name));
}

QVariant Recordset::field(int index) const
{
    live(d);
    if (index < 0 || index >= d->visibleCount())
        throwLayer(DbErrorKind::Other, ErrItemNotFound,
                   QStringLiteral("Item not found in this collection."));
    if (c.mode != EditMode::None)
        return presentValue(c.buffer.at(index), d->kinds.at(index));
    if (!hasCurrent())
        noCurrentRecord();
    // A keyset holds every row's key: reading it needs no read of the row, and so does
    // not fail for a row deleted elsewhere.
    if (d->keyset && index == d->keyCols.first())
        return QVariant(qlonglong(d->rowNumbers[size_t(c.pos)]));
    return d->shown(c.pos, index);
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    live(d);
    const int col = d->column(name);
    if (c.mode == EditMode::None)
        throwLayer(DbErrorKind::Other, ErrNoEdit,
                   QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (!d->writable.at(col))
        throwLayer(DbErrorKind::Other, 3164,
                   QStringLiteral("Field '%1' cannot be updated.").arg(name));
    c.buffer[col] = value;
    c.dirty[col] = true;
}

bool Recordset::hasField(const QString& name) const
{
    if (!d)
        return false;
    if (d->byName.contains(name.toLower()))
        return true;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && d->byName.contains(name.mid(dot + 1).toLower());
}

bool Recordset::findFirst(const QString& fieldName, const QVariant& value)
{
    live(d);
    const int col = d->column(fieldName);
    dropEdit();
    int found = -1;
    if (d->type != RecordsetType::Snapshot && d->updatable && !d->originColumn.at(col).isEmpty() &&
        d->originTable.at(col).compare(d->base, Qt::CaseInsensitive) == 0) {
        // Look the rows up again in the database: a row another workstation deleted
        // does not match, one it changed matches by its current values.
        QStringList keyCols;
        for (const QString& k : std::as_const(d->keyNames))
            keyCols << (k == QLatin1String("rowid") ? k : quoteIdentifier(k));
        QString condition;
        if (value.isNull() || !value.isValid())
            condition = QStringLiteral("%1 IS NULL").arg(quoteIdentifier(d->originColumn.at(col)));
        else if (value.typeId() == QMetaType::QString)
            condition = QStringLiteral("%1 = ? COLLATE UNOCASE")
                            .arg(quoteIdentifier(d->originColumn.at(col)));
        else
            condition = QStringLiteral("%1 = ?").arg(quoteIdentifier(d->originColumn.at(col)));
        Statement st(d->db(), QStringLiteral("SELECT %1 FROM main.%2 WHERE %3")
                                  .arg(keyCols.join(QStringLiteral(", ")), quoteIdentifier(d->base),
                                       condition));
        if (!(value.isNull() || !value.isValid()))
            st.bind(1, value);
        QVector<QVariantList> keys;
        while (st.step()) {
            QVariantList key;
            for (int i = 0; i < keyCols.size(); ++i)
                key << readValue(st.raw(), i, ColumnKind::Plain);
            keys << key;
        }
        found = d->firstRowOfKeys(keys);
        if (found >= 0 && !d->refreshRow(found))
            found = -1;
    } else {
        for (int r = 0; r < d->rowCount; ++r) {
            if (!d->deleted.at(r) && valuesMatch(d->shown(r, col), value)) {
                found = r;
                break;
            }
        }
    }
    c.noMatch = found < 0;
    if (found >= 0)
        c.pos = found;
    return found >= 0;
}

bool Recordset::findFirst(const QString& criterion)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*\\[?([^\\s=\\[\\]]+)\\]?\\s*=\\s*(.*?)\\s*$"));
    const QRegularExpressionMatch m = re.match(criterion);
    if (!m.hasMatch() || m.captured(2).isEmpty())
        throwLayer(DbErrorKind::Other, ErrBadCriterion,
                   QStringLiteral("Syntax error in criterion: %1").arg(criterion));
    const QString name = m.captured(1);
    const QString text = m.captured(2);
    QVariant value;
    if (text.size() >= 2 &&
        (text.startsWith(QLatin1Char('\'')) || text.startsWith(QLatin1Char('"'))) &&
        text.endsWith(text.front())) {
        const QString q = text.front();
        value = text.mid(1, text.size() - 2).replace(q + q, q);
    } else if (text.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0) {
        value = QVariant();
    } else if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = qlonglong(1);
    } else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = qlonglong(0);
    } else {
        bool ok = false;
        const qlonglong i = text.toLongLong(&ok);
        if (ok) {
            value = i;
        } else {
            const double f = text.toDouble(&ok); // numbers in criteria use "."
            if (!ok)
                throwLayer(DbErrorKind::Other, ErrBadCriterion,
                           QStringLiteral("Syntax error in criterion: %1").arg(criterion));
            value = f;
        }
    }
    return findFirst(name, value);
}

bool Recordset::noMatch() const
{
    return d && c.noMatch;
}

void Recordset::addNew()
{
    live(d);
    if (!d->updatable)
        throwLayer(DbErrorKind::Other, ErrReadOnly,
                   QStringLiteral("Cannot update. Database or object is read-only."));
    QList<QVariant> buffer(d->visibleCount());
    // The table's default values, as the new row will get them.
    QStringList exprs;
    QVector<int> targets;
    for (int col = 0; col < d->visibleCount(); ++col) {
        if (!d->writable.at(col))
            continue;
        const int i = int(d->baseInfo.columns.indexOf(d->originColumn.at(col)));
        if (i >= 0 && !d->baseInfo.defaults.at(i).isEmpty()) {
            exprs << d->baseInfo.defaults.at(i);
            targets << col;
        }
    }
    if (!exprs.isEmpty()) {
        Statement st(d->db(), QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", ")));
        if (st.step())
            for (int i = 0; i < targets.size(); ++i)
                buffer[targets.at(i)] = readValue(st.raw(), i, d->kinds.at(targets.at(i)));
    }
    if (d->autoKeyCol >= 0 && d->baseInfo.autoincrement)
        buffer[d->autoKeyCol] = d->reserveKey().first();
    c.buffer = buffer;
    c.dirty = QList<bool>(d->visibleCount(), false);
    c.mode = EditMode::AddNew;
}

void Recordset::edit()
{
    live(d);
    if (!d->updatable)
        throwLayer(DbErrorKind::Other, ErrReadOnly,
                   QStringLiteral("Cannot update. Database or object is read-only."));
    if (!hasCurrent())
        noCurrentRecord();
    if (!d->refreshRow(c.pos))
        throwLayer(DbErrorKind::Other, ErrRecordDeleted, QStringLiteral("Record is deleted."));
    c.buffer = QList<QVariant>(d->visibleCount());
    for (int col = 0; col < d->visibleCount(); ++col)
        c.buffer[col] = d->shown(c.pos, col);
    c.dirty = QList<bool>(d->visibleCount(), false);
    c.mode = EditMode::Edit;
}

void Recordset::update()
{
    sqlite3* h = live(d).db();
    if (c.mode == EditMode::None)
        throwLayer(DbErrorKind::Other, ErrNoEdit,
                   QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    QStringList cols;
    QVariantList values;
    for (int col = 0; col < d->visibleCount(); ++col) {
        if (c.dirty.at(col)) {
            cols << quoteIdentifier(d->originColumn.at(col));
            values << c.buffer.at(col);
        }
    }
    if (c.mode == EditMode::AddNew) {
        if (d->autoKeyCol >= 0 && !c.buffer.at(d->autoKeyCol).isNull()) {
            cols << quoteIdentifier(d->originColumn.at(d->autoKeyCol));
            values << c.buffer.at(d->autoKeyCol);
        }
        QString q;
        if (cols.isEmpty()) {
            q = QStringLiteral("INSERT INTO main.%1 DEFAULT VALUES").arg(quoteIdentifier(d->base));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            q = QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
                    .arg(quoteIdentifier(d->base), cols.join(QStringLiteral(", ")),
                         marks.join(QStringLiteral(", ")));
        }
        Statement st(h, q);
        st.bindAll(values);
        st.step();
        const qint64 rowid = sqlite3_last_insert_rowid(h);
        d->conn->lastChanges = 1;
        // The new row joins the end of the recordset.
        const int row = d->rowCount;
        if (d->keyset) {
            // A keyset's key is the row id (or the INTEGER PRIMARY KEY that is it).
            d->rowNumbers.push_back(rowid);
        } else {
            for (int col = 0; col < d->stride; ++col)
                d->cells.append(col < d->visibleCount() ? c.buffer.at(col)
                                                        : QVariant(qlonglong(rowid)));
            if (d->autoKeyCol >= 0)
                d->setCell(row, d->autoKeyCol, qlonglong(rowid));
        }
        d->deleted.append(0);
        ++d->rowCount;
        ++d->liveCount;
        d->refreshRow(row);
        d->indexKey(row);
        c.lastModified = d->bookmarkOf(row);
        // Back on the row current before; a recordset that was empty stands on it.
        if (c.pos < 0 && d->liveCount == 1)
            c.pos = 0;
    } else {
        const int row = c.pos;
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& col : std::as_const(cols))
                sets << col + QStringLiteral("=?");
            Statement st(h, QStringLiteral("UPDATE main.%1 SET %2 WHERE %3")
                                .arg(quoteIdentifier(d->base), sets.join(QStringLiteral(", ")),
                                     d->keyWhere()));
            st.bindAll(values + d->keyOf(row));
            st.step();
            if (sqlite3_changes(h) == 0)
                throwLayer(DbErrorKind::Other, ErrRecordDeleted,
                           QStringLiteral("Record is deleted."));
            d->conn->lastChanges = 1;
            const QVariantList oldKey = d->keyOf(row);
            for (int col = 0; col < d->visibleCount(); ++col) {
                if (!c.dirty.at(col))
                    continue;
                d->setWritten(row, col, c.buffer.at(col));
                // A keyset finds its rows by their keys: the row follows its new one.
                if (d->keyset && d->readsKey(col))
                    d->followKey(row, c.buffer.at(col));
            }
            // Read back as stored (a key written as text is stored as a number), then
            // found by the key it now has.
            d->refreshRow(row);
            d->unindexKey(oldKey);
            d->indexKey(row);
        }
        c.lastModified = d->bookmarkOf(row);
    }
    c.mode = EditMode::None;
}

void Recordset::cancelUpdate()
{
    live(d);
    if (c.mode == EditMode::None)
        throwLayer(DbErrorKind::Other, ErrNoEdit,
                   QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    c.mode = EditMode::None;
}

EditMode Recordset::editMode() const
{
    return d ? c.mode : EditMode::None;
}

void Recordset::deleteCurrent()
{
    sqlite3* h = live(d).db();
    if (!d->updatable)
        throwLayer(DbErrorKind::Other, ErrReadOnly,
                   QStringLiteral("Cannot update. Database or object is read-only."));
    if (!hasCurrent())
        noCurrentRecord();
    dropEdit();
    Statement st(h, QStringLiteral("DELETE FROM main.%1 WHERE %2")
                        .arg(quoteIdentifier(d->base), d->keyWhere()));
    st.bindAll(d->keyOf(c.pos));
    st.step();
    if (sqlite3_changes(h) == 0)
        throwLayer(DbErrorKind::Other, ErrRecordDeleted, QStringLiteral("Record is deleted."));
    d->conn->lastChanges = 1;
    d->deleted[c.pos] = 1;
    --d->liveCount;
}

Bookmark Recordset::bookmark() const
{
    live(d);
    if (!hasCurrent())
        noCurrentRecord();
    return d->bookmarkOf(c.pos);
}

void Recordset::setBookmark(Bookmark bookmark)
{
    live(d);
    // A bookmark of rows read before a requery, or of another recordset, would land
    // on whatever row now has its position.
    const int row = d->rowOf(bookmark);
    if (row < 0 || d->deleted.at(row))
        throwLayer(DbErrorKind::Other, ErrInvalidBookmark, QStringLiteral("Not a valid bookmark."));
    dropEdit();
    c.pos = row;
}

Bookmark Recordset::lastModified() const
{
    return d ? c.lastModified : NoBookmark;
}

void Recordset::requery()
{
    live(d);
    reload();
}

void Recordset::close()
{
    // The rows and the connection go with the last copy that holds them.
    d.reset();
    c = Cursor();
}
