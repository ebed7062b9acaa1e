/*
 * Converts between stored twips and screen pixels at 15 to the pixel, and reads and writes
 * ';'-joined lists of them. Value keeps the twips it read, and List keeps one Value per position.
 * A List must therefore read before it writes for unchanged positions to keep their stored
 * numbers.
 */
#include "shell/core/Twips.h"

#include <QStringList>

#include <cmath>

namespace Twips {

int toPixels(double twips)
{
    // std::lround rounds halves away from zero, so 7.5 twips becomes 1 pixel.
    return int(std::lround(twips / PerPixel));
}

int fromPixels(int pixels)
{
    return pixels * PerPixel;
}

int Value::read(double twips)
{
    m_twips = twips;
    m_pixels = toPixels(twips);
    m_read = true;
    return m_pixels;
}

double Value::write(int pixels)
{
    if (!m_read || pixels != m_pixels) {
        m_twips = fromPixels(pixels);
        m_pixels = pixels;
        m_read = true;
    }
    return m_twips;
}

QList<double> numbers(const QString& textValue, const QList<double>& defaultTwips)
{
    const QStringList parts = textValue.split(QLatin1Char(';'));
    QList<double> out;
    // Parts past the defaults are ignored: "500;x" with defaults 1;2;3 gives 500, 2, 3.
    for (int i = 0; i < defaultTwips.size(); ++i) {
        double twips = defaultTwips.at(i);
        if (i < parts.size()) {
            QString p = parts.at(i).trimmed();
            p.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double v = p.toDouble(&ok);
            if (ok && std::isfinite(v))
                twips = v;
        }
        out << twips;
    }
    return out;
}

QList<int> List::read(const QString& textValue, const QList<double>& defaultTwips)
{
    return read(numbers(textValue, defaultTwips));
}

QList<int> List::read(const QList<double>& twips)
{
    m_values.clear();
    QList<int> out;
    for (double t : twips) {
        m_values << Value(t);
        out << m_values.last().pixels();
    }
    return out;
}

QList<double> List::values(const QList<int>& pixels)
{
    QList<double> out;
    for (int i = 0; i < pixels.size(); ++i) {
        // A position that was never read has no twips to keep, so its twips come from the pixels.
        if (i >= m_values.size())
            m_values << Value();
        out << m_values[i].write(pixels.at(i));
    }
    return out;
}

QString List::write(const QList<int>& pixels)
{
    QStringList parts;
    for (double t : values(pixels))
        parts << text(t);
    return parts.join(QLatin1Char(';'));
}

QString text(double twips)
{
    // Whole values below 1e15 print without decimals; other values use 15 significant digits.
    if (twips == std::floor(twips) && std::fabs(twips) < 1e15)
        return QString::number(qint64(twips));
    return QString::number(twips, 'g', 15);
}

} // namespace Twips
