#pragma once

// What a record picker lists: display texts with their records' keys, in the pickers'
// order (the database's UNOCASE collation: letter case ignored, the Serbian letters
// after their base letter). The fills that read them live with their records.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

/// A key that names no entry: a picker's "nothing selected".
inline constexpr int NoPickerKey = -1;

/// The picker's order of two texts (<0, 0, >0): the UNOCASE collation's, letter case
/// ignored and the Serbian letters after their base letter.
int comparePickerTexts(const QString& a, const QString& b);

/// The entries of a picker: a key and a text each. Packed (the texts as UTF-8 side by
/// side), so that a shop's whole customer list costs little more than its texts.
class PickerEntries
{
public:
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    int key(qsizetype i) const { return m_entries[size_t(i)].key; }
    QString text(qsizetype i) const;
    QList<int> keys() const;
    QStringList texts() const;

    void reserve(qsizetype entries);
    void append(int key, const QString& text);
    void insert(qsizetype i, int key, const QString& text);
    void setText(qsizetype i, const QString& text);
    void removeAt(qsizetype i);
    void clear();

    /// Puts the entries in the pickers' order: by text (comparePickerTexts), equal
    /// texts by key.
    void sort();
    /// Every entry's text is in the pickers' order (comparePickerTexts).
    bool isSorted() const;

private:
    struct Entry
    {
        int key = 0;
        quint32 offset = 0;
        quint32 length = 0;
    };
    Entry stored(int key, const QString& text);
    /// Entry i's text as UTF-8.
    QByteArrayView bytes(qsizetype i) const;

    std::vector<Entry> m_entries;
    /// The texts; a text replaced keeps its bytes until the dead ones outweigh the live.
    QByteArray m_text;
    qsizetype m_deadBytes = 0;
    /// Known to be in order since the last sort (nothing added or renamed since).
    bool m_sorted = true;
};
