#pragma once

#include "data/Database.h"
#include "data/Recordset.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

/// The record binding of a window: it opens a recordset over its record source and
/// shows the current row in the controls bound to its fields.
///
/// - Bound controls: QLineEdit, QPlainTextEdit, QTextEdit (plain text), QCheckBox and
///   DateBox. Each knows whether it was changed since the binding last loaded or wrote
///   it (DataChanged); the binding's own loads are not changes.
/// - Every reposition through the binding (MoveFirst/Last/Next/Previous, FindFirst,
///   setBookmark, AddNew) first writes the changed controls to the row it leaves; a
///   pending new row with nothing changed is dropped instead. A FindFirst without a
///   match changes nothing.
/// - UpdateRecord writes without moving; UpdateControls reloads, dropping changes;
///   CancelUpdate drops a pending new row and shows the row that was current before.
/// - After every load the binding emits loaded(), so the window can assign its own
///   change flags.
///
/// Moves, AddNew, CancelUpdate and Delete must go through the binding, not Recordset()
/// directly, or the controls do not follow (and changes pending for a row deleted
/// behind the binding's back fail to write when it moves on). A window may read
/// through Recordset() (to fill a list, say): changes pending in the controls are
/// still written to the row they were loaded from. Every failure reaches the caller
/// as DbException; a failed write leaves the binding where it was, with the
/// controls' changes pending.
class DataControl : public QObject
{
    Q_OBJECT

public:
    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;

    // --- Properties.
    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& path) { m_databaseName = path; }
    /// Connect text such as "Access 2000;Pwd=secret": the password is the text after
    /// "Pwd=" (any letter case) up to the end.
    QString Connect() const { return m_connect; }
    void setConnect(const QString& connect) { m_connect = connect; }
    /// A table name, a saved query's name or a statement, kept as given.
    QString RecordSource() const { return m_recordSource; }
    void setRecordSource(const QString& source) { m_recordSource = source; }
    /// Free text that the window keeps with the binding (a list's sort tag).
    QString Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    /// Opens the database when it is not open (or names another file), runs the record
    /// source, stands on the first row and loads the controls. Pending changes are
    /// dropped. With no record source it only opens the database.
    void Refresh();
    /// The open database (not open before the first Refresh).
    ::Database& Database() { return m_db; }
    /// The recordset of the last Refresh.
    ::Recordset& Recordset() { return m_rs; }
    /// Closes the recordset and releases the database. The recordset holds the
    /// connection too, so where the file must be let go (repair, compact) close the
    /// binding this way rather than through Database().close().
    void Close();

    // --- Bound controls.
    void bind(QWidget* control, const QString& fieldName);
    void unbind(QWidget* control);
    QString boundField(QWidget* control) const;
    QList<QWidget*> boundControls() const;
    /// Whether the control changed since the binding last loaded or wrote it.
    bool DataChanged(QWidget* control) const;
    /// false makes the binding treat the control's value as unchanged.
    void setDataChanged(QWidget* control, bool changed);
    /// Whether any bound control changed.
    bool anyDataChanged() const;

    // --- Records.
    void UpdateControls();
    void UpdateRecord();
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    /// true when a row matched; without a match nothing changes (not even a write).
    bool FindFirst(const QString& criterion);
    bool FindFirst(const QString& field, const QVariant& value);
    void setBookmark(Bookmark bookmark);
    Bookmark bookmark() const { return m_rs.isOpen() ? m_rs.bookmark() : NoBookmark; }
    /// Starts a pending new row; the controls show its (empty) values.
    void AddNew();
    /// Drops a pending new row (back on the row before it) or an edit, and reloads.
    void CancelUpdate();
    /// Deletes the current row; the changes of its controls are dropped.
    void Delete();
    bool isAddingNew() const;
    /// No current row (empty, or before the first / after the last row).
    bool noCurrentRow() const;

    /// The password in a connect text ("" when it names none).
    static QString passwordOf(const QString& connect);

signals:
    /// The controls were loaded from the binding (a move, refresh, reload or AddNew).
    void loaded();

private:
    struct Bound
    {
        QPointer<QWidget> widget;
        QString field;
        QVariant loadedValue; ///< the value shown by the last load or write
        bool changed = false;
    };

    Bound* find(QWidget* control);
    const Bound* find(QWidget* control) const;
    void onControlChanged(QWidget* control);
    bool changed(const Bound& b) const;
    QVariant controlValue(const QWidget* w) const;
    void setControlValue(QWidget* w, const QVariant& fieldValue);
    QVariant storedValue(const QWidget* w) const;
    /// Loads the current row (or the new row's values, or empty) into the controls.
    void load();
    /// Writes the changed controls into the recordset's edit buffer.
    void writeChanged();
    /// Settles the row being left: writes changes, or drops an untouched new row.
    void commitBeforeMove();
    void clearChanges();
    void requireOpen() const;
    /// Runs a search; writes the row being left only when it found a row.
    bool searchAndMove(const std::function<bool()>& search);

    QString m_databaseName;
    QString m_connect;
    QString m_recordSource;
    QString m_tag;
    ::Database m_db;
    ::Recordset m_rs;
    QList<Bound> m_bound;
    bool m_loading = false;
    bool m_currentDeleted = false;
    /// The row the controls were loaded from (NoBookmark: a new row or none).
    Bookmark m_loadedRow = NoBookmark;
};
