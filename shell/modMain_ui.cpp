// Window helpers of the common module that need the widgets library.

#include "shell/modMain_ui.h"

#include <QWidget>

void SetTopMost(QWidget* window, bool on)
{
    if (!window)
        return;
    const bool isOn = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (isOn != on) {
        // Changing the flag re-creates the native window: keep its place and size.
        const QRect geometry = window->geometry();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        window->setGeometry(geometry);
    }
    window->show();
    window->raise();
}
