// The help part of the program's prompter: our own help viewer stands where the
// platform's help engine was.

#include "shell/HelpWindow.h"
#include "shell/QtPrompter.h"

bool QtPrompter::showHelp(const QString& helpFile, HelpCommand command, int context)
{
    HelpWindow* viewer = HelpWindow::open(helpFile);
    if (!viewer)
        return false;
    switch (command) {
    case HelpCommand::Context:
        viewer->showContext(context);
        break;
    case HelpCommand::Contents:
        viewer->showContents();
        break;
    case HelpCommand::Index:
    case HelpCommand::PartialKey:
        viewer->showIndex();
        break;
    }
    return true;
}

void QtPrompter::closeHelp()
{
    HelpWindow::closeInstance();
}
