// The tables of cases read better with plain string literals.
#undef QT_NO_CAST_FROM_ASCII

#include "services/frmDetails.h"
#include "services/frmLegend.h"
#include "shell/core/Clock.h"
#include "shell/core/HelpTopics.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "widgets/DateBox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// Finds the dialog's line edit named Text1_<i>, or null when none has that name. In these tests 0
// to 2 are the start, due and finished dates, 3 the total, 5 the price, 6 the discount, 7 the paid
// amount and 8 the tax; 4 is the description, a QPlainTextEdit, so box(d, 4) finds nothing.
QLineEdit* box(QDialog* d, int i)
{
    return d->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
}

// Finds the push button named Command1_<i>: the tests click 0 to accept, 1 to cancel, and treat 2
// as the Help button.
QPushButton* button(QDialog* d, int i)
{
    return d->findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(i));
}

/// The button that shows a date box's calendar arrow.
QWidget* arrowButton(QLineEdit* dateBox)
{
    // The action is added to the date box, so the box itself is among its associated objects; the
    // other widget is the button that shows the action. qFatal ends the run when there is no such
    // button, so the return after it is never reached.
    auto* arrow = dateBox->findChild<QAction*>("calendarArrow");
    for (QObject* o : arrow->associatedObjects())
        if (auto* shown = qobject_cast<QWidget*>(o); shown && shown != dateBox)
            return shown;
    qFatal("no arrow button");
    return nullptr;
}

/// Writes the date property that box index (0 to 2) shows.
void setDate(frmDetails& d, int index, const QString& text)
{
    // Any index other than 0 or 1 writes the finished date, so callers keep to 0 to 2 to match
    // box(d, index).
    if (index == 0)
        d.setServiceStarted(text);
    else if (index == 1)
        d.setServiceToBeFinished(text);
    else
        d.setServiceFinished(text);
}

// Reads back the property setDate writes for the same index, with the same fall-through to the
// finished date.
QString dateProperty(const frmDetails& d, int index)
{
    return index == 0   ? d.ServiceStarted()
           : index == 1 ? d.ServiceToBeFinished()
                        : d.ServiceFinished();
}

// One entry per row of List1, in row order, true where the row is ticked; the tests compare it
// with lists of five, the rows made from kTypes.
QList<bool> ticks(QDialog* d)
{
    QList<bool> t;
    auto* list = d->findChild<QListWidget*>("List1");
    for (int i = 0; i < list->count(); ++i)
        t << (list->item(i)->checkState() == Qt::Checked);
    return t;
}

// The first entry is empty and five names follow; after setAllServiceTypes(kTypes) the tests
// expect five list rows, one per name.
const QStringList kTypes{"", "Opšti", "Dijagnostika", "Instalacija", "Virusi", "Podaci"};

/// Whether a line edit shows its whole text: it fits the room the line edit draws its
/// text in, its contents less its own margin of 2 each side.
bool showsWhole(QLineEdit* box)
{
    // initFrom copies the box's state, font, palette and rectangle into the option the style
    // reads.
    QStyleOptionFrame option;
    option.initFrom(box);
    // The contents rectangle depends on lineWidth, which initFrom leaves at its default, so it is
    // filled with the style's frame width before the room is asked for.
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    // A contents rectangle 120 pixels wide leaves 116 for the text, so a text 117 pixels long does
    // not count as shown whole.
    return box->fontMetrics().horizontalAdvance(box->text()) <= room.width() - 4;
}

} // namespace

