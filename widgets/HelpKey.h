#pragma once

class QWidget;

/// F1 in a window: opens the help file (found first, FindHelpFile) at the context number
/// of the control that has the focus, or of the nearest of its parents that has one (a
/// number given here, else its What's This number), or else at the window's own topic.
/// Shift+F1 stays What's This (WhatsThis.h).
namespace HelpKey {

/// Window topics besides a context number: F1 on a control without a number does
/// nothing (and the key goes on to the control), or opens the help's contents.
constexpr int NoTopic = 0;
constexpr int Contents = -1;

/// Gives control the context number that F1 opens.
void setContext(QWidget* control, int context);
/// The number F1 opens for control: its own, else its What's This number; 0 when none.
int contextOf(const QWidget* control);
/// F1 (no modifier) anywhere in window opens the help as above. Once per window.
void install(QWidget* window, int windowTopic);

} // namespace HelpKey
