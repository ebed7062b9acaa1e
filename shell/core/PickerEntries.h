#pragma once

// What a record picker lists: display texts with their records' keys, in the pickers'
// order (the database's UNOCASE collation: letter case ignored, the Serbian letters
// after their base letter). The fills that read them live with their records.

#include <QList>
#include <QString>
#include <QStringList>

/// A key that names no entry: a picker's "nothing selected".
inline constexpr int NoPickerKey = -1;

/// The entries of a picker: keys[i] and texts[i] belong together.
struct PickerEntries
{
    QList<int> keys;
    QStringList texts;
    qsizetype size() const { return keys.size(); }
};

/// The picker's order of two texts (<0, 0, >0): the UNOCASE collation's, letter case
/// ignored and the Serbian letters after their base letter.
int comparePickerTexts(const QString& a, const QString& b);
