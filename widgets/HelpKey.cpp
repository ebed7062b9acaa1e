/*
 * Ties F1 to the help. A context number is kept as a dynamic property on a control, contextOf
 * reads it and falls back to What's This, and install adds a key preview to the window that turns
 * F1 into a help call.
 */
#include "widgets/HelpKey.h"

#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"
#include "widgets/EditAids.h"
#include "widgets/WhatsThis.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kContext = "helpContext";

} // namespace

namespace HelpKey {

void setContext(QWidget* control, int context)
{
    if (control)
        control->setProperty(kContext, context);
}

int contextOf(const QWidget* control)
{
    if (!control)
        return 0;
    const int own = control->property(kContext).toInt();
    // A number of 0 or below, including an unset property read as 0, counts as none.
    return own > 0 ? own : WhatsThis::contextOf(control);
}

void install(QWidget* window, int windowTopic)
{
    EditAids::keyPreview(window, [window, windowTopic](QKeyEvent* e) {
        if (e->key() != Qt::Key_F1 || e->modifiers() != Qt::NoModifier)
            return false;
        int context = 0;
        // Walks from the focused control up to window and no further; the first number found wins.
        for (QWidget* w = QApplication::focusWidget(); w && !context; w = w->parentWidget()) {
            context = contextOf(w);
            if (w == window)
                break;
        }
        if (!context)
            context = windowTopic;
        if (context == NoTopic)
            return false;
        if (FindHelpFile()) {
            if (context == Contents)
                Prompter::instance().showHelp(HelpFilePath, HelpCommand::Contents);
            else
                Prompter::instance().showHelp(HelpFilePath, HelpCommand::Context, context);
        }
        // F1 is swallowed even when no help file is found.
        return true;
    });
}

} // namespace HelpKey
