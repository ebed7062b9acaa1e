#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

/// Keyboard aids that many windows share. Each install returns at once and lives as
/// long as the widget it serves.
namespace EditAids {

/// Enter (either Return or the keypad's Enter) moves the focus to the next control
/// in the window's tab order instead of reaching the control: for text boxes,
/// multi-line boxes (no line break is added; Ctrl+Enter adds one), combo boxes with a
/// closed list, date boxes and check boxes.
void enterAsTab(QWidget* control);
/// Moves the focus from the focused control of control's window to the next one in
/// the tab order, as Tab does.
void focusNext(QWidget* control);

/// The box selects its whole text whenever it receives the focus (QLineEdit,
/// QPlainTextEdit, QTextEdit; a QComboBox's edit line).
void selectAllOnFocus(QWidget* box);

/// Both of the above, for the usual record field.
inline void recordField(QWidget* control)
{
    enterAsTab(control);
    selectAllOnFocus(control);
}

/// Key preview: handler sees every key pressed in window (whichever of its controls
/// has the focus) before the control does; returning true swallows the key. Key
/// releases are passed too when withRelease is set.
void keyPreview(QWidget* window, std::function<bool(QKeyEvent*)> handler, bool withRelease = false);

/// An amount box: typed characters other than digits and, when decimals is set, the
/// user's decimal separator are refused; a typed "." or "," becomes that separator
/// (the box takes no group separators). Control keys (Backspace, Ctrl+C/V/X, arrows,
/// ...) pass. Pasted text is not looked at.
void amountBox(QLineEdit* box, bool decimals);

/// The user's decimal separator (",", "." ...).
QString decimalSeparator();

} // namespace EditAids
