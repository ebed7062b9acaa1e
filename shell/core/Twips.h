#pragma once

#include <QList>
#include <QString>

/// Positions and sizes are stored in twips (1/1440 inch); the screen works in pixels
/// at 96 dpi, 15 twips to the pixel.
namespace Twips {

inline constexpr int PerPixel = 15;

/// Twips to the nearest whole pixel.
int toPixels(double twips);
/// Pixels to twips.
int fromPixels(int pixels);

/// One stored measure. It remembers the twips it was read as and the pixels derived
/// from them, and gives the same twips back while the pixels did not change, so a
/// window that was not moved keeps its stored value exactly (500 twips read as 33 px
/// must not come back as 495).
class Value
{
public:
    Value() = default;
    explicit Value(double twips) { read(twips); }

    /// Takes a stored value; returns its pixels.
    int read(double twips);
    int pixels() const { return m_pixels; }
    /// The twips to store for pixels: the value as read while pixels is unchanged.
    double write(int pixels);

private:
    double m_twips = 0;
    int m_pixels = 0;
    bool m_read = false;
};

/// Several stored measures joined by ";" ("500;500;12000;8000"), each kept exactly
/// while unchanged.
class List
{
public:
    /// Reads the text (plain decimal numbers, "." or "," as separator; a part that does not
    /// read keeps the default of the same place); returns the pixels.
    QList<int> read(const QString& text, const QList<double>& defaultTwips);
    /// Takes measures already read as numbers; returns their pixels.
    QList<int> read(const QList<double>& twips);
    /// The twips to store for the pixels.
    QList<double> values(const QList<int>& pixels);
    /// The text to store for the pixels.
    QString write(const QList<int>& pixels);

private:
    QList<Value> m_values;
};

/// The numbers of a text joined by ";" (plain decimal numbers, "." or "," as separator),
/// as many as there are defaults; a part that does not read keeps the default of the
/// same place.
QList<double> numbers(const QString& text, const QList<double>& defaultTwips);

/// A number of twips as stored: whole numbers without decimals.
QString text(double twips);

} // namespace Twips
