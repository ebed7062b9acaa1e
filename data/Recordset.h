#pragma once

#include <QList>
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

/// Identifies one row of a recordset for Bookmark and LastModified. Valid only for
/// the rows it was taken from: after a requery, or in another recordset, it fails
/// with DbErrorNumber::InvalidBookmark ("Not a valid bookmark."). Copies of a
/// recordset share their rows, so one's bookmarks are good in the other until
/// either is requeried.
using Bookmark = qint64;
constexpr Bookmark NoBookmark = -1;

/// How Database::openRecordset opens a recordset.
struct RecordsetOptions
{
    RecordsetType type = RecordsetType::Dynaset;
    /// Values for the statement's "?" marks.
    QVariantList params;
    /// The table that writes go to ("" = worked out from the statement: the first
    /// table whose whole key is among the columns). Name it where a statement reads
    /// several tables; the statement must then give its key fields.
    QString baseTable;
    /// The fields that identify one row of baseTable (empty = its primary key).
    QStringList keyFields;
    /// A dynaset that keeps only its rows' keys when opened and reads each row's values
    /// when the row is first read (and again when it is looked up, edited or moved to
    /// with Move 0), keeping a few hundred rows at a time: what a record view over a
    /// long table needs. It holds where every row of its source is: a key for each, in
    /// the source's order. Taken when every field comes from the base table and the
    /// table's key is one whole number (its INTEGER PRIMARY KEY or row id); any other
    /// source reads its rows when opened, as without this option. A row that another
    /// connection deleted before it was read fails to read with
    /// DbErrorNumber::RecordDeleted ("Record is deleted."); its key still reads, since
    /// the keyset holds it. An edit of the key moves the row to its new key.
    bool keyset = false;
};

/// The rows of a table or statement, read when opened (no statement stays open); a
/// keyset (RecordsetOptions::keyset) reads only their keys then, and a row when it is
/// read.
/// An updatable recordset writes back to its base table by the table's key, also
/// when its source reads a saved query. Values are QVariant; SQL NULL is a null
/// QVariant. Fields declared as dates read as QDateTime (see data/DbDate.h for the
/// stored form and the never-set date), Yes/No fields as bool, whole numbers as
/// qlonglong, other numbers as double. Every failure throws DbException.
///
/// A copy is a second cursor over the same rows (as a clone): it has its own
/// position, edit and LastModified, and shares the rows, so what one writes the
/// other reads. Requery or close of one copy leaves the other as it is.
class Recordset
{
public:
    Recordset() = default;

    bool isOpen() const;
    RecordsetType type() const;
    bool updatable() const;
    /// The table that writes go to ("" for a snapshot of a join).
    QString baseTable() const;
    /// The CREATE TABLE statement of baseTable() as it stood when the rows were read
    /// ("" when there is no base table).
    QString baseTableDefinition() const;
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
    explicit Recordset(std::shared_ptr<RecordsetData> rows);

    /// What belongs to one copy: where it stands and what it is editing.
    struct Cursor
    {
        int pos = -1;
        EditMode mode = EditMode::None;
        QList<QVariant> buffer;
        QList<bool> dirty;
        Bookmark lastModified = NoBookmark;
        bool noMatch = false;
    };

    bool hasCurrent() const;
    void dropEdit() { c.mode = EditMode::None; }
    void reload();

    std::shared_ptr<RecordsetData> d;
    Cursor c;
};
