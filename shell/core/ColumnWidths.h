#pragma once

#include <QList>
#include <QString>

/// The stored widths of a list's columns, in twips, one entry per column joined by ";".
/// A width the person did not change is written back as the very entry it was read
/// from ("1234.5" stays "1234.5", not the twips of its whole pixels); a changed one as
/// the twips of its pixels.
class ColumnWidths
{
public:
    /// Remembers entry as the column's stored text and returns the pixels of twips, the
    /// width the list took from it. An entry that is no number is remembered as twips.
    int read(int column, const QString& entry, double twips);
    /// The text to store for the column at its current pixels.
    QString write(int column, int pixels) const;
    /// write() for the columns 0, 1, ... of pixels, joined by ";".
    QString text(const QList<int>& pixels) const;

private:
    struct Entry
    {
        QString text;
        int pixels = -1;
    };
    QList<Entry> m_entries;
};
