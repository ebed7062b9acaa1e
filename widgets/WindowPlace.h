#pragma once

#include "shell/core/Twips.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

/// A window's stored place: the left and top of its client area, in twips, and for some
/// windows its width and height. Restored and saved the same way under any window
/// manager (the client area, never the frame that the window manager adds later), so a
/// window that was not moved stores exactly the place it was given; a place whose title
/// bar would be off every screen is brought back onto one.
class WindowPlace
{
public:
    /// Puts the window at two stored values (left, top) or four (left, top, width,
    /// height).
    void restore(QWidget* window, const QList<double>& twips);
    /// The same from the text "left;top[;width;height]" ("." or "," as separator); a
    /// part that does not read takes the default of the same place.
    void restoreText(QWidget* window, const QString& text, const QList<double>& defaultTwips);
    /// The same from "left;top" written as single-precision numbers in the user's form
    /// (the text before the first ";" and after it). A text that does not read leaves
    /// the window where the system puts it and returns false.
    bool restoreSingles(QWidget* window, const QString& text);

    /// Gives the window a stored client size and leaves its place to the system; save()
    /// then gives the place the window has and the size as read while unchanged.
    void restoreSize(QWidget* window, double width, double height);

    /// The values to store for the window as it is now, as many as restore took (left
    /// and top when it never ran). A value whose pixels did not change comes back
    /// exactly as it was read.
    QList<double> save(const QWidget* window);
    /// save() as plain numbers joined by ";" ("800;800;12000;8000").
    QString saveText(const QWidget* window);
    /// Left and top as single-precision numbers in the user's form joined by ";".
    QString saveSingles(const QWidget* window);

    /// The frame's top-left to use for the wanted one so that the title bar can be
    /// reached on one of the screens (their available areas): wholly within the screen
    /// vertically and at least part of it horizontally.
    static QPoint onScreen(QPoint frameTopLeft, QSize frameSize, const QList<QRect>& screens);

    /// The height of the title bar that must stay on a screen (also the frame assumed
    /// above the client area before the window manager framed the window), and the part
    /// of its width that must.
    static constexpr int TitleHeight = 30;
    static constexpr int TitleWidth = 100;

private:
    Twips::List m_values;
    int m_count = 2;
};
