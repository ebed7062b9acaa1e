#pragma once

#include <QDate>
#include <QLineEdit>

#include <optional>

class QAction;
class QCalendarWidget;

/// A date box that can be empty. It shows the date in the user's short date format
/// with a four-digit year (Formats::dateText), reads back what it shows and takes
/// typed dates (Formats::parseDate: day, month and year in the format's order, any
/// separators, the month by number or name; a two-digit year is read in the window
/// 1930 to 2029 rather than as 19xx) and opens a calendar from its arrow or with
/// Alt+Down / F4.
///
/// The date that was never set (31 December 1899) and every date before 1 January 1900
/// show as empty; an empty box's value is a null QDate, and storedValue() gives the
/// never-set date for it.
///
/// Its value follows its text, typed or set by code: a text that reads as a date sets
/// it. When the box loses the focus (or Enter is pressed) a text that is no date goes
/// back to the last date it read as, unless the box keeps its text
/// (setKeepsText): then its owner reads and checks the text as typed. A box that keeps
/// mistyped text (setKeepsMistyped) writes a date it reads in its own form and keeps a
/// text that is no date as typed, shown as wrong, for its owner to refuse.
class DateBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget* parent = nullptr);
    ~DateBox() override;

    /// The date shown; a null QDate when the box is empty. While the text is no date,
    /// the last date the text read as (null in a box that keeps its text).
    QDate value() const { return m_value; }
    /// Shows date; a null or invalid date, or one before 1900, empties the box.
    void setValue(const QDate& date);
    bool isEmpty() const { return !m_value.isValid(); }
    void clear();

    /// The value to store: the date, or the never-set date when empty.
    QDate storedValue() const;
    static QDate neverSetDate() { return QDate(1899, 12, 31); }
    /// The first date that is not empty.
    static QDate firstDate() { return QDate(1900, 1, 1); }

    /// Reads a date as the box shows it or as typed (Formats::parseDate); nullopt when
    /// the text is not a date, a null QDate for an empty text.
    static std::optional<QDate> parse(const QString& text);

    /// true: the text stays as typed or set until the owner changes it, even when it
    /// is no date (a date with a time of day, a mistyped date), so that the owner's
    /// checks see it. Off by default.
    void setKeepsText(bool keeps) { m_keepsText = keeps; }
    /// true: a text that is no date stays as typed when the box is left, and the box
    /// shows that it is wrong (until the text reads as a date or is emptied); a date
    /// still takes the box's own form. Off by default.
    void setKeepsMistyped(bool keeps);
    /// Whether the box holds a text, not blank, that is no date, in a box that keeps
    /// such text (setKeepsMistyped). Its value is then null: the text is what was typed.
    bool isMistyped() const { return m_mistyped; }
    /// Whether the box shows that its text is wrong.
    bool showsMistyped() const { return m_markShown; }

    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;
    QCalendarWidget* calendar() const { return m_calendar; }

signals:
    /// The value changed, by the person or by code.
    void valueChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onTextChanged(const QString& text);
    void settle();
    void setValueInternal(const QDate& date, bool rewriteText);
    void pick(const QDate& date);
    void showMistyped(bool shown);

    QDate m_value;
    bool m_keepsText = false;
    bool m_keepsMistyped = false;
    bool m_mistyped = false;
    bool m_markShown = false;
    QPalette m_plainPalette;
    QAction* m_arrow = nullptr;
    QWidget* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};
