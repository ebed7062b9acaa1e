#include "shell/core/ColumnWidths.h"

#include "shell/core/Twips.h"

#include <QStringList>

#include <cmath>

int ColumnWidths::read(int column, const QString& entry, double twips)
{
    if (column < 0)
        return 0;
    if (column >= m_entries.size())
        m_entries.resize(column + 1);
    const int pixels = Twips::toPixels(twips);
    // An entry that is no number goes back as the width it gave.
    const bool number = !std::isnan(Twips::numbers(entry, {qQNaN()}).value(0));
    m_entries[column] = Entry{number ? entry : Twips::text(twips), pixels};
    return pixels;
}

QString ColumnWidths::write(int column, int pixels) const
{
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
