#pragma once

#include "shell/core/RecordBinding.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

/// The record binding of a window: it opens a recordset over its record source and
/// shows the current row in the controls bound to its fields. The rules live in
/// RecordBinding (shell/core/RecordBinding.h); this class connects the controls.
///
/// - Bound controls: QLineEdit, QPlainTextEdit, QTextEdit (plain text), QCheckBox and
///   DateBox. Each knows whether it was changed since the binding last loaded or wrote
///   it (DataChanged); the binding's own loads are not changes.
/// - Every reposition through the binding (MoveFirst/Last/Next/Previous, FindFirst,
///   setBookmark, AddNew) first writes the changed controls to the row it leaves; a
///   pending new row with nothing changed is dropped instead. A FindFirst without a
///   match changes nothing, also while a new row is pending.
/// - Text typed into a box bound to a number field is read in the user's locale
///   ("12,5" where the comma is the decimal sign); a text that is not a number fails
///   the write with DbException number RecordBindingError::Conversion, whose
///   description names the field, and nothing is written: the window shows it and the
///   person corrects the box. A date box that keeps a mistyped text
///   (DateBox::setKeepsMistyped) fails the write the same way until it reads as a date
///   or is emptied.
/// - UpdateRecord writes without moving; UpdateControls reloads the row as the file
///   holds it now, dropping changes; CancelUpdate drops a pending new row and shows the
///   row that was current before.
/// - Refresh() refuses to drop unsaved changes: it fails with DbException number
///   RecordBindingError::UnsavedChanges and changes nothing. A caller that rebinds
///   (a quick filter, a sort) settles them first: UpdateRecord() to keep them,
///   DiscardChanges() to drop them, or Refresh(RefreshMode::DiscardChanges).
///   hasUnsavedChanges() says whether there is anything to settle.
/// - After every load the binding emits loaded(), so the window can assign its own
///   change flags.
///
/// Moves, AddNew, CancelUpdate and Delete must go through the binding, not Recordset()
/// directly, or the controls do not follow (and changes pending for a row deleted
/// behind the binding's back fail to write when it moves on). A window may read
/// through Recordset() (to fill a list, say): changes pending in the controls are
/// still written to the row they were loaded from. Every failure reaches the caller
/// as DbException; a failed write leaves the binding where it was, with the
/// controls' changes pending, except for a row that another workstation deleted
/// (RecordBinding::rowDeletedElsewhere): the binding then stands on no row and its
/// controls' changes are dropped at the next move or Refresh.
class DataControl : public QObject
{
    Q_OBJECT

public:
    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;

    // --- Properties.
    QString DatabaseName() const { return m_core.DatabaseName(); }
    void setDatabaseName(const QString& path) { m_core.setDatabaseName(path); }
    /// Connect text such as "Access 2000;Pwd=secret": the password is the text after
    /// "Pwd=" (any letter case) up to the end.
    QString Connect() const { return m_core.Connect(); }
    void setConnect(const QString& connect) { m_core.setConnect(connect); }
    /// A table name, a saved query's name or a statement, kept as given.
    QString RecordSource() const { return m_core.RecordSource(); }
    void setRecordSource(const QString& source, const QVariantList& params = {})
    {
        m_core.setRecordSource(source, params);
    }
    /// Whether Refresh reads the rows' keys only, and each row when it is shown
    /// (RecordBinding::setKeyset); off by default.
    bool keyset() const { return m_core.keyset(); }
    void setKeyset(bool keyset) { m_core.setKeyset(keyset); }
    /// Free text that the window keeps with the binding (a list's sort tag).
    QString Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    /// Opens the database when it is not open (or names another file), runs the record
    /// source, stands on the first row and loads the controls. With no record source
    /// it only opens the database. Unsaved changes: see the class comment.
    void Refresh(RefreshMode mode = RefreshMode::RefuseChanges);
    /// The open database (not open before the first Refresh).
    ::Database& Database() { return m_core.Database(); }
    /// The recordset of the last Refresh.
    ::Recordset& Recordset() { return m_core.Recordset(); }
    /// Closes the recordset and releases the database. The recordset holds the
    /// connection too, so where the file must be let go (repair, compact) close the
    /// binding this way rather than through Database().close().
    void Close();

    // --- Bound controls.
    void bind(QWidget* control, const QString& fieldName);
    void unbind(QWidget* control);
    QList<QWidget*> boundControls() const;
    /// Whether the control changed since the binding last loaded or wrote it.
    bool DataChanged(QWidget* control) const;
    /// false makes the binding treat the control's value as unchanged.
    void setDataChanged(QWidget* control, bool changed);
    /// Whether any bound control changed.
    bool anyDataChanged() const;
    /// Whether Refresh would refuse: changes on a row, or a new row with changes.
    bool hasUnsavedChanges() const;

    // --- Records.
    void UpdateControls();
    void UpdateRecord();
    /// Drops the controls' changes and a pending new row, and reloads.
    void DiscardChanges();
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    /// true when a row matched; without a match nothing changes (not even a write).
    bool FindFirst(const QString& criterion);
    bool FindFirst(const QString& field, const QVariant& value);
    void setBookmark(Bookmark bookmark);
    Bookmark bookmark() const { return m_core.bookmark(); }
    /// Starts a pending new row; the controls show its (empty) values.
    void AddNew();
    /// Drops a pending new row (back on the row before it) or an edit, and reloads.
    void CancelUpdate();
    /// Deletes the current row; the changes of its controls are dropped.
    void Delete();
    bool isAddingNew() const { return m_core.isAddingNew(); }
    /// No current row (empty, or before the first / after the last row).
    bool noCurrentRow() const { return m_core.noCurrentRow(); }

    /// The rules underneath, for what the controls do not need.
    RecordBinding& binding() { return m_core; }

    /// The password in a connect text ("" when it names none).
    static QString passwordOf(const QString& connect) { return RecordBinding::passwordOf(connect); }

signals:
    /// The controls were loaded from the binding (a move, refresh, reload or AddNew).
    void loaded();

private:
    struct Bound
    {
        QPointer<QWidget> widget;
        int slot = 0;
    };

    const Bound* find(QWidget* control) const;
    /// Tells the core what every control shows now.
    void sync() const;
    void show();
    static QVariant controlValue(const QWidget* w);
    static void setControlValue(QWidget* w, const QVariant& slotValue);

    mutable RecordBinding m_core;
    QString m_tag;
    QList<Bound> m_bound;
    bool m_loading = false;
};
