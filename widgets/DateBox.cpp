/*
 * A line edit for dates that keeps its text and the value m_value in step. Every text change is
 * parsed, and a text that reads as a date sets the value without rewriting the text. When editing
 * ends or focus leaves, settle() puts the text into the box's own date form, or, when mistyped
 * text is kept, marks a text that is no date in red. An invalid date, or one before firstDate(),
 * is held as an empty value. A calendar popup, built on first use, sets the value by the same
 * rules.
 */
#include "widgets/DateBox.h"

#include "shell/core/Formats.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    m_arrow = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_arrow->setObjectName(QStringLiteral("calendarArrow"));
    connect(m_arrow, &QAction::triggered, this, &DateBox::showPopup);
    // Text set by code counts as typed text: the value is always that of the text shown.
    connect(this, &QLineEdit::textChanged, this, &DateBox::onTextChanged);
    connect(this, &QLineEdit::editingFinished, this, &DateBox::settle);
}

DateBox::~DateBox()
{
    // The popup is a top-level frame with no parent, so it does not go with the box and is deleted
    // here, its calendar with it.
    delete m_popup;
}

std::optional<QDate> DateBox::parse(const QString& text)
{
    return Formats::parseDate(text);
}

void DateBox::setValue(const QDate& date)
{
    setValueInternal(date, true);
}

void DateBox::clear()
{
    setValueInternal(QDate(), true);
}

QDate DateBox::storedValue() const
{
    // An empty value is reported as neverSetDate(), not as an invalid date.
    return m_value.isValid() ? m_value : neverSetDate();
}

void DateBox::setValueInternal(const QDate& date, bool rewriteText)
{
    const QDate v = (date.isValid() && date >= firstDate()) ? date : QDate();
    if (rewriteText) {
        const QString t = Formats::dateText(v);
        // Text is set only when it differs, so textChanged does not run again for the same text.
        if (t != text())
            setText(t);
    }
    // valueChanged fires only on a real change; setting the same date twice emits once.
    if (v != m_value) {
        m_value = v;
        emit valueChanged(m_value);
    }
}

void DateBox::setKeepsMistyped(bool keeps)
{
    m_keepsMistyped = keeps;
    // Re-reads the current text so that the mistyped flag follows the new setting at once.
    onTextChanged(text());
}

void DateBox::onTextChanged(const QString& t)
{
    const auto d = parse(t);
    // Known before the value changes, so that those who follow the value see it.
    m_mistyped = m_keepsMistyped && !d;
    // Only settle() sets the red mark; a text that parses, or is no longer held as mistyped,
    // clears it right away.
    if (!m_mistyped)
        showMistyped(false);
    // Text that is no date keeps the last value, unless the box keeps its text or mistyped text;
    // then the value empties.
    if (d)
        setValueInternal(*d, false);
    else if (m_keepsText || m_keepsMistyped)
        setValueInternal(QDate(), false);
}

void DateBox::settle()
{
    // A box that keeps its text is neither rewritten nor marked.
    if (m_keepsText)
        return;
    if (m_mistyped) {
        showMistyped(true);
        return;
    }
    // A date takes the box's own form; typed text that is no date goes back to the
    // last date it read as.
    setValueInternal(m_value, true);
}

void DateBox::showMistyped(bool shown)
{
    // The palette is saved only on the change to shown, so m_plainPalette never holds the red one.
    if (shown == m_markShown)
        return;
    m_markShown = shown;
    if (shown) {
        m_plainPalette = palette();
        QPalette p = m_plainPalette;
        p.setColor(QPalette::Base, QColor(255, 221, 221));
        p.setColor(QPalette::Text, QColor(176, 0, 0));
        setPalette(p);
    } else {
        setPalette(m_plainPalette);
    }
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    // Alt+Down or a plain F4 opens the calendar, and the key never reaches the line edit.
    if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) ||
        (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier)) {
        showPopup();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DateBox::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Focus that moves into the calendar popup does not settle the text.
    if (!isPopupVisible())
        settle();
}

void DateBox::showPopup()
{
    // A read-only or disabled box opens no calendar.
    if (isReadOnly() || !isEnabled())
        return;
    if (!m_popup) {
        m_popup = new QFrame(nullptr, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("dateBoxPopup"));
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setMinimumDate(firstDate());
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
        m_calendar->installEventFilter(this);
    }
    // An empty box opens the calendar on today without setting a date.
    m_calendar->setSelectedDate(m_value.isValid() ? m_value : QDate::currentDate());
    m_popup->adjustSize();
    // The popup has no parent, so it is placed in screen coordinates below the box's bottom-left
    // corner.
    m_popup->move(mapToGlobal(rect().bottomLeft()));
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateBox::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

bool DateBox::isPopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

void DateBox::pick(const QDate& date)
{
    hidePopup();
    // The rewritten text parses back through textChanged to the same date, so the value changes
    // once.
    setValueInternal(date, true);
    setFocus(Qt::PopupFocusReason);
}

bool DateBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_calendar && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Escape closes the calendar without picking, returns focus to the box and is not passed
        // on.
        if (k->key() == Qt::Key_Escape) {
            hidePopup();
            setFocus(Qt::PopupFocusReason);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, e);
}
