#pragma once

class QWidget;

/// What's This help of a control: in What's This mode (the title-bar help button) a
/// click on the control, and Shift+F1 while it has the focus, show the help file's
/// short topic of its context number as a popup, through the prompter.
namespace WhatsThis {

/// Gives control the context number; 0 takes its What's This help away.
void attach(QWidget* control, int context);
/// The context number attach gave control, 0 when none.
int contextOf(const QWidget* control);
/// Shows the topic of control's number, as a click in What's This mode does; false
/// when control has none or the help file is not available.
bool show(QWidget* control);

} // namespace WhatsThis
