/*
 * Qt Test cases for the editing aids applied to form controls: keyboard focus movement,
 * select-on-focus, window-wide key preview, numeric amount boxes, twip/pixel conversion and the
 * DateBox date control. Most focus tests build a fresh Form, wait until its window is active and
 * then drive it with synthetic key and mouse events, since focus changes only take effect in an
 * active window. Data-driven cases pair a slot with a _data slot whose rows QFETCH reads by column
 * name. Each test builds its own widgets, so no widget state carries over between rows.
 */
#include "shell/core/Formats.h"
#include "shell/core/Twips.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "widgets/DateBox.h"
#include "widgets/EditAids.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

namespace {

/// A window of: a line edit, a multi-line box, a check box, a combo box, a date box
/// and a last line edit, in that tab order.
struct Form
{
    QWidget window;
    // Every control is parented to window, so destroying the Form deletes them all; the order of
    // these members is also the order controls() returns.
    QLineEdit* line = new QLineEdit(&window);
    QPlainTextEdit* notes = new QPlainTextEdit(&window);
    QCheckBox* check = new QCheckBox(QStringLiteral("Firm"), &window);
    QComboBox* combo = new QComboBox(&window);
    DateBox* date = new DateBox(&window);
    QLineEdit* last = new QLineEdit(&window);

    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        // Adding each control to the layout in this order also fixes its tab order; each is passed
        // to EditAids::recordField so the aids act on it.
        const QList<QWidget*> order{line, notes, check, combo, date, last};
        for (QWidget* w : order) {
            layout->addWidget(w);
            // StrongFocus lets both Tab and a mouse click give the control focus, which the
            // focus-out tests rely on when they click from the date box to last.
            w->setFocusPolicy(Qt::StrongFocus);
            EditAids::recordField(w);
        }
        // Two items give the combo box an index that a key press could move it to, so the Enter
        // test can check that index 0 stayed selected.
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        window.show();
        // Activation is needed for qWaitForWindowActive in the tests to succeed; without an active
        // window setFocus does not move the application focus.
        window.activateWindow();
    }
    // Index i here matches position i in the tab order: 0 line, 1 notes, 2 check, 3 combo, 4 date,
    // 5 last.
    QList<QWidget*> controls() const { return {line, notes, check, combo, date, last}; }
};

void typeText(QWidget* w, const QString& text)
{
    // Each character is sent through toLatin1, so only Latin-1 text types as intended; for example
    // "12.5" becomes four key clicks of '1', '2', '.', '5'.
    for (const QChar c : text)
        QTest::keyClick(w, c.toLatin1());
}

} // namespace

class TestEditAids : public QObject
{
    Q_OBJECT

private slots:
    // init runs before every test function and data row, so resetting the shared prompter here
    // keeps state left by one test out of the next.
    void init() { ScriptedPrompter::current().reset(); }

