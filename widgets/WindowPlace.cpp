#include "widgets/WindowPlace.h"

#include "shell/core/SettingsStore.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

/// Puts the window's client area at p. setGeometry() means the client area whether or
/// not the native window exists and the window manager has framed it yet (move() means
/// either, depending on both), so restore and save agree under any window manager.
void placeClient(QWidget* window, QPoint p)
{
    // The size stays the window's own to choose when it is first shown.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(QRect(p, window->size()));
    if (!sized)
        window->setAttribute(Qt::WA_Resized, false);
}

QList<QRect> availableScreens()
{
    QList<QRect> out;
    for (const QScreen* s : QGuiApplication::screens())
        out << s->availableGeometry();
    return out;
}

} // namespace

QPoint WindowPlace::onScreen(QPoint p, QSize frameSize, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return p;
    const QRect title(p, QSize(std::max(frameSize.width(), 1), TitleHeight));
    // The screen that shows most of the title bar, else the first (primary) one.
    QRect screen = screens.first();
    qint64 best = 0;
    for (const QRect& s : screens) {
        const QRect shown = s.intersected(title);
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    const int width = std::max(frameSize.width(), 1);
    const int keep = std::min(width, TitleWidth);
    const int minX = screen.left() - (width - keep);
    const int maxX = std::max(minX, screen.right() + 1 - keep);
    const int maxY = std::max(screen.top(), screen.bottom() + 1 - TitleHeight);
    return {std::clamp(p.x(), minX, maxX), std::clamp(p.y(), screen.top(), maxY)};
}

void WindowPlace::restore(QWidget* window, const QList<double>& twips)
{
    m_count = int(twips.size());
    const QList<int> px = m_values.read(twips);
    if (px.size() >= 4)
        window->resize(px.at(2), px.at(3));
    if (px.size() < 2)
        return;
    // The frame around the client area is known once the window manager framed the
    // window; before, a title bar of TitleHeight stands for it.
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    QPoint border = client.topLeft() - frame.topLeft();
    QSize frameSize = frame.size();
    if (frame == client) {
        border = QPoint(0, TitleHeight);
        frameSize = client.size() + QSize(0, TitleHeight);
    }
    const QPoint framePlace =
        onScreen(QPoint(px.at(0), px.at(1)) - border, frameSize, availableScreens());
    placeClient(window, framePlace + border);
}

void WindowPlace::restoreText(QWidget* window, const QString& text,
                              const QList<double>& defaultTwips)
{
    restore(window, Twips::numbers(text, defaultTwips));
}

void WindowPlace::restoreSize(QWidget* window, double width, double height)
{
    m_count = 4;
    const QPoint p = window->geometry().topLeft();
    const QList<int> px = m_values.read(
        {double(Twips::fromPixels(p.x())), double(Twips::fromPixels(p.y())), width, height});
    window->resize(px.at(2), px.at(3));
}

bool WindowPlace::restoreSingles(QWidget* window, const QString& text)
{
    const qsizetype sep = text.indexOf(QLatin1Char(';'));
    if (sep < 0)
        return false;
    bool okLeft = false, okTop = false;
    const QLocale locale;
    const float left = locale.toFloat(text.left(sep).trimmed(), &okLeft);
    const float top = locale.toFloat(text.mid(sep + 1).trimmed(), &okTop);
    if (!okLeft || !okTop)
        return false;
    restore(window, {left, top});
    return true;
}

QList<double> WindowPlace::save(const QWidget* window)
{
    const QPoint p = window->geometry().topLeft();
    QList<int> px{p.x(), p.y()};
    if (m_count >= 4)
        px << window->width() << window->height();
    return m_values.values(px);
}

QString WindowPlace::saveText(const QWidget* window)
{
    QStringList parts;
    for (double t : save(window))
        parts << Twips::text(t);
    return parts.join(QLatin1Char(';'));
}

QString WindowPlace::saveSingles(const QWidget* window)
{
    const QList<double> t = save(window);
    return SettingsStore::singleText(float(t.value(0))) + QLatin1Char(';') +
           SettingsStore::singleText(float(t.value(1)));
}
