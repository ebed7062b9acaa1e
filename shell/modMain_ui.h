#pragma once

// The parts of the common module that need the widgets library: the program's entry
// and window helpers.

#include "shell/core/modMain.h"

#include <functional>

class QWidget;
class frmMain;

/// Keeps a window above all others (on) or lets it go back among them.
void SetTopMost(QWidget* window, bool on);

/// Entry of the program: returns the process exit code.
int Main(int argc, char** argv);
/// Main's steps once the application and the prompter exist: help file, global
/// settings, splash, database check. Returns the shown main window, or null when the
/// database check failed (its message has been shown and the splash closed).
frmMain* RunStartup();
/// The event loop's last resort: runs deliver (the delivery of one event) and returns
/// its result; a failure that no handler caught is reported in a message box ("An
/// unexpected error has occured - " and its lines) and the event counts as not
/// handled, so the program goes on instead of ending.
bool DeliverReportingFailures(const std::function<bool()>& deliver);
