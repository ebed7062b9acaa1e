#pragma once

#include "data/Database.h"
#include "data/Recordset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

/// Numbers of the errors the record binding raises itself (DbException, kind Other).
namespace RecordBindingError {
/// A typed value does not fit its field (a text that is not a number in a number
/// field). The description names the field and the text; nothing was written.
constexpr int Conversion = 3421;
/// Refresh was asked while the bound values held changes nobody saved or dropped.
constexpr int UnsavedChanges = 3426;
} // namespace RecordBindingError

/// How a bound value is held: as the text of a box, a check box's state, or a date.
enum class BoundKind
{
    Text,  ///< QString
    Check, ///< bool
    Date   ///< QDate; a null QDate is an empty box (stored as the never-set date), a
           ///< QString a text typed in the box that is no date (refused when written)
};

/// A field's type as its table declares it.
enum class FieldType
{
    Plain,   ///< undeclared or unknown (a computed column): stored as given
    Text,    ///< TEXT, CHAR, CLOB
    Integer, ///< INTEGER and the other whole-number types
    Real,    ///< REAL, DOUBLE, FLOAT, NUMERIC, amounts of money
    Boolean, ///< BOOLEAN (Yes/No)
    Date     ///< DATE, DATETIME, TIMESTAMP
};

/// What Refresh does with bound values that hold changes nobody saved.
enum class RefreshMode
{
    RefuseChanges, ///< fail with RecordBindingError::UnsavedChanges, changing nothing
    DiscardChanges ///< drop them (and a pending new row) and read the rows again
};

/// The record binding without its widgets: the current row of a recordset and the
/// values of the bound slots (one per bound control), with change tracking, writing
/// the row left on every move, AddNew and CancelUpdate, and per-field conversion of
/// typed text. DataControl (widgets/DataControl.h) connects controls to it.
///
/// - Each slot knows whether it was changed since the binding last loaded or wrote it.
///   setValue is a change (by a person or by code); syncValue only tells the binding
///   what the control shows, and counts as a change only when that differs from the
///   value loaded.
/// - Every reposition (MoveFirst/Last/Next/Previous, FindFirst, setBookmark, AddNew)
///   first writes the changed slots to the row it leaves; a pending new row with
///   nothing changed is dropped instead. A FindFirst without a match changes nothing:
///   not the position, not a pending new row (no new number is taken), no write.
/// - Typed text goes into its field as the field's type asks: numbers as the user's
///   locale writes them (QLocale()), an empty box as Null. A text that is not a number
///   in a number field, or a date slot holding typed text (no date), fails with
///   RecordBindingError::Conversion before anything is written. Numbers load into text
///   slots in the same locale form.
/// - Refresh with unsaved changes fails (RecordBindingError::UnsavedChanges) and keeps
///   everything as it was. Settle them first: UpdateRecord() writes them,
///   DiscardChanges() drops them, or Refresh(RefreshMode::DiscardChanges) drops and
///   reads in one step.
/// - After every load the loaded handler runs (the adapter shows the slots' values).
/// - A row that another workstation deleted is gone for good: a write to it, a load of
///   it or a delete of it fails with DbErrorNumber::RecordDeleted (rowDeletedElsewhere),
///   and from then on the binding stands on no row. Its slots' changes have nowhere to
///   go: they no longer count as unsaved, a move or Refresh goes on without them, and
///   UpdateRecord fails the same way again. A load that meets the gone row empties the
///   slots before it fails.
///
/// Every failure reaches the caller as DbException; any other failed write leaves the
/// binding where it was, with the changes pending.
class RecordBinding
{
public:
    /// Whether e is the failure of a row deleted at another workstation.
    static bool rowDeletedElsewhere(const std::exception& e);

    RecordBinding();
    ~RecordBinding();
    RecordBinding(const RecordBinding&) = delete;
    RecordBinding& operator=(const RecordBinding&) = delete;

