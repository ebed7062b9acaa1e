#pragma once

// The parts of the common module that need the widgets library: the program's entry
// and window helpers.

#include "shell/core/modMain.h"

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
