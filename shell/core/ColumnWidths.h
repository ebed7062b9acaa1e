#pragma once

#include "shell/core/Twips.h"

#include <QList>
#include <QString>

#include <optional>

/// The stored widths of a list's columns, in twips, one entry per column joined by ";".
/// Every list reads its entries here, so they all read, round and bound a width alike.
/// A width the person did not change is written back as the very entry it was read
/// from ("1234.5" stays "1234.5", not the twips of its whole pixels); a changed one as
/// the twips of its pixels.
class ColumnWidths
{
public:
    /// The width of a column nobody has sized, and of one whose entry is not taken.
    static constexpr int DefaultTwips = 1440;
    /// The widest width taken: 32767 pixels, as far as a window system's coordinates go.
    static constexpr int MaxTwips = 32767 * Twips::PerPixel;

    /// The whole twips of a stored entry: read by ReadSingle (either decimal separator),
    /// then taken to the nearest whole twip, a half to the even one. nullopt for an entry
    /// that does not read or lies outside 0 to MaxTwips.
    static std::optional<int> twips(const QString& entry);

    /// Reads the column's stored entry, remembers it and returns the pixels of its
    /// width. An entry twips() does not take gives DefaultTwips and is remembered as
    /// that width.
    int read(int column, const QString& entry);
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
