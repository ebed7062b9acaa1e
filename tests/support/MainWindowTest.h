#pragma once

// The main window as the start-up leaves it, for the tests that drive it.

#include "mainwindow/frmMain.h"
#include "shell/core/modMain.h"

#include <memory>

namespace MainWindowTest {

/// A main window after its start-up continuation, without the tip of the day.
inline std::unique_ptr<frmMain> open()
{
    ShowTipsAtStartup = false;
    auto w = std::make_unique<frmMain>();
    w->Display();
    return w;
}

} // namespace MainWindowTest
