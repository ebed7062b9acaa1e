#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class Database;

/// The rows of a statement copied into memory, for a read that must end (and with it
/// the engine's read lock on the file) before anything is done with its rows: they
/// stay, and can be visited in any order, until clear(). A row takes about the bytes
/// the engine keeps it in, in blocks of a megabyte, so a large read never needs a
/// second copy to grow. Values come as Cursor gives them: whole numbers as qlonglong,
/// other numbers as double, texts as QString, blobs as QByteArray, NULL as a null
/// QVariant.
class RowBlock
{
public:
    RowBlock();
    ~RowBlock();
    /// The block given away is left empty, as a new one.
    RowBlock(RowBlock&& other) noexcept;
    RowBlock& operator=(RowBlock&& other) noexcept;
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;

    /// Runs sql with the values of its "?" marks and holds its rows in place of those
    /// held; its columns name the fields. The rows read before a failure stay. Throws
    /// DbException.
    void read(Database& db, const QString& sql, const QVariantList& params = {});
    /// Lets every row and the field names go.
    void clear();

    qsizetype size() const { return qsizetype(m_rows.size()); }
    QStringList fieldNames() const { return m_names; }
    /// The place of a field among the columns (letter case aside), -1 when it has none.
    int column(QLatin1StringView name) const;

    /// Row row's value of column (null for a row or column out of range).
    QVariant value(qsizetype row, int column) const;
    /// The same as a whole number: a whole number as it is, another number cut to a
    /// whole one, 0 for anything else.
    qint64 integer(qsizetype row, int column) const;
    /// The text of row row in column, UTF-8 as the engine gave it, without a copy: a
    /// null view when the value is not a text.
    QByteArrayView utf8(qsizetype row, int column) const;
    bool isNull(qsizetype row, int column) const;

    /// The order of rows a and b by column as the engine's ORDER BY gives it: NULL
    /// first, then numbers by their value, texts (byte by byte, or by the UNOCASE
    /// collation when noCase), blobs byte by byte. Below 0, 0 or above 0.
    int compare(qsizetype a, qsizetype b, int column, bool noCase = false) const;

private:
    struct Cell
    {
        char type = 0;
        const char* data = nullptr;
        qsizetype size = 0;
    };
    Cell cell(qsizetype row, int column) const;
    Cell cellFrom(const char* at) const;
    char* room(qsizetype bytes);

    QStringList m_names;
    std::vector<const char*> m_rows;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_free = nullptr;
    qsizetype m_left = 0;
    // The cells of the row last visited: a row's fields are mostly read one after
    // the other.
    mutable qsizetype m_decoded = -1;
    mutable std::vector<Cell> m_cells;
};
