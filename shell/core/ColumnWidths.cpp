/*
 * Converts column width entries, read as twips text, to pixels and back, remembering each column's
 * text and pixels so that an unchanged width is written back as it was read.
 */
#include "shell/core/ColumnWidths.h"

#include "shell/core/modMain.h"

#include <QStringList>

#include <cmath>

std::optional<int> ColumnWidths::twips(const QString& entry)
{
    const std::optional<float> number = ReadSingle(entry);
    if (!number)
        return std::nullopt;
    // nearbyint in the default rounding mode sends a half to the even neighbour. The
    // bounds are checked on the double, before any conversion to int.
    const double whole = std::nearbyint(double(*number));
    // The negated form also rejects NaN, which fails both comparisons.
    if (!(whole >= 0 && whole <= MaxTwips))
        return std::nullopt;
    return int(whole);
}

int ColumnWidths::read(int column, const QString& entry)
{
    const std::optional<int> taken = twips(entry);
    const int width = taken.value_or(DefaultTwips);
    const int pixels = Twips::toPixels(width);
    if (column < 0)
        return pixels;
    if (column >= m_entries.size())
        m_entries.resize(column + 1);
    // A rejected entry is stored as the default's own text, so writing it back yields a readable
    // entry.
    m_entries[column] = Entry{taken ? entry : Twips::text(width), pixels};
    return pixels;
}

QString ColumnWidths::write(int column, int pixels) const
{
    // Only an unchanged pixel width returns the stored text: an entry of 1000.4 read and not
    // resized writes back 1000.4, not 1000.
    if (column >= 0 && column < m_entries.size() && m_entries.at(column).pixels == pixels)
        return m_entries.at(column).text;
    return Twips::text(Twips::fromPixels(pixels));
}

QString ColumnWidths::text(const QList<int>& pixels) const
{
    QStringList parts;
    for (int c = 0; c < pixels.size(); ++c)
        parts << write(c, pixels.at(c));
    return parts.join(QLatin1Char(';'));
}
