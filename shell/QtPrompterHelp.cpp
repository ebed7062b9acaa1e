// The help part of the program's prompter: our own help viewer stands where the
// platform's help engine was.

#include "shell/HelpWindow.h"
#include "shell/QtPrompter.h"
#include "shell/core/HelpTopics.h"

#include <QCursor>
#include <QWhatsThis>

bool QtPrompter::showHelp(const QString& helpFile, HelpCommand command, int context)
{
    // A popup is no viewer: it stands at the pointer, as the help engine put it.
    if (command == HelpCommand::ContextPopup)
        return showHelpPopup(helpFile, context, QCursor::pos());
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
    case HelpCommand::ContextPopup:
        break;
    }
    return true;
}

void QtPrompter::closeHelp()
{
    HelpWindow::closeInstance();
}

bool QtPrompter::showHelpPopup(const QString& helpFile, int context, const QPoint& globalPos)
{
    const QString text = HelpTopics::popupTextOfFile(helpFile, context);
    if (text.isEmpty())
        return false;
    QWhatsThis::showText(globalPos, text);
    return true;
}