    // from is an index into Form::controls(); the rows stop at 4 so that from + 1 always names a
    // control, the date box handing the focus to last.
    void enterMovesTheFocus_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::newRow("text box") << 0 << int(Qt::Key_Return);
        QTest::newRow("multi-line box") << 1 << int(Qt::Key_Return);
        QTest::newRow("check box") << 2 << int(Qt::Key_Return);
        QTest::newRow("closed combo box") << 3 << int(Qt::Key_Return);
        QTest::newRow("date box, keypad enter") << 4 << int(Qt::Key_Enter);
    }
    void enterMovesTheFocus()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window, TestWait::Deadline));
        f.notes->setPlainText(QStringLiteral("note"));
        f.check->setChecked(true);
        QWidget* w = f.controls().at(from);
        w->setFocus();
        // Checking the focus first makes sure a failure below comes from the key, not from a focus
        // that never arrived.
        QCOMPARE(QApplication::focusWidget(), w);

        QTest::keyClick(w, Qt::Key(key));

        QCOMPARE(QApplication::focusWidget(), f.controls().at(from + 1));
        // The key never reached the control.
        QCOMPARE(f.notes->toPlainText(), QStringLiteral("note"));
        QVERIFY(f.check->isChecked());
        // Return would otherwise add a line to the notes, toggle the check box or change the combo
        // box; each of these values proves the key was taken before the control saw it.
        QCOMPARE(f.combo->currentIndex(), 0);
    }

    void ctrlEnterBreaksALineInAMultiLineBox()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window, TestWait::Deadline));
        f.notes->setPlainText(QStringLiteral("ab"));
        f.notes->setFocus();
        f.notes->moveCursor(QTextCursor::End);
        // With Ctrl held, Return in the multi-line box inserts a line break instead of moving on;
        // typing 'c' after it shows the cursor stayed in the box.
        QTest::keyClick(f.notes, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(f.notes, Qt::Key_C);
        QCOMPARE(f.notes->toPlainText(), QStringLiteral("ab\nc"));
        QCOMPARE(QApplication::focusWidget(), f.notes);
        // A one-line box has no line to break: Ctrl+Enter leaves it alone.
        f.line->setFocus();
        QTest::keyClick(f.line, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), f.line);
    }

    void focusSelectsTheWholeText()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window, TestWait::Deadline));
        f.notes->setPlainText(QStringLiteral("two\nlines"));
        f.last->setText(QStringLiteral("old"));
        f.line->setFocus();
        // Return moves the focus from line into notes, and arriving by focus selects all of
        // "two\nlines": 3 + 1 separator + 5 = 9 characters.
        QTest::keyClick(f.line, Qt::Key_Return); // into the notes
        QCOMPARE(f.notes->textCursor().selectedText().size(), 9);

        // OtherFocusReason shows the selection happens for a focus given by code too, not only for
        // Tab or Enter; typing then replaces "old" instead of appending to it.
        f.last->setFocus(Qt::OtherFocusReason);
        QVERIFY(f.last->hasSelectedText());
        QCOMPARE(f.last->selectedText(), QStringLiteral("old"));
        typeText(f.last, QStringLiteral("new"));
        QCOMPARE(f.last->text(), QStringLiteral("new"));
    }

    void keyPreviewSeesKeysFirst()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window, TestWait::Deadline));
        QList<int> seen;
        // The callback sees each key before the focused control; returning true swallows the key,
        // so of "axb" only 'a' and 'b' reach the line edit while all three are recorded.
        EditAids::keyPreview(&f.window, [&](QKeyEvent* e) {
            seen << e->key();
            return e->key() == Qt::Key_X; // swallowed
        });
        f.last->setFocus();
        typeText(f.last, QStringLiteral("axb"));
        QCOMPARE(f.last->text(), QStringLiteral("ab"));
        QCOMPARE(seen, (QList<int>{Qt::Key_A, Qt::Key_X, Qt::Key_B}));

        // Another window's keys are not its business.
        QLineEdit other;
        // other is a separate top-level window, so the preview installed on f.window must not see
        // its keys: seen stays at the three keys counted above.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, TestWait::Deadline));
        typeText(&other, QStringLiteral("x"));
        QCOMPARE(other.text(), QStringLiteral("x"));
        QCOMPARE(seen.size(), 3);
    }

    // Either separator key types the locale's own, in a "," and in a "." locale alike.
    void amountBoxes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("decimals");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("comma locale: point becomes comma") << "sr_RS" << true << "12.5"
                                                           << "12,5";
        QTest::newRow("comma locale: comma as typed") << "sr_RS" << true << "3,25"
                                                      << "3,25";
        QTest::newRow("point locale: comma becomes point") << "en_US" << true << "117,25"
                                                           << "117.25";
        QTest::newRow("point locale: point as typed") << "en_US" << true << "117.25"
                                                      << "117.25";
        QTest::newRow("letters refused") << "sr_RS" << true << "1a2b"
                                         << "12";
        QTest::newRow("whole numbers refuse both") << "sr_RS" << false << "1.8,5"
                                                   << "185";
        QTest::newRow("whole numbers refuse both, point locale") << "en_US" << false << "1.8,5"
                                                                 << "185";
        QTest::newRow("minus refused") << "sr_RS" << false << "-7"
                                       << "7";
    }
    void amountBoxes()
    {
        QFETCH(QString, locale);
        QFETCH(bool, decimals);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The locale stays in force only for this row, so each row sees the separator of its own
        // locale.
        const ScopedLocale scoped(locale);
        QLineEdit box;
        EditAids::amountBox(&box, decimals);
        typeText(&box, typed);
        // Each row checks the filter: in sr_RS "12.5" becomes "12,5", with whole numbers "1.8,5"
        // loses both separators to give "185", and "-7" loses the minus to give "7".
        QCOMPARE(box.text(), expected);
        // Backspace must still edit the filtered text: "12,5" becomes "12,".
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), expected.chopped(1));
    }

    // A shortcut is no typed character, whatever text it carries: Ctrl+A selects all.
    void amountBoxesLetShortcutsThrough()
    {
        QLineEdit box;
        EditAids::amountBox(&box, true);
        box.setText(QStringLiteral("12"));
        box.setCursorPosition(2);
        // If the filter treated Ctrl+A as a typed 'a' and dropped it, the cursor would stay at 2
        // and typing "3" would give "123"; "3" proves all was selected and replaced.
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        typeText(&box, QStringLiteral("3"));
        QCOMPARE(box.text(), QStringLiteral("3"));
    }

    void amountBoxesLetEscAndDeleteThrough()
    {
        // On X11 Esc and Delete carry the characters 27 and 127: they are no typed
        // characters and must still work.
        QDialog dialog;
        // The box lives in a dialog so that an Esc the box lets through reaches QDialog, which
        // rejects and hides itself.
        auto* box = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(box);
        EditAids::amountBox(box, true);
        box->setText(QStringLiteral("123"));
        dialog.show();
        box->setFocus();
        box->setCursorPosition(0);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
        // With the cursor at 0, a Delete that gets through removes the '1' of "123".
        QApplication::sendEvent(box, &del);
        QCOMPARE(box->text(), QStringLiteral("23"));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b)));
        QApplication::sendEvent(box, &esc);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // pixels is what read() gives for twips, movedBy the pixels the user moved it, and written
    // what write() gives back.
    void twipsKeepAnUnmovedValue_data()
    {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("movedBy");
        QTest::addColumn<double>("written");
        // 500 twips at 15 twips per pixel read as 33 (33.3 rounded down); writing 33 back must
        // return the remembered 500, not 33 × 15 = 495, while 34 pixels writes 34 × 15 = 510.
        QTest::newRow("500 read as 33 stays 500") << 500.0 << 33 << 0 << 500.0;
        QTest::newRow("moved one pixel") << 500.0 << 33 << 1 << 510.0;
        QTest::newRow("exact") << 1440.0 << 96 << 0 << 1440.0;
        QTest::newRow("negative") << -500.0 << -33 << 0 << -500.0;
    }
    void twipsKeepAnUnmovedValue()
    {
        QFETCH(double, twips);
        QFETCH(int, pixels);
        QFETCH(int, movedBy);
        QFETCH(double, written);
        Twips::Value v;
        QCOMPARE(v.read(twips), pixels);
        QCOMPARE(v.write(pixels + movedBy), written);
        // Saving again without a move gives the same value: no drift over runs.
        QCOMPARE(v.write(pixels + movedBy), written);
    }

    void twipsLists()
    {
        Twips::List l;
        // "bad" and the missing fourth entry fall back to the defaults, which are in twips too:
        // 12000 / 15 = 800 and 8000 / 15 = 533 pixels.
        QCOMPARE(l.read(QStringLiteral("500;500;bad"), {800, 800, 12000, 8000}),
                 (QList<int>{33, 33, 800, 533}));
        // Unmoved entries give back their original twips (33 → 500, 800 → 12000, 533 → 8000); only
        // the moved 40 is converted afresh, 40 × 15 = 600.
        QCOMPARE(l.write({33, 40, 800, 533}), QStringLiteral("500;600;12000;8000"));
    }

    void dateBoxEmptyState_data()
    {
        QTest::addColumn<QDate>("set");
        QTest::addColumn<bool>("empty");
        // Any date before 1900, including the stored never-set date itself, counts as empty, as
        // does a null QDate.
        QTest::newRow("never set") << QDate(1899, 12, 31) << true;
        QTest::newRow("before 1900") << QDate(1850, 6, 1) << true;
        QTest::newRow("null") << QDate() << true;
        QTest::newRow("first real day") << QDate(1900, 1, 1) << false;
        QTest::newRow("ordinary") << QDate(2006, 3, 15) << false;
    }
    void dateBoxEmptyState()
    {
        QFETCH(QDate, set);
        QFETCH(bool, empty);
        DateBox box;
        box.setValue(set);
        QCOMPARE(box.isEmpty(), empty);
        QCOMPARE(box.text().isEmpty(), empty);
        // An empty box stores neverSetDate whatever date was given, so a null or 1850 date is
        // saved the same way as one never set.
        QCOMPARE(box.storedValue(), empty ? DateBox::neverSetDate() : set);
        if (!empty) {
            QVERIFY2(box.text().contains(QString::number(set.year())), qPrintable(box.text()));
            // The shown text of a real date must parse back to exactly that date, so the text can
            // be saved and reread without loss.
            QCOMPARE(DateBox::parse(box.text()), std::optional<QDate>(set));
        }
    }

    void dateBoxReadsTypedDates_data()
    {
        QTest::addColumn<QString>("typed");
        // Each row starts from 1 January 2001; an unreadable or impossible date such as 31.2.2005
        // leaves that value in place.
        QTest::addColumn<QDate>("expected"); // invalid: keeps the previous date
        QTest::newRow("four-digit year") << "15.3.2006" << QDate(2006, 3, 15);
        QTest::newRow("trailing dot") << "15.03.2006." << QDate(2006, 3, 15);
        QTest::newRow("two-digit year is not 1906") << "15.3.06" << QDate(2006, 3, 15);
        QTest::newRow("two-digit year of the last century") << "1.2.85" << QDate(1985, 2, 1);
        QTest::newRow("impossible date") << "31.2.2005" << QDate();
        QTest::newRow("letters") << "abc" << QDate();
    }
    void dateBoxReadsTypedDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        DateBox box;
        const QDate before(2001, 1, 1);
        box.setValue(before);
        box.selectAll();
        typeText(&box, typed);
        // The box is never shown or focused, so the signal is emitted by hand to make the box read
        // the typed text.
        emit box.editingFinished();
        QCOMPARE(box.value(), expected.isValid() ? expected : before);
        // The box shows the date it holds, with a four-digit year.
        QVERIFY(box.text().contains(QString::number(box.value().year())));
    }

    // In every locale a date the box shows, month names and all, reads back as that
    // date: a box that keeps mistyped text takes it as a date, not as a mistake. A date
    // typed in digits in the order of the locale's short form is read too.
    void dateBoxReadsBackWhatItShows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed"); // 20 June 1985
        QTest::newRow("no locale (C)") << "C"
                                       << "20.6.1985";
        QTest::newRow("C.UTF-8, month by name") << "C.UTF-8"
                                                << "20 june 85";
        QTest::newRow("en_US") << "en_US"
                               << "6/20/1985";
        QTest::newRow("sr_RS") << "sr_RS"
                               << "20.6.85.";
        QTest::newRow("de_DE") << "de_DE"
                               << "20.06.1985";
        QTest::newRow("ko_KR, two-digit year first") << "ko_KR"
                                                     << "85. 6. 20.";
        QTest::newRow("bg_BG, a word after the date") << "bg_BG"
                                                      << "20.06.85";
    }
    void dateBoxReadsBackWhatItShows()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        const ScopedLocale inForce(locale);
        // The dates include the first real day, years around the century turn in both centuries
        // and the largest four-digit year, so each must show its full year and read back unchanged
        // in every locale.
        const QDate dates[] = {QDate(1900, 1, 1),   QDate(1929, 12, 31), QDate(1985, 6, 20),
                               QDate(2029, 12, 31), QDate(2030, 1, 1),   QDate(2026, 9, 30),
                               QDate(9999, 12, 31)};
        for (const QDate& stored : dates) {
            DateBox box;
            // With mistyped text kept, a shown date that failed to parse would stay as a mistake;
            // the checks below therefore catch any text the box shows but cannot read.
            box.setKeepsMistyped(true);
            box.setValue(stored);
            const QString shown = box.text();
            QVERIFY2(shown.contains(QString::number(stored.year())), qPrintable(shown));
            QCOMPARE(DateBox::parse(shown), std::optional<QDate>(stored));
            emit box.editingFinished();
            QVERIFY2(!box.isMistyped() && !box.showsMistyped(), qPrintable(shown));
            QCOMPARE(box.text(), shown);
            QCOMPARE(box.storedValue(), stored);
        }
        DateBox box;
        box.setKeepsMistyped(true);
        typeText(&box, typed);
        emit box.editingFinished();
        QVERIFY(!box.isMistyped());
        // The typed text is in the locale's own digit order or uses a month name, and each row
        // must still give 20 June 1985.
        QCOMPARE(box.value(), QDate(1985, 6, 20));
        QCOMPARE(box.text(), Formats::dateText(QDate(1985, 6, 20)));
    }

    // The value is that of the text shown, whoever wrote it. Leaving the box puts a
    // text that is no date back to the last date, unless the box keeps its text: then
    // the text stays as it is for its owner to check.
    void dateBoxLeftByTheFocus_data()
    {
        QTest::addColumn<bool>("keepsText");
        QTest::addColumn<bool>("typed"); // else set by code
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // once the focus has left the box
        QTest::addColumn<QDate>("value");
        const QDate april(2024, 4, 1);
        // Each row starts from 1 March 2024; shown is the text after a click on last has taken the
        // focus away from the date box.
        QTest::newRow("set by code") << false << false << "1.4.2024."
                                     << "1.4.2024." << april;
        QTest::newRow("typed") << false << true << "1.4.2024"
                               << "1.4.2024." << april;
        // "32.3.2024" is no date, so leaving the box puts back the previous 1 March 2024 and its
        // text.
        QTest::newRow("mistyped, back to the last date") << false << true << "32.3.2024"
                                                         << "1.3.2024." << QDate(2024, 3, 1);
        QTest::newRow("kept, set by code") << true << false << "1.4.2024."
                                           << "1.4.2024." << april;
        QTest::newRow("kept, a time of day") << true << false << "1.4.2024. 10:30"
                                             << "1.4.2024. 10:30" << QDate();
        // With keepsText the bad text stays and the value is null, leaving the check to the box's
        // owner.
        QTest::newRow("kept, mistyped") << true << true << "32.3.2024"
                                        << "32.3.2024" << QDate();
    }
    void dateBoxLeftByTheFocus()
    {
        QFETCH(bool, keepsText);
        QFETCH(bool, typed);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QDate, value);
        Form f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window, TestWait::Deadline));
        f.date->setKeepsText(keepsText);
        f.date->setValue(QDate(2024, 3, 1));
        // The box is focused by a mouse click, and later left by a click on last, so the focus-out
        // handling runs as it does for a user.
        QTest::mouseClick(f.date, Qt::LeftButton);
        QVERIFY(f.date->hasFocus());
        if (typed) {
            f.date->selectAll();
            typeText(f.date, text);
        } else {
            f.date->setText(text);
        }
        QTest::mouseClick(f.last, Qt::LeftButton);
        QVERIFY(f.last->hasFocus());
        QCOMPARE(f.date->text(), shown);
        QCOMPARE(f.date->value(), value);
    }

    void dateBoxClearedByTheUserIsEmpty()
    {
        DateBox box;
        box.setValue(QDate(2010, 5, 5));
        QSignalSpy changed(&box, &DateBox::valueChanged);
        box.selectAll();
        // Deleting the whole text empties the box; that is one value change, and the stored value
        // becomes the never-set date, not the old 5 May 2010.
        QTest::keyClick(&box, Qt::Key_Delete);
        QVERIFY(box.isEmpty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(box.storedValue(), DateBox::neverSetDate());
    }

    void dateBoxCalendarPicks()
    {
        DateBox box;
        box.show();
        box.showPopup();
        QVERIFY(box.isPopupVisible());
        // An empty box opens on today without taking it.
        QCOMPARE(box.calendar()->selectedDate(), QDate::currentDate());
        QVERIFY(box.isEmpty());
        // Emitting clicked stands for the user picking a day: the popup closes and the box takes
        // 29 February 2020.
        emit box.calendar()->clicked(QDate(2020, 2, 29));
        QVERIFY(!box.isPopupVisible());
        QCOMPARE(box.value(), QDate(2020, 2, 29));

        // A read-only box refuses to open the calendar, so its date cannot be changed by picking.
        box.setReadOnly(true);
        box.showPopup();
        QVERIFY(!box.isPopupVisible());
    }
};

DORVANEL_TEST_MAIN(TestEditAids)
#include "tst_editaids.moc"