    // --- Properties.
    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& path) { m_databaseName = path; }
    /// Connect text such as "Access 2000;Pwd=secret": the password is the text after
    /// "Pwd=" (any letter case) up to the end.
    QString Connect() const { return m_connect; }
    void setConnect(const QString& connect) { m_connect = connect; }
    /// A table name, a saved query's name or a statement, kept as given, with the values
    /// of the statement's "?" marks (none unless given with the source).
    QString RecordSource() const { return m_recordSource; }
    void setRecordSource(const QString& source, const QVariantList& params = {})
    {
        m_recordSource = source;
        m_recordParams = params;
    }

    /// Whether Refresh opens a keyset (RecordsetOptions::keyset): the rows' keys, and
    /// each row's values when it is shown. For a binding over a long table that the
    /// window never walks whole. Off by default: every row is read at Refresh.
    bool keyset() const { return m_keyset; }
    void setKeyset(bool keyset) { m_keyset = keyset; }

    /// Opens the database when it is not open (or names another file), runs the record
    /// source, stands on the first row and loads the slots. With no record source it
    /// only opens the database. See RefreshMode for unsaved changes.
    void Refresh(RefreshMode mode = RefreshMode::RefuseChanges);
    ::Database& Database() { return m_db; }
    ::Recordset& Recordset() { return m_rs; }
    const ::Recordset& Recordset() const { return m_rs; }
    /// Closes the recordset and releases the database (changes are dropped).
    void Close();

    // --- Slots.
    /// A new slot for fieldName; returns its id. Its value starts null.
    int bind(const QString& fieldName, BoundKind kind);
    void unbind(int slot);
    void setField(int slot, const QString& fieldName);
    QString field(int slot) const;
    BoundKind kind(int slot) const;
    /// The slot's current value (QString, bool or QDate as its kind).
    QVariant value(int slot) const;
    /// The value changed: the slot counts as changed from now on.
    void setValue(int slot, const QVariant& value);
    /// What the control shows now; a change only when it differs from the load.
    void syncValue(int slot, const QVariant& value);
    /// Whether the slot changed since the binding last loaded or wrote it.
    bool DataChanged(int slot) const;
    /// false makes the binding treat the slot's value as unchanged.
    void setDataChanged(int slot, bool changed);
    bool anyDataChanged() const;
    /// Runs after every load (move, refresh, reload, AddNew, CancelUpdate).
    void setLoadedHandler(std::function<void()> handler) { m_onLoaded = std::move(handler); }

    // --- Records.
    /// Reloads the current row as the file holds it now, dropping changes. When it
    /// cannot be read again, the slots show it as it was last read and the failure is
    /// thrown (a row deleted elsewhere: the slots show no row).
    void UpdateControls();
    /// Writes the changes without moving (and a pending new row).
    void UpdateRecord();
    /// Drops the changes and a pending new row, and reloads: what Refresh would need.
    void DiscardChanges();
    /// Whether something is waiting to be written or dropped: changed slots on a row,
    /// or a pending new row with changes.
    bool hasUnsavedChanges() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    /// true when a row matched; without a match nothing changes (not even a write).
    bool FindFirst(const QString& criterion);
    bool FindFirst(const QString& field, const QVariant& value);
    void setBookmark(Bookmark bookmark);
    Bookmark bookmark() const { return m_rs.isOpen() ? m_rs.bookmark() : NoBookmark; }
    void AddNew();
    /// Drops a pending new row (back on the row before it) or an edit, and reloads.
    void CancelUpdate();
    /// Deletes the current row; the changes of its slots are dropped.
    void Delete();
    bool isAddingNew() const;
    bool noCurrentRow() const;

    /// The declared type of a field of the recordset's base table (Plain when unknown).
    FieldType fieldType(const QString& fieldName) const;

    // --- Conversion, also for callers that show or read values themselves.
    /// The password in a connect text ("" when it names none).
    static QString passwordOf(const QString& connect);
    /// A declared column type ("REAL NOT NULL" is not one: just "REAL") as a FieldType.
    static FieldType fieldTypeOfDeclared(const QString& declaredType);
    /// The declared types of a CREATE TABLE statement's columns, by lower-case name.
    static QHash<QString, FieldType> fieldTypesOfCreate(const QString& createTable);
    /// The text a text slot shows for a field value.
    static QString editText(const QVariant& fieldValue);
    /// The value a text slot's text is stored as in a field of type type; throws
    /// DbException (RecordBindingError::Conversion, naming fieldName) when the text
    /// is not a number in a number field.
    static QVariant storedFromText(const QString& text, FieldType type, const QString& fieldName);

private:
    struct Slot
    {
        int id = 0;
        QString field;
        BoundKind kind = BoundKind::Text;
        QVariant value;
        QVariant loadedValue; ///< the value shown by the last load or write
        bool changed = false;
    };

    Slot* find(int slot);
    const Slot* find(int slot) const;
    bool changed(const Slot& s) const;
    QVariant slotValueOf(const Slot& s, const QVariant& fieldValue) const;
    QVariant storedValue(const Slot& s) const;
    void load();
    /// The changed slots' stored values, converted before anything is written.
    QList<QPair<QString, QVariant>> changedValues() const;
    void write(const QList<QPair<QString, QVariant>>& values);
    void commitBeforeMove();
    void clearChanges();
    void requireOpen() const;
    void readFieldTypes();
    bool searchAndMove(const std::function<bool(::Recordset&)>& search);
    ::Recordset openRows(RecordsetType type);

    QString m_databaseName;
    QString m_connect;
    QString m_recordSource;
    QVariantList m_recordParams;
    bool m_keyset = false;
    ::Database m_db;
    ::Recordset m_rs;
    QList<Slot> m_slots;
    int m_nextId = 1;
    bool m_currentDeleted = false;
    /// The row the slots were loaded from (NoBookmark: a new row or none).
    Bookmark m_loadedRow = NoBookmark;
    QHash<QString, FieldType> m_fieldTypes;
    QString m_fieldTypesOf; ///< the table definition m_fieldTypes was read from
    std::function<void()> m_onLoaded;
};
