#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class RecordsetData;

enum class RecordsetType
{
    Table,   ///< a whole table in table order, updatable
    Dynaset, ///< rows of a table or statement, updatable through the base table's key
    Snapshot ///< a read-only copy of the rows
};

enum class EditMode
{
    None,
    Edit,
    AddNew
};

/// Identifies one row of a recordset for Bookmark and LastModified.
using Bookmark = qint64;
constexpr Bookmark NoBookmark = -1;

/// The rows of a table or statement, read when opened (no statement stays open).
/// An updatable recordset writes back to its base table by the table's key, also
/// when its source reads a saved query. Values are QVariant; SQL NULL is a null
/// QVariant. Fields declared as dates read as QDateTime (see data/DbDate.h for the
/// stored form and the never-set date), Yes/No fields as bool, whole numbers as
/// qlonglong, other numbers as double. Every failure throws DbException.
class Recordset
{
public:
    Recordset() = default;

    bool isOpen() const;
    RecordsetType type() const;
    bool updatable() const;
    /// The table that writes go to ("" for a snapshot of a join).
    QString baseTable() const;
    QString keyField() const;
    QStringList fieldNames() const;

    bool bof() const;
    bool eof() const;
    /// Exact after moveLast (the layer always knows it exactly).
    int recordCount() const;
    /// 0-based position of the current row, -1 at BOF/EOF.
    int absolutePosition() const;

    // Moving first writes nothing: the record binding does that. A pending AddNew or
    // Edit is dropped by a move, as the engine does.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    /// Move 0 re-reads the current row from the database.
    void move(int rows);

    /// The current row's value (the edit buffer's during Edit/AddNew). Unknown field
    /// names throw.
    QVariant field(const QString& name) const;
    QVariant field(int index) const;
    /// Sets a value in the edit buffer; requires Edit or AddNew.
    void setField(const QString& name, const QVariant& value);
    bool hasField(const QString& name) const;

    /// Looks the first matching row up again in the database, in recordset order,
    /// and stands on it, with its current values. A row that another connection
    /// deleted does not match; one it changed reads fresh. Text compares without
    /// regard to letter case (Serbian letters included). On no match the position
    /// does not change and noMatch() is true.
    bool findFirst(const QString& field, const QVariant& value);
    /// The same with a criterion "Field=value": a number, or a text in single quotes.
    bool findFirst(const QString& criterion);
    bool noMatch() const;

    /// Starts a new row. For a table with an auto-numbered key the new key is already
    /// readable through field(keyField()).
    void addNew();
    /// Starts editing the current row with its current values from the database;
    /// throws when another connection deleted it.
    void edit();
    /// Writes the pending new row or the edited row. After AddNew the position goes
    /// back to the row that was current before; lastModified() names the written row.
    void update();
    void cancelUpdate();
    EditMode editMode() const;

    /// Deletes the current row from the database; the position stays on the deleted
    /// row until the next move (reading it throws NoCurrentRow).
    void deleteCurrent();

    Bookmark bookmark() const;
    void setBookmark(Bookmark bookmark);
    Bookmark lastModified() const;

    /// Runs the source again and stands on the first row.
    void requery();
    void close();

private:
    friend class Database;
    explicit Recordset(std::shared_ptr<RecordsetData> d) : d(std::move(d)) {}
    std::shared_ptr<RecordsetData> d;
};