// Drives frmDetails and frmLegend through ScriptedPrompter: each test queues a function with
// expectDialog, then calls Display, and the queued function runs against the open dialog, reads or
// types into its controls and returns the result code Display gets. Messages and help requests the
// dialog raises are recorded as exchanges for the test to check after Display returns.
class TestFrmDetails : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and each data row: it empties the prompter's
    // queue and records, fixes the clock at 14.12.2026 10:00 so a new service starts on that day,
    // and clears CeneDinarske, which theAmountBoxesShowWhole sets, so no test inherits it.
    void init()
    {
        ScriptedPrompter::current().reset();
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        CeneDinarske = false;
    }
    // Fails the test when a queued dialog or message was never used, printing what is pending, or
    // when the prompter logged a failure. A failing check returns before the clock is freed, but
    // init fixes it again for the next test.
    void cleanup()
    {
        QVERIFY2(ScriptedPrompter::current().done(),
                 qPrintable(ScriptedPrompter::current().pending()));
        QVERIFY(ScriptedPrompter::current().failures().isEmpty());
        Clock::clearFixed();
    }

    // No Display runs here: these are the values a fresh frmDetails holds, the start date taken
    // from the fixed clock.
    void creationValues()
    {
        frmDetails d;
        QCOMPARE(d.ServiceStarted(), QStringLiteral("14.12.2026."));
        QCOMPARE((QStringList{d.Price(), d.Discount(), d.Paid(), d.GST(), d.ServiceTypes()}),
                 (QStringList{"0", "0", "0", "0", "1"}));
        QCOMPARE(d.ServiceID(), -1);
        QVERIFY(!d.Cancelled());
    }

    // Display(false) shows a new service, so the price and comments set beforehand are neither
    // shown nor kept, and setDefaultGST supplies the tax box's value.
    void aNewServiceStartsFromDefaults()
    {
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        d.setDefaultGST(18);
        d.setPrice("555");
        d.setComments("staro");
        QStringList seen;
        QList<bool> checked;
        bool okEnabled = false, okAfterClear = true, okAfterSpaces = true;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            // Boxes 0 to 3 and 5 to 8 in order, then the description, so the list at the end reads
            // start, due, finished, total, price, discount, paid, tax, description.
            for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
                seen << box(w, i)->text();
            seen << w->findChild<QPlainTextEdit*>("Text1_4")->toPlainText();
            checked = ticks(w);
            // OK starts enabled because the start box holds today's date; emptying it or leaving
            // only spaces disables OK, and a typed date enables it again for the click.
            okEnabled = button(w, 0)->isEnabled();
            box(w, 0)->setText("");
            okAfterClear = button(w, 0)->isEnabled();
            box(w, 0)->setText("   ");
            okAfterSpaces = button(w, 0)->isEnabled();
            box(w, 0)->setText("1.1.2026.");
            button(w, 0)->click();
            // After the click the dialog's result is what Display receives, so an accepted dialog
            // reads as not cancelled.
            return w->result();
        });
        d.Display(false);
        // A new service with empty amount boxes shows a total of "0,00", and the tax box shows the
        // default 18.
        QCOMPARE(seen, (QStringList{"14.12.2026.", "", "", "0,00", "", "", "", "18", ""}));
        QCOMPARE(checked, (QList<bool>{true, false, false, false, false}));
        QVERIFY(okEnabled && !okAfterClear && !okAfterSpaces);
        QVERIFY(!d.Cancelled());
        // Price comes back "0" from its empty box, the comments as the empty description, and
        // ServiceTypes "1" from the first row, ticked by default.
        QCOMPARE(
            (QStringList{d.ServiceStarted(), d.Price(), d.GST(), d.ServiceTypes(), d.Comments()}),
            (QStringList{"1.1.2026.", "0", "18", "1", ""}));
    }

    // The total is worked out from the numbers OK stores: an empty tax box is no tax.
    void theTotalShownIsWhatOkStores_data()
    {
        QTest::addColumn<QStringList>("typed"); // price, discount, tax, paid
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("gst"); // as OK hands it back
        // 100 less 10 % is 90, 18 % tax on it 16,20, 106,20 in all; less 50 paid leaves 56,20, and
        // OK keeps the tax as 18.
        QTest::newRow("all four") << QStringList{"100", "10", "18", "50"} << "56,20"
                                  << "18";
        // With the tax box empty the price of 2.500 is the whole total, grouped with a dot, and OK
        // stores the tax as 0.
        QTest::newRow("tax box empty") << QStringList{"2500", "", "", ""} << "2.500,00"
                                       << "0";
        // Paying 150 against 100 shows a negative total, -50,00, not zero.
        QTest::newRow("paid more than the price") << QStringList{"100", "", "0", "150"} << "-50,00"
                                                  << "0";
    }
    void theTotalShownIsWhatOkStores()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, total);
        QFETCH(QString, gst);
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        QString shown;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            // Makes the dialog the active window so the simulated clicks and keys reach the
            // focused widget.
            QApplication::setActiveWindow(w);
            // Maps the typed list's order (price, discount, tax, paid) onto box numbers, so the
            // tax is typed before the paid amount.
            const int boxes[] = {5, 6, 8, 7};
            for (int i = 0; i < 4; ++i) {
                // The click moves the focus into the box before its text is typed.
                QTest::mouseClick(box(w, boxes[i]), Qt::LeftButton);
                TestWidgets::typeText(box(w, boxes[i]), typed[i]);
            }
            // Taken while the dialog is still open, this is the live figure the dialog worked out
            // from the typing.
            shown = box(w, 3)->text();
            QTest::mouseClick(button(w, 0), Qt::LeftButton);
            return w->result();
        });
        d.Display(false);
        QCOMPARE(shown, total);
        QVERIFY(!d.Cancelled());
        QCOMPARE(d.GST(), gst);
    }

    // The "for payment" total shows whole: for a long amount its box widens and its
    // caption moves along, inside the window; a short one puts them back as laid out.
    void theTotalShowsWhole()
    {
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        QStringList texts;
        bool whole = false, captionAfter = false, captionInside = false, back = false;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            QApplication::setActiveWindow(w);
            QLineEdit* total = box(w, 3);
            auto* caption = w->findChild<QLabel*>("Label1_3");
            // The total's and caption's rectangles and the window width are taken before any
            // typing, to check later that a short total puts them back exactly.
            const QRect laidOut = total->geometry();
            const QRect captionLaidOut = caption->geometry();
            const int width = w->width();
            QTest::mouseClick(box(w, 5), Qt::LeftButton);
            // 10^14 plus 18 % tax makes 118.000.000.000.000,00, a text wider than the box as laid
            // out.
            TestWidgets::typeText(box(w, 5), "100000000000000");
            QTest::mouseClick(box(w, 8), Qt::LeftButton);
            TestWidgets::typeText(box(w, 8), "18");
            texts << total->text();
            whole = showsWhole(total);
            // The caption counts as moved along when its left edge lies right of the box's new
            // right edge.
            captionAfter = caption->x() > total->geometry().right();
            captionInside = caption->geometry().right() < w->width();
            QTest::mouseClick(box(w, 5), Qt::LeftButton);
            // Ctrl+A selects the whole price so the typing replaces it instead of adding digits.
            QTest::keyClick(box(w, 5), Qt::Key_A, Qt::ControlModifier);
            TestWidgets::typeText(box(w, 5), "100");
            texts << total->text();
            // Only exact equality with the first rectangles and width counts as put back.
            back = total->geometry() == laidOut && caption->geometry() == captionLaidOut &&
                   w->width() == width;
            // Cancel closes the dialog; this test checks only what was shown.
            button(w, 1)->click();
            return w->result();
        });
        d.Display(false);
        QCOMPARE(texts, (QStringList{"118.000.000.000.000,00", "118,00"}));
        QVERIFY(whole);
        QVERIFY(captionAfter);
        QVERIFY(captionInside);
        QVERIFY(back);
    }

    // The price and paid boxes show whole what the list hands in, dinar millions too, up
    // to the largest amount the dialog takes; the discount and tax stand beside them,
    // inside the window.
    void theAmountBoxesShowWhole_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("dinar millions") << "5.888.462,84";
        QTest::newRow("the largest, below zero") << "-100.000.000.000.000,00";
    }
    void theAmountBoxesShowWhole()
    {
        QFETCH(QString, amount);
        // Set before the dialog is built; init sets it back to false for the next test.
        CeneDinarske = true;
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        // Set before Display(true), so the boxes show these texts as an existing service's
        // amounts.
        d.setPrice(amount);
        d.setPaid(amount);
        bool price = false, paid = false, beside = false, inside = false;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            price = showsWhole(box(w, 5));
            paid = showsWhole(box(w, 7));
            // Label1_6 must begin right of the price box and Label1_8 right of the paid box.
            beside = w->findChild<QLabel*>("Label1_6")->x() > box(w, 5)->geometry().right() &&
                     w->findChild<QLabel*>("Label1_8")->x() > box(w, 7)->geometry().right();
            // The tax box's right edge must stay inside the window's width.
            inside = box(w, 8)->geometry().right() < w->width();
            // The function returns Rejected without pressing any button, so Display gets that code
            // directly.
            return int(QDialog::Rejected);
        });
        d.Display(true);
        QVERIFY(price);
        QVERIFY(paid);
        QVERIFY(beside);
        QVERIFY(inside);
    }

    // An amount box counts as changed only when it holds another number than it was
    // shown with; every box of a new service counts as changed.
    void amountsChangedAtOk_data()
    {
        // edit chooses Display(true), which shows the stored 1.234,50, or Display(false), a new
        // service.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("price"); // typed over "1.234,50"; "-": left alone
        QTest::addColumn<bool>("changed");
        QTest::newRow("left alone") << true << "-" << false;
        // 1234,5 is the same number as 1.234,50 written another way, so the box does not count as
        // changed.
        QTest::newRow("the same number typed") << true << "1234,5" << false;
        QTest::newRow("another number") << true << "1234,51" << true;
        // An emptied box holds no number, which counts as another one than 1.234,50.
        QTest::newRow("emptied") << true << "" << true;
        // For a new service both boxes count as changed though neither was typed into.
        QTest::newRow("new service, left empty") << false << "-" << true;
    }
    void amountsChangedAtOk()
    {
        QFETCH(bool, edit);
        QFETCH(QString, price);
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        d.setPrice("1.234,50");
        d.setPaid("7.328,13");
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            if (price != "-") {
                // Select all then Backspace empties the box, so the "" row leaves it empty and the
                // others type into an empty box.
                QTest::mouseClick(box(w, 5), Qt::LeftButton);
                QTest::keyClick(box(w, 5), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(box(w, 5), Qt::Key_Backspace);
                TestWidgets::typeText(box(w, 5), price);
            }
            QTest::mouseClick(button(w, 0), Qt::LeftButton);
            return w->result();
        });
        d.Display(edit);
        QVERIFY(!d.Cancelled());
        // QTEST compares with the row's "changed" column.
        QTEST(d.AmountChanged(5), "changed");
        // The paid box is never touched, so it counts as changed only for a new service.
        QCOMPARE(d.AmountChanged(7), !edit);
    }

    // Each Display shows the date handed in, whatever its time of day or year, and a
    // focus change leaves it as it is: OK hands it back unchanged, never the date that
    // the service shown before had.
    void aDateBoxKeepsTheDateOfTheServiceShown_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("date");
        QTest::newRow("start, with a time of day") << 0 << "1.4.2024. 10:30";
        QTest::newRow("due, with seconds") << 1 << "5.4.2024. 08:15:30";
        QTest::newRow("finished before 1900") << 2 << "15.6.1899.";
    }
    void aDateBoxKeepsTheDateOfTheServiceShown()
    {
        QFETCH(int, index);
        QFETCH(QString, date);
        auto& p = ScriptedPrompter::current();
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        // The start date is set as well, so rows 1 and 2 still have a valid start when OK runs.
        d.setServiceStarted("1.3.2024.");
        setDate(d, index, "1.3.2024.");
        // This first Display, cancelled, shows 1.3.2024. in the box, so the second Display checks
        // that the new date replaces it.
        p.expectDialog([&](QDialog* w) {
            QTest::mouseClick(button(w, 1), Qt::LeftButton);
            return w->result();
        });
        d.Display(true);
        QVERIFY(d.Cancelled());

        // The date under test, with a time of day or before 1900, is set only after the first
        // Display has closed.
        setDate(d, index, date);
        QString shown, afterFocusChange;
        p.expectDialog([&](QDialog* w) {
            QApplication::setActiveWindow(w);
            shown = box(w, index)->text();
            QTest::mouseClick(box(w, index), Qt::LeftButton);
            // Clicking the price box takes the focus away from the date box, so anything done on
            // leaving it has run before the text is read.
            QTest::mouseClick(box(w, 5), Qt::LeftButton);
            // The text is read only if the focus really moved; otherwise afterFocusChange stays
            // empty and the comparison below fails.
            if (box(w, 5)->hasFocus())
                afterFocusChange = box(w, index)->text();
            QTest::mouseClick(button(w, 0), Qt::LeftButton);
            return w->result();
        });
        d.Display(true);
        QCOMPARE(shown, date);
        QCOMPARE(afterFocusChange, date);
        QVERIFY(!d.Cancelled());
        // OK hands back the date exactly as shown, time of day and all.
        QCOMPARE(dateProperty(d, index), date);
    }

    // OK checks the dates as they were typed: a mistyped date is reported and stays in
    // its box, and the property keeps its value.
    void okReportsAMistypedDate_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("message");
        // Day 32 and 31 February are no dates; each index has its own message number, 301 to 303.
        QTest::newRow("start") << 0 << "32.3.2024" << 301;
        QTest::newRow("due") << 1 << "31.02.2005" << 302;
        QTest::newRow("finished") << 2 << "32.3.2024" << 303;
    }
    void okReportsAMistypedDate()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(int, message);
        auto& p = ScriptedPrompter::current();
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        // Gives the three dates 1.3., 2.3. and 3.3.2024., so the check at the end tells that the
        // property of the mistyped box kept its own value.
        for (int i = 0; i < 3; ++i)
            setDate(d, i, QString("%1.3.2024.").arg(i + 1));
        bool stayedOpen = false;
        QString text, focused;
        p.expectDialog([&](QDialog* w) {
            QApplication::setActiveWindow(w);
            QTest::mouseClick(box(w, index), Qt::LeftButton);
            // retype replaces the box's text with the mistyped one.
            TestWidgets::retype(box(w, index), typed);
            // Only the first 40 characters of the message text are matched; it is queued before
            // Return so it is waiting when the dialog raises it.
            p.expectMessage(MsgResult::Ok, LoadResStringEx(message).left(40));
            // Return in the date box must bring exactly one message, the one queued above.
            QTest::keyClick(box(w, index), Qt::Key_Return);
            // The dialog must still be open after the message, with the mistyped text in its box
            // and the focus back on it.
            stayedOpen = w->isVisible();
            text = box(w, index)->text();
            if (QApplication::focusWidget())
                focused = QApplication::focusWidget()->objectName();
            // Cancel then closes it, so Display reports cancelled.
            QTest::mouseClick(button(w, 1), Qt::LeftButton);
            return w->result();
        });
        d.Display(true);
        QVERIFY(p.done());
        QCOMPARE(p.messages().size(), 1);
        QVERIFY(stayedOpen);
        QCOMPARE(text, typed);
        QCOMPARE(focused, QString("Text1_%1").arg(index));
        QVERIFY(d.Cancelled());
        // Index 0 expects 1.3.2024., index 2 expects 3.3.2024.
        QCOMPARE(dateProperty(d, index), QString("%1.3.2024.").arg(index + 1));
    }

    // One OK with four failing boxes gives one message of four lines, in box order, and moves the
    // focus to the first failing box.
    void okReportsEveryFailingBoxAtOnce()
    {
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        auto& p = ScriptedPrompter::current();
        QString focused;
        bool stayedOpen = false;
        p.expectDialog([&](QDialog* w) {
            QApplication::setActiveWindow(w);
            // The focus starts in the price box, so the check at the end shows that OK moved it to
            // the start box.
            box(w, 5)->setFocus();
            // "abc" is no date, "x" no price, "12,5" a valid paid amount, 125 a discount above 100
            // % and 150 a tax the dialog refuses.
            box(w, 0)->setText("abc");
            box(w, 5)->setText("x");
            box(w, 7)->setText("12,5");
            box(w, 6)->setText("125");
            box(w, 8)->setText("150");
            // Queued with no text: the text is read from the recorded message after Display.
            p.expectMessage(MsgResult::Ok);
            button(w, 0)->click();
            // Visible and not accepted: the failed OK neither closed nor accepted the dialog.
            stayedOpen = w->isVisible() && w->result() != QDialog::Accepted;
            if (QApplication::focusWidget())
                focused = QApplication::focusWidget()->objectName();
            button(w, 1)->click();
            return w->result();
        });
        d.Display(false);
        // The lines of the one message are joined by "\r\n".
        const QStringList lines = p.messages().first().split("\r\n");
        QCOMPARE(lines.size(), 4);
        // Only the first 30 characters of message 301 are matched at the start of the first line.
        QVERIFY(lines[0].startsWith(LoadResStringEx(301).left(30)));
        QCOMPARE(lines[1], LoadResStringEx(304));
        QCOMPARE(lines[2], QStringLiteral("Discount must not be a number greater than 100%."));
        QCOMPARE(lines[3], LoadResStringEx(309));
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Message).first().icon, MsgIcon::Exclamation);
        QVERIFY(stayedOpen);
        QVERIFY(d.Cancelled());
        // The boxes that passed were written all the same.
        QCOMPARE(d.Paid(), QStringLiteral("12,5"));
        // The refused discount leaves the property at its creation value of 0.
        QCOMPARE(d.Discount(), QStringLiteral("0"));
        QCOMPARE(focused, QStringLiteral("Text1_0"));
    }

    // The arrow reads the text as typed: a text that is no date is named in message 310
    // and removed; a date with a time of day opens the calendar on that date.
    void theArrowReadsTheTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QDate>("calendar"); // null: not looked at
        // The arrow removes 31 February, and OK is disabled because the start box is then empty.
        QTest::newRow("impossible date") << "31.02.2005" << true << QDate();
        // A time of day after the date still lets the calendar open on 1.4.2024.
        QTest::newRow("date and time") << "1.4.2024 10:30" << false << QDate(2024, 4, 1);
    }
    void theArrowReadsTheTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, removed);
        QFETCH(QDate, calendar);
        frmDetails d;
        auto& p = ScriptedPrompter::current();
        QString after;
        QDate opensOn;
        bool okEnabled = true, open = false;
        p.expectDialog([&](QDialog* w) {
            QApplication::setActiveWindow(w);
            // Text1_0 is a DateBox, the class that owns the popup calendar.
            auto* start = static_cast<DateBox*>(box(w, 0));
            QTest::mouseClick(start, Qt::LeftButton);
            TestWidgets::retype(start, typed);
            // The message quotes the typed text and must be queued before the click that raises
            // it.
            if (removed)
                p.expectMessage(MsgResult::Ok, QString("Text \"%1\" will be deleted").arg(typed));
            QTest::mouseClick(arrowButton(start), Qt::LeftButton);
            after = start->text();
            okEnabled = button(w, 0)->isEnabled();
            // The calendar opens in both rows, in the first after the message.
            open = start->isPopupVisible();
            // calendar() may be null, so the selected date is read only when it exists.
            if (start->calendar())
                opensOn = start->calendar()->selectedDate();
            // The popup is hidden before returning, so it does not stay open past the dialog's
            // run.
            start->hidePopup();
            return int(QDialog::Rejected);
        });
        d.Display(false);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY(open);
        QCOMPARE(after, removed ? QString() : typed);
        // OK stays enabled only when the typed text was kept.
        QCOMPARE(okEnabled, !removed);
        if (removed)
            QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Message).first().icon,
                     MsgIcon::Exclamation);
        if (calendar.isValid())
            QCOMPARE(opensOn, calendar);
    }

    void editShowsThePropertiesAsGiven()
    {
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        // Of "2|x|99" only 2 names a row: x is no number and 99 lies past the five rows, so only
        // the second row is ticked and ServiceTypes comes back "2".
        d.setServiceTypes("2|x|99");
        d.setServiceStarted("10.5.2024.");
        // The grouped price returns as 1234,5: OK stores the number without group dots or trailing
        // zero.
        d.setPrice("1.234,50");
        // A tax of 99,9 is below 100 and is kept as given.
        d.setGST("99,9");
        QList<bool> checked;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            checked = ticks(w);
            button(w, 0)->click();
            return w->result();
        });
        d.Display(true);
        QCOMPARE(checked, (QList<bool>{false, true, false, false, false}));
        QCOMPARE((QStringList{d.ServiceStarted(), d.Price(), d.GST(), d.ServiceTypes()}),
                 (QStringList{"10.5.2024.", "1234,5", "99,9", "2"}));
    }

    // Without setAllServiceTypes the list holds one row, "Other services", unticked, and OK still
    // stores ServiceTypes as "1".
    void withoutKindsOfWork()
    {
        frmDetails d;
        QStringList rows;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            auto* list = w->findChild<QListWidget*>("List1");
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text();
            // item(0) is read after the loop, so the test needs that one row to exist.
            rows << (list->item(0)->checkState() == Qt::Checked ? "ticked" : "not ticked");
            button(w, 0)->click();
            return w->result();
        });
        d.Display(true);
        QCOMPARE(rows, (QStringList{"Other services", "not ticked"}));
        QCOMPARE(d.ServiceTypes(), QStringLiteral("1"));
    }

    void linksAndTheCloseBox()
    {
        // A stored position that is no pair of numbers must not stop the dialog from opening.
        SettingsStore::write("Settings", "DetailsPosition", "abc");
        auto d = std::make_unique<frmDetails>();
        d->setAllServiceTypes(kTypes);
        auto& p = ScriptedPrompter::current();
        QList<bool> afterDeselect;
        p.expectDialog([&](QDialog* w) {
            auto* list = w->findChild<QListWidget*>("List1");
            // Ticks row 3 and unticks row 0; a click on Label2 then leaves only row 0 ticked.
            list->item(3)->setCheckState(Qt::Checked);
            list->item(0)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(w->findChild<QLabel*>("Label2"), Qt::LeftButton);
            afterDeselect = ticks(w);
            // Label3 on a new service must only raise a message holding this text.
            p.expectMessage(MsgResult::Ok, "available only on existing services");
            QTest::mouseClick(w->findChild<QLabel*>("Label3"), Qt::LeftButton);
            // Moved to 300, 200 and closed with the close box, the dialog saves its place at 15
            // units per pixel: 300 × 15 = 4500 and 200 × 15 = 3000.
            w->setGeometry(QRect(QPoint(300, 200), w->size()));
            w->close();
            return w->result();
        });
        d->Display(false);
        QCOMPARE(afterDeselect, (QList<bool>{true, false, false, false, false}));
        // Closing by the close box counts as cancelling.
        QVERIFY(d->Cancelled());
        QCOMPARE(SettingsStore::read("Settings", "DetailsPosition"), QStringLiteral("4500;3000"));
    }

    // Each control's What's This (a click in What's This mode, or Shift+F1 in it) shows
    // the help file's topic of the control's number as a popup.
    void whatsThisShowsTheTopicOfTheControlsNumber_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("topic"); // a word the topic's text holds
        QTest::newRow("start date") << "Text1_0" << 301 << "Service started on";
        QTest::newRow("finished date") << "Text1_2" << 303 << "Service finished on";
        QTest::newRow("price") << "Text1_5" << 307 << "Price";
        QTest::newRow("tax") << "Text1_8" << 310 << "GST";
        QTest::newRow("total, read only") << "Text1_3" << 311 << "For payment";
        QTest::newRow("description") << "Text1_4" << 312 << "Service description";
        QTest::newRow("kinds of work") << "List1" << 313 << "Service type";
        QTest::newRow("Cancel") << "Command1_1" << 315 << "Cancel";
        QTest::newRow("price list link") << "Label3" << 318 << "View price list";
        QTest::newRow("due date's arrow") << "arrow 1" << 305 << "Kalendar roka";
    }
    void whatsThisShowsTheTopicOfTheControlsNumber()
    {
        QFETCH(QString, control);
        QFETCH(int, context);
        QFETCH(QString, topic);
        // QFINDTESTDATA finds the help file relative to this source file; its path is stored as
        // HelpFilePath, and every help request must name it.
        const QString helpFile = QFINDTESTDATA("../../resources/folder/Vamoris.hlp");
        SettingsStore::write("Settings", "HelpFilePath", helpFile);
        auto& p = ScriptedPrompter::current();
        // The dialog is never shown: its controls exist once it is built, and the events go to
        // them directly.
        frmDetails d;
        QWidget* w = nullptr;
        // For the arrow row the due date box's arrow button is found as arrowButton does, but the
        // last match is kept and a missing one is left to QVERIFY.
        if (control.startsWith("arrow")) {
            auto* dateBox = d.findChild<DateBox*>("Text1_1");
            auto* arrow = dateBox->findChild<QAction*>("calendarArrow");
            for (QObject* o : arrow->associatedObjects())
                if (auto* shown = qobject_cast<QWidget*>(o); shown && shown != dateBox)
                    w = shown;
        } else {
            w = d.findChild<QWidget*>(control);
        }
        QVERIFY(w);

        // Starting ignored, the query ends accepted only if the control itself accepts it, the
        // answer What's This mode needs before a click.
        QEvent query(QEvent::QueryWhatsThis);
        query.ignore();
        QApplication::sendEvent(w, &query);
        QVERIFY2(query.isAccepted(), "What's This mode must see help on the control");

        // A What's This event at point 2, 2 inside the control, as a click in What's This mode
        // sends.
        QHelpEvent click(QEvent::WhatsThis, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &click);
        // Exactly one help request: a context popup of the row's number from the help file set
        // above.
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Help).size(), 1);
        QCOMPARE(p.last().helpCommand, HelpCommand::ContextPopup);
        QCOMPARE(p.last().context, context);
        QCOMPARE(p.last().text, helpFile);
        // The topic text is read from the help file itself, so the row's word checks that the
        // number leads to the right topic.
        const QString text = HelpTopics::popupTextOfFile(helpFile, context);
        QVERIFY2(text.contains(topic), qPrintable(text));

        // Only a control that takes focus gets Shift+F1 here; it must make a second request with
        // the same number.
        if (w->focusPolicy() != Qt::NoFocus) {
            QTest::keyClick(w, Qt::Key_F1, Qt::ShiftModifier);
            QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Help).size(), 2);
            QCOMPARE(p.last().context, context);
        }
    }

    // F1 opens the help at the What's This number of the control that has the focus,
    // or at the dialog's own chapter where the control has none.
    void f1OpensTheTopicOfTheFocusedControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("context");
        QTest::newRow("start date") << "Text1_0" << 301;
        QTest::newRow("price") << "Text1_5" << 307;
        QTest::newRow("kinds of work") << "List1" << 313;
        // The Help button has no What's This number, so F1 on it must open the dialog's own topic,
        // 7002.
        QTest::newRow("Help button, no number") << "Command1_2" << 7002;
    }
    void f1OpensTheTopicOfTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(int, context);
        const QString helpFile = QFINDTESTDATA("../../resources/folder/Vamoris.hlp");
        SettingsStore::write("Settings", "HelpFilePath", helpFile);
        auto& p = ScriptedPrompter::current();
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        p.expectDialog([&](QDialog* w) {
            TestWidgets::pressIn(w, control, Qt::Key_F1);
            return int(QDialog::Rejected);
        });
        d.Display(false);
        // F1 makes one plain context request, not the popup that What's This asks for, to the same
        // help file.
        const auto helps = p.exchanges(ScriptedPrompter::Kind::Help);
        QCOMPARE(helps.size(), 1);
        QCOMPARE(helps.first().helpCommand, HelpCommand::Context);
        QCOMPARE(helps.first().context, context);
        QCOMPARE(helps.first().text, helpFile);
    }

    void legendClosesWithEscOnRelease()
    {
        // A position of a single number; this test checks only how Escape closes the legend.
        SettingsStore::write("Settings", "LegendPosition", "1500");
        frmLegend legend;
        bool hiddenOnPress = true;
        bool hiddenOnRelease = false;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            QApplication::setActiveWindow(w);
            w->findChild<QPushButton*>("Command1")->setFocus();
            // Escape pressed alone must leave the legend open; only its release closes it.
            QTest::keyPress(w->findChild<QPushButton*>("Command1"), Qt::Key_Escape);
            hiddenOnPress = !w->isVisible();
            QTest::keyRelease(w->findChild<QPushButton*>("Command1"), Qt::Key_Escape);
            hiddenOnRelease = !w->isVisible();
            w->setGeometry(QRect(QPoint(150, 75), w->size()));
            return w->result();
        });
        legend.Display();
        QVERIFY(!hiddenOnPress);
        QVERIFY(hiddenOnRelease);
    }

    void legendKeepsItsPlace()
    {
        // Stored 1500;1500 is 100, 100 in pixels at 15 units each.
        SettingsStore::write("Settings", "LegendPosition", "1500;1500");
        {
            // The inner scope destroys the legend before the setting is read back below.
            frmLegend legend;
            ScriptedPrompter::current().expectDialog([](QDialog* w) {
                const bool atStored = w->geometry().topLeft() == QPoint(100, 100);
                // Moved to 20, 40, it must store 20 × 15 = 300 and 40 × 15 = 600.
                w->setGeometry(QRect(QPoint(20, 40), w->size()));
                return atStored ? int(QDialog::Accepted) : int(QDialog::Rejected);
            });
            legend.Display();
        }
        QCOMPARE(SettingsStore::read("Settings", "LegendPosition"), QStringLiteral("300;600"));
    }
};

DORVANEL_TEST_MAIN(TestFrmDetails)
#include "tst_frmdetails.moc"
