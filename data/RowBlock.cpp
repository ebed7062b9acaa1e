/*
 * Copies a statement's rows into large byte chunks in a compact encoding and decodes cells back on
 * demand. read steps the statement, measures each row's encoded size from the engine's values,
 * takes that much room from the last chunk or a new one, and writes a kind byte and a value per
 * cell, keeping a pointer to each row's start. Readers go through cell, which decodes a row once
 * and keeps its cells for the row last visited; value, integer, utf8 and isNull convert from
 * there. compare orders two rows by one column in the engine's storage-class order.
 */
#include "data/RowBlock.h"

#include "data/Collation.h"
#include "data/Database.h"
#include "data/DbInternal.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

using namespace DbInternal;

namespace {

// Each cell is its kind, then its value: a whole number in as few bytes as it needs,
// 8 bytes for another number, a length and the bytes for a text or a blob, nothing for
// NULL.
enum Kind : char
{
    Null,
    Whole,
    Real,
    Text,
    Blob
};

constexpr qsizetype ChunkBytes = 1 << 20;

// Counts seven bits per byte: 127 takes 1 byte, 128 takes 2, 16384 takes 3.
int lengthBytes(quint64 n)
{
    int bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

// Low seven bits first, the high bit set on every byte but the last: 300 becomes 0xAC 0x02.
char* putLength(char* at, quint64 n)
{
    while (n >= 0x80) {
        *at++ = char(0x80 | (n & 0x7F));
        n >>= 7;
    }
    *at++ = char(n);
    return at;
}

// Reverses putLength and returns the byte just after the length.
const char* takeLength(const char* at, qsizetype& n)
{
    n = 0;
    for (int shift = 0;; shift += 7) {
        const uchar b = uchar(*at++);
        n |= qsizetype(b & 0x7F) << shift;
        if (!(b & 0x80))
            return at;
    }
}

// Whole numbers near 0, of either sign, take few bytes.
quint64 zigzag(qint64 v)
{
    // Maps 0, -1, 1, -2, 2 to 0, 1, 2, 3, 4, so -1 takes one byte instead of the ten its plain
    // unsigned form would need.
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 wholeOf(const char* data)
{
    quint64 u = 0;
    for (int shift = 0;; shift += 7) {
        const uchar b = uchar(*data++);
        u |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    // Reverses zigzag: u = 3 gives 1 xor -1, that is -2.
    return qint64(u >> 1) ^ -qint64(u & 1);
}

double realOf(const char* data)
{
    double v;
    // The 8 bytes sit at any offset in a chunk, so they are copied out rather than read through a
    // double pointer.
    std::memcpy(&v, data, sizeof v);
    return v;
}

// A whole number against another number as the engine orders them.
int compareWholeReal(qint64 i, double r)
{
    // A double below the qint64 range is less than any whole number; one at 2^63 or above is
    // greater.
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    // Integer parts are compared first, so a large i keeps its precision; on a tie the fraction
    // decides: i = 3 against r = 3.5 gives y = 3, then 3.0 < 3.5 returns -1.
    const qint64 y = qint64(r);
    if (i != y)
        return i < y ? -1 : 1;
    const double s = double(i);
    return s < r ? -1 : (s > r ? 1 : 0);
}

int compareBytes(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    if (c != 0)
        return c;
    // On a common prefix the shorter value sorts first: "ab" before "abc".
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// The ORDER BY class order: NULL, then numbers of either kind, then text, then blob.
int rank(char type)
{
    switch (type) {
    case Null:
        return 0;
    case Whole:
    case Real:
        return 1;
    case Text:
        return 2;
    default:
        return 3;
    }
}

} // namespace

RowBlock::RowBlock() = default;
RowBlock::~RowBlock() = default;
RowBlock::RowBlock(RowBlock&& other) noexcept
{
    *this = std::move(other);
}

RowBlock& RowBlock::operator=(RowBlock&& other) noexcept
{
    // The block given away is left empty: none of its pointers into the rows, nor its
    // room left in their last chunk, stay with it.
    if (this != &other) {
        m_names = std::exchange(other.m_names, {});
        m_rows = std::exchange(other.m_rows, {});
        m_chunks = std::exchange(other.m_chunks, {});
        m_free = std::exchange(other.m_free, nullptr);
        m_left = std::exchange(other.m_left, 0);
        m_decoded = std::exchange(other.m_decoded, -1);
        m_cells = std::exchange(other.m_cells, {});
    }
    return *this;
}

// Earlier rows never move, so the pointers in m_rows stay good; what a full chunk has left unused
// stays unused.
char* RowBlock::room(qsizetype bytes)
{
    if (bytes > m_left) {
        // A row larger than a megabyte gets a chunk of exactly its own size.
        const qsizetype size = std::max(bytes, ChunkBytes);
        m_chunks.emplace_back(new char[size_t(size)]); // not zeroed: every byte is written
        m_free = m_chunks.back().get();
        m_left = size;
    }
    char* at = m_free;
    m_free += bytes;
    m_left -= bytes;
    return at;
}

void RowBlock::read(Database& db, const QString& sql, const QVariantList& params)
{
    // The old rows go first; on a failure later on, the rows already copied stay.
    clear();
    Statement st(db.handle(), sql); // refuses a closed database
    st.bindAll(params);
    const int columns = st.columnCount();
    for (int i = 0; i < columns; ++i)
        m_names << st.columnName(i);
    sqlite3_stmt* raw = st.raw();
    // A row's values, taken once each: the engine's value of a column is read without
    // its lock, the connection being used on one thread only.
    struct Taken
    {
        char type = Null;
        const char* data = nullptr;
        qsizetype size = 0;
        quint64 whole = 0;
        double real = 0;
    };
    // One entry per column, reused for every row, so a row's whole size is known before its room
    // is taken.
    std::vector<Taken> cells(static_cast<size_t>(columns));
    while (st.step()) {
        // Per cell: one kind byte plus its payload, plus a length prefix for text and blob.
        qsizetype bytes = 0;
        for (int i = 0; i < columns; ++i) {
            Taken& c = cells[size_t(i)];
            sqlite3_value* v = sqlite3_column_value(raw, i);
            const int type = sqlite3_value_type(v);
            switch (type) {
            case SQLITE_NULL:
                c.type = Null;
                c.size = 0;
                break;
            case SQLITE_INTEGER:
                c.type = Whole;
                // Stored zigzagged as a varint: 5 becomes 10, one byte.
                c.whole = zigzag(sqlite3_value_int64(v));
                c.size = lengthBytes(c.whole);
                break;
            case SQLITE_FLOAT:
                c.type = Real;
                c.real = sqlite3_value_double(v);
                c.size = 8;
                break;
            default:
                // A text as a blob: the engine gives its bytes as they are, without
                // first copying them to add a terminating zero.
                c.type = type == SQLITE_BLOB ? Blob : Text;
                // The pointer is good only until the statement steps again, which is why the bytes
                // are copied into the block before the next step.
                c.data = static_cast<const char*>(sqlite3_value_blob(v));
                c.size = sqlite3_value_bytes(v);
                bytes += lengthBytes(quint64(c.size));
                break;
            }
            bytes += 1 + c.size;
        }
        // A row is one piece of one chunk, its cells back to back, so cellFrom can walk from each
        // cell to the next.
        char* const row = room(bytes);
        char* at = row;
        for (const Taken& c : cells) {
            *at++ = c.type;
            if (c.type == Whole) {
                at = putLength(at, c.whole);
            } else if (c.type == Real) {
                std::memcpy(at, &c.real, 8);
                at += 8;
            } else if (c.type == Text || c.type == Blob) {
                at = putLength(at, quint64(c.size));
                // An empty text or blob may come with no data pointer, so nothing is copied for
                // it.
                if (c.size > 0)
                    std::memcpy(at, c.data, size_t(c.size));
                at += c.size;
            }
        }
        m_rows.push_back(row);
    }
}

void RowBlock::clear()
{
    m_names.clear();
    m_rows.clear();
    m_chunks.clear();
    m_free = nullptr;
    m_left = 0;
    // The cached cells point into the chunks just freed; -1 makes the next read decode afresh.
    m_decoded = -1;
}

int RowBlock::column(QLatin1StringView name) const
{
    return fieldPlace(m_names, QString(name));
}

// A whole number's bytes run to the first byte without the high bit, a real is 8 bytes, text and
// blob skip their length prefix, NULL has none; the next cell starts at data + size.
RowBlock::Cell RowBlock::cellFrom(const char* at) const
{
    Cell c;
    c.type = *at++;
    c.data = at;
    if (c.type == Whole) {
        const char* end = at;
        while (uchar(*end) & 0x80)
            ++end;
        c.size = end + 1 - at;
    } else if (c.type == Real) {
        c.size = 8;
    } else if (c.type == Text || c.type == Blob)
        c.data = takeLength(at, c.size);
    return c;
}

RowBlock::Cell RowBlock::cell(qsizetype row, int column) const
{
    // The default Cell has kind 0, that is Null, so readers see a null value.
    if (row < 0 || row >= size() || column < 0 || column >= m_names.size())
        return {};
    // Visiting another row replaces the cache; reading a row's fields one after another decodes it
    // once.
    if (m_decoded != row) {
        m_cells.resize(size_t(m_names.size()));
        const char* at = m_rows[size_t(row)];
        for (Cell& c : m_cells) {
            c = cellFrom(at);
            at = c.data + c.size;
        }
        m_decoded = row;
    }
    return m_cells[size_t(column)];
}

QVariant RowBlock::value(qsizetype row, int column) const
{
    const Cell c = cell(row, column);
    switch (c.type) {
    case Whole:
        return QVariant(qlonglong(wholeOf(c.data)));
    case Real:
        return QVariant(realOf(c.data));
    case Text:
        return QVariant(QString::fromUtf8(c.data, c.size));
    case Blob:
        return QVariant(QByteArray(c.data, c.size));
    default:
        return {};
    }
}

qint64 RowBlock::integer(qsizetype row, int column) const
{
    const Cell c = cell(row, column);
    if (c.type == Whole)
        return wholeOf(c.data);
    if (c.type == Real) {
        const double r = realOf(c.data);
        // For NaN r < 0 is false, so it gives 0; a value at or below -2^63 gives the smallest
        // qint64.
        if (!(r > -9223372036854775808.0)) // also NaN
            return r < 0 ? std::numeric_limits<qint64>::min() : 0;
        if (r >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        // The cast cuts toward zero: 2.9 gives 2, -2.9 gives -2.
        return qint64(r);
    }
    return 0;
}

QByteArrayView RowBlock::utf8(qsizetype row, int column) const
{
    const Cell c = cell(row, column);
    // An empty text is a text: its data points into the block, so the view is empty
    // but not null.
    return c.type == Text ? QByteArrayView(c.data, c.size) : QByteArrayView();
}

bool RowBlock::isNull(qsizetype row, int column) const
{
    return cell(row, column).type == Null;
}

int RowBlock::compare(qsizetype a, qsizetype b, int column, bool noCase) const
{
    // Two rows at once: the row last visited keeps its cells.
    auto walk = [&](qsizetype row) -> Cell {
        if (row == m_decoded)
            return cell(row, column);
        if (row < 0 || row >= size() || column < 0 || column >= m_names.size())
            return {};
        // A row not in the cache is walked only up to column, and m_cells is left untouched.
        const char* at = m_rows[size_t(row)];
        Cell c = cellFrom(at);
        for (int i = 0; i < column; ++i)
            c = cellFrom(c.data + c.size);
        return c;
    };
    const Cell x = walk(a), y = walk(b);
    const int rx = rank(x.type), ry = rank(y.type);
    if (rx != ry)
        return rx < ry ? -1 : 1;
    switch (rx) {
    case 0:
        // Two NULLs are equal.
        return 0;
    case 1:
        if (x.type == Whole && y.type == Whole) {
            const qint64 i = wholeOf(x.data), j = wholeOf(y.data);
            return i < j ? -1 : (i > j ? 1 : 0);
        }
        if (x.type == Real && y.type == Real) {
            const double r = realOf(x.data), s = realOf(y.data);
            return r < s ? -1 : (r > s ? 1 : 0);
        }
        // compareWholeReal takes the whole number first, so the result is negated when the whole
        // number is in y.
        return x.type == Whole ? compareWholeReal(wholeOf(x.data), realOf(y.data))
                               : -compareWholeReal(wholeOf(y.data), realOf(x.data));
    case 2:
        // With noCase the UNOCASE ordering of Collation::compareUtf8 applies; otherwise the raw
        // UTF-8 bytes decide.
        return noCase ? Collation::compareUtf8(x.data, x.size, y.data, y.size)
                      : compareBytes(x.data, x.size, y.data, y.size);
    default:
        return compareBytes(x.data, x.size, y.data, y.size);
    }
}
