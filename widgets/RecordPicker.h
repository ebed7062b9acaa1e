#pragma once

// The record picker of the customer and computer tabs (Combo1(0), Combo1(1)): a
// drop-down list of display texts, each entry carrying its record's key as item data,
// sorted by text without regard to letter case with the Serbian letters after their
// base letter (c č ć, d đ, s š, z ž). The picker tracks records by key: positions
// change when entries are added or removed, keys never do.

#include "shell/core/PickerEntries.h"

#include <QAbstractListModel>
#include <QComboBox>

#include <utility>
#include <vector>

/// The entries of a picker: text (DisplayRole) and key (Qt::UserRole, the item data),
/// with an index from key to row. Filled in one batch; single entries are sorted in.
class RecordPickerModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit RecordPickerModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// Replaces every entry (one model reset). The entries must already be in the
    /// picker's order (comparePickerTexts, equal texts by key), as the fills read them;
    /// an order that is not is taken as it is, and prefix search then looks at every
    /// entry.
    void setEntries(PickerEntries entries);
    void clear();

    int keyAt(int row) const;
    QString textAt(int row) const;
    /// The row of key, -1 when the picker holds no such entry.
    int rowOfKey(int key) const;
    /// Adds an entry at its sorted place (after entries of equal text) and returns its
    /// row.
    int addEntry(int key, const QString& text);
    /// Gives the entry of key a new text at its place (its row and key stay). False
    /// when there is no such entry.
    bool renameEntry(int key, const QString& text);
    /// Removes the entry of key; returns the row it had, -1 when there was none.
    int removeKey(int key);
    /// The first row, from the top, whose text begins with prefix without regard to
    /// letter case; -1 when none or prefix is empty.
    int findPrefix(const QString& prefix) const;

private:
    int lowerBound(const QString& text) const;
    void rebuildIndex() const;
    void checkOrderAround(int row);

    PickerEntries m_entries;
    /// (key, row) of every entry in key order, built on the first look-up by key and
    /// kept up to date as entries come and go.
    mutable std::vector<std::pair<int, int>> m_byKey;
    mutable bool m_indexValid = false;
    bool m_sorted = true; ///< every entry is in the picker's order
};

/// The picker. Only the user's choice in the list raises activated(int) (the click
/// handler); selections made through the members below do not, except selectPrefix,
/// which acts as the user's choice. currentIndex() is -1 when nothing is selected and
/// itemData(row) is the key, as on any combo box.
class RecordPicker : public QComboBox
{
    Q_OBJECT
public:
    explicit RecordPicker(QWidget* parent = nullptr);

    RecordPickerModel* entries() const { return m_model; }

    /// Replaces the entries and selects nothing; the record shown becomes NoPickerKey.
    /// Follow with selectKey / setShownKey for the binding's current record.
    void setEntries(PickerEntries entries);
    void clearEntries();

    /// The key of the selected entry, NoKey when none.
    int currentKey() const;
    int keyAt(int row) const { return m_model->keyAt(row); }
    int rowOfKey(int key) const { return m_model->rowOfKey(key); }
    /// Selects the entry of key (NoKey clears the selection); false, with the selection
    /// unchanged, when there is no entry of key.
    bool selectKey(int key);
    void clearSelection();

    /// The key of the record the binding shows (ComboLastIndex by key): set by the
    /// program on every selection it makes and after each move of the binding; NoKey
    /// while a new record is being added or when the picker is empty.
    int shownKey() const { return m_shownKey; }
    void setShownKey(int key) { m_shownKey = key; }
    /// Selects the entry of the record shown (or nothing when there is none, as while
    /// adding); the record shown and the picked one are then the same again.
    void restoreShown();
    /// selectKey(key) and setShownKey(key) together; false when there is no such entry
    /// (nothing changes then).
    bool showKey(int key);

    /// Adds an entry at its sorted place; selects nothing. Returns its row.
    int addEntry(int key, const QString& text);
    /// The entry of key gets text (ReplaceComboItem by key); the selection stays.
    bool renameEntry(int key, const QString& text);
    /// Removes the entry of key. When it was selected, the entry that followed it is
    /// selected, or the first one when it was the last, or nothing when the picker is
    /// now empty. Returns false when there was no such entry.
    bool removeKey(int key);

    /// The search box: selects the first entry whose text begins with prefix (letter
    /// case ignored) and raises activated(row) as the user's choice would. Returns the
    /// row, or -1 when nothing begins with prefix (or it is empty): nothing changes then.
    int selectPrefix(const QString& prefix);

private:
    void selectRowQuietly(int row);

    RecordPickerModel* m_model;
    int m_shownKey = NoPickerKey;
};
