#include "widgets/EditAids.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

/// Reaches QWidget::focusNextPrevChild, which Qt keeps protected.
struct FocusAccess : QWidget
{
    static bool next(QWidget* w)
    {
        bool (QWidget::*fn)(bool) = &FocusAccess::focusNextPrevChild;
        return (w->*fn)(true);
    }
};

bool isEnter(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isCtrlEnter(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

class EnterAsTabFilter : public QObject
{
public:
    explicit EnterAsTabFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return false;
        if (isCtrlEnter(k)) {
            // With Enter taken for moving on, Ctrl+Enter is how a line break gets
            // into a multi-line box, as on the desktop the program came from.
            if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly()) {
                if (e->type() == QEvent::KeyPress)
                    plain->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            if (auto* rich = qobject_cast<QTextEdit*>(w); rich && !rich->isReadOnly()) {
                if (e->type() == QEvent::KeyPress)
                    rich->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            return false;
        }
        if (!isEnter(k))
            return false;
        if (auto* combo = qobject_cast<QComboBox*>(w);
            combo && combo->view() && combo->view()->isVisible())
            return false; // an open list takes Enter as its choice
        if (e->type() == QEvent::KeyPress)
            EditAids::focusNext(w);
        return true;
    }
};

class SelectAllFilter : public QObject
{
public:
    explicit SelectAllFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::FocusIn)
            return false;
        if (auto* line = qobject_cast<QLineEdit*>(watched)) {
            line->selectAll();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched)) {
            plain->selectAll();
        } else if (auto* rich = qobject_cast<QTextEdit*>(watched)) {
            rich->selectAll();
        } else if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->lineEdit()) {
            combo->lineEdit()->selectAll();
        }
        return false;
    }
};

class KeyPreviewFilter : public QObject
{
public:
    KeyPreviewFilter(QWidget* window, std::function<bool(QKeyEvent*)> handler, bool withRelease)
        : QObject(window), m_window(window), m_handler(std::move(handler)),
          m_withRelease(withRelease)
    {
        qApp->installEventFilter(this);
    }
    ~KeyPreviewFilter() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool press = e->type() == QEvent::KeyPress;
        if (!press && !(m_withRelease && e->type() == QEvent::KeyRelease))
            return false;
        if (!m_window || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // Only the first delivery, to the focused control (or the window itself when
        // nothing has the focus); the same event travelling up to the parents is not
        // seen twice.
        QWidget* focus = QApplication::focusWidget();
        if (w != (focus ? focus : QApplication::activeWindow()))
            return false;
        if (w->window() != m_window)
            return false;
        return m_handler(static_cast<QKeyEvent*>(e));
    }

private:
    QPointer<QWidget> m_window;
    std::function<bool(QKeyEvent*)> m_handler;
    bool m_withRelease;
};

class AmountFilter : public QObject
{
public:
    AmountFilter(QLineEdit* box, bool decimals) : QObject(box), m_decimals(decimals) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Keys without a character and control characters pass: Backspace and the
        // Ctrl combinations, and also Esc and Delete, which carry codes 27 and 127
        // here but are no typed characters (Esc must still reach the dialog).
        if (t.isEmpty() || !t.at(0).isPrint())
            return false;
        // Shortcuts (Ctrl+A, Alt+mnemonic) are no typed characters, whatever text
        // the platform gives them.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (t.size() != 1)
            return true;
        const QChar c = t.at(0);
        if (c >= u'0' && c <= u'9')
            return false;
        if (!m_decimals)
            return true;
        const QString sep = EditAids::decimalSeparator();
        if (t == sep)
            return false;
        // Either separator key types the user's own: a "," taken for a group separator
        // in a "." locale would read 117,25 as 11725.
        if (c == u'.' || c == u',') {
            QKeyEvent replaced(QEvent::KeyPress, k->key(), k->modifiers(), sep, k->isAutoRepeat(),
                               ushort(k->count()));
            QCoreApplication::sendEvent(watched, &replaced);
        }
        return true;
    }

private:
    bool m_decimals;
};

} // namespace

namespace EditAids {

void focusNext(QWidget* control)
{
    if (!control)
        return;
    // The window walks its tab order from the focused control; a multi-line box asked
    // itself would keep the key for its text.
    QWidget* window = control->window();
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
        control->setFocus(Qt::OtherFocusReason);
    FocusAccess::next(window);
}

void enterAsTab(QWidget* control)
{
    if (!control)
        return;
    control->installEventFilter(new EnterAsTabFilter(control));
    // An editable combo box passes keys on from its edit line.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(new EnterAsTabFilter(combo->lineEdit()));
}

void selectAllOnFocus(QWidget* box)
{
    if (!box)
        return;
    box->installEventFilter(new SelectAllFilter(box));
}

void keyPreview(QWidget* window, std::function<bool(QKeyEvent*)> handler, bool withRelease)
{
    if (!window || !handler)
        return;
    new KeyPreviewFilter(window, std::move(handler), withRelease);
}

void amountBox(QLineEdit* box, bool decimals)
{
    if (!box)
        return;
    box->installEventFilter(new AmountFilter(box, decimals));
}

QString decimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QStringLiteral(".") : sep;
}

} // namespace EditAids
