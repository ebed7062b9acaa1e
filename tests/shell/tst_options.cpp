/*
 * Tests the options dialog by driving its modal run through the scripted prompter. Each test gives
 * a driver lambda that works the dialog's widgets while Display is running, then returns the
 * dialog result. Afterwards the test checks the process-wide values, the settings store, the firm
 * data and the prompter's recorded exchanges. Before every test, init puts the globals back to
 * fixed values and marks the store keys "<unset>", so a test can tell which keys the dialog wrote.
 * Two tests swap in the real prompter or help viewer to check behaviour the script cannot show.
 */
#include "catalogue/frmJM.h"
#include "shell/HelpWindow.h"
#include "shell/QtPrompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "shell/frmOptions.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Every global option and the dialog's window place live in this one store section.
const QString kSettings = QStringLiteral("Settings");

using TestWidgets::child;
using TestWidgets::typeText;
// The dialog's widgets are found by object name with a numeric suffix, so the field index here
// must match the name used in the dialog's form.
QLineEdit* text1(QWidget* d, int i)
{
    return child<QLineEdit>(d, QStringLiteral("Text1_%1").arg(i));
}
QLineEdit* text2(QWidget* d, int i)
{
    return child<QLineEdit>(d, QStringLiteral("Text2_%1").arg(i));
}
QCheckBox* check1(QWidget* d, int i)
{
    return child<QCheckBox>(d, QStringLiteral("Check1_%1").arg(i));
}
// In these tests index 0 is OK, 1 is Cancel, 2 is Help, 3 opens the exchange-rate page and 4 opens
// the units editor.
QPushButton* command1(QWidget* d, int i)
{
    return child<QPushButton>(d, QStringLiteral("Command1_%1").arg(i));
}

// Focus and key tests need the dialog to be the active window. When it does not become active
// within the deadline, callers return -1 instead of a real result, so the checks that follow fail.
bool activate(QWidget* d)
{
    d->activateWindow();
    return QTest::qWaitForWindowActive(d, TestWait::Deadline);
}

/// The values the process and the store hold before each test.
void resetValues()
{
    // These values differ from the ones the tests set, so a test can tell whether the dialog wrote
    // them or left them alone.
    KursKupovni = 80.0f;
    CeneDinarske = true;
    AskBeforeDelete = true;
    MakeProperCase = true;
    ShowTipsAtStartup = true;
    ShowTipsAtRandom = false;
    // "<unset>" is a marker no real value has, so after Cancel a test can check that a key was not
    // written at all.
    for (const QString& key :
         {u"CeneDinarske"_s, u"AskBeforeDelete"_s, u"MakeProperCase"_s, u"ShowTipsAtStartup"_s,
          u"ShowTipsAtRandom"_s, u"KursKupovni"_s, u"OptionsPosition"_s, u"ExchangeRatePage"_s})
        SettingsStore::write(kSettings, key, u"<unset>"_s);
    // Firm keys start empty, and the dialog is expected to show them empty.
    for (const QString& key : frmOptions::firmKeys())
        SettingsStore::write(kSettings, key, QString());
}

// "<absent>" tells a missing key apart from one that holds the "<unset>" marker or an empty
// string.
QString stored(const QString& key)
{
    return SettingsStore::read(kSettings, key, u"<absent>"_s);
}

/// A help file of two topics, the first one the dialog's.
QString writeHelpFile()
{
    // The help tests point HelpFilePath at this file.
    const QString file = programFile(u"Vamoris.hlp"_s);
    QFile f(file);
    // An empty return means the file could not be written, and callers check for that before using
    // it.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The first anchor, ctx7011, matches the dialog's help context 7011. The second one, drugo, is
    // the target when the viewer's second contents row is clicked.
    f.write("<html><body><h2><a name=\"ctx7011\">Opcije</a></h2><p>Tekst.</p>"
            "<h2><a name=\"drugo\">Drugo</a></h2><p>Tekst.</p></body></html>");
    return file;
}

/// Shows a new dialog with the given driver and returns it after Display returned.
std::unique_ptr<frmOptions> runDialog(const std::function<int(QDialog*)>& driver)
{
    // The driver is queued before Display because Display blocks while the dialog is modal, and
    // the scripted prompter runs the driver in that time.
    auto dialog = std::make_unique<frmOptions>();
    ScriptedPrompter::current().expectDialog(driver);
    dialog->Display();
    // The dialog is handed back still alive, so callers can read Cancelled and the values it
    // passes back. Destroying it later is what writes the window place.
    return dialog;
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts with an empty script and the known values, so exchanges and writes from an
    // earlier test cannot leak into its checks.
    void init()
    {
        ScriptedPrompter::current().reset();
        resetValues();
    }

    // OK writes the global settings, the firm data and hands the four values back.
    void okStoresEverything()
    {
        ShowTipsAtStartup = false;
        ShowTipsAtRandom = true;
        KursKupovni = 117.5f;
        const QString address = u"  Kneza Miloša 12, Šabac  "_s;
        const QString account = u"160-0000000123456-78"_s;

        // These four values go in and come out through the dialog object, not through the globals
        // or the store.
        auto dialog = std::make_unique<frmOptions>();
        dialog->setAlwaysCreateBackupDB(false);
        dialog->setDueDateDiff(3);
        dialog->setShowFilterStatistics(false);
        dialog->setDefaultGST(20);
        // The driver first checks the values shown at opening. For example, the rate 117.5 must
        // appear as "117,5", and the random-tips box must be ticked but disabled because start-up
        // tips are off. If any of this is wrong, it returns -1 instead of pressing OK, so the
        // checks after Display fail.
        ScriptedPrompter::current().expectDialog([&](QDialog* d) {
            // The values the dialog opened with.
            if (check1(d, 0)->isChecked() || check1(d, 1)->isChecked() ||
                text1(d, 0)->text() != u"3" || text1(d, 1)->text() != u"20" ||
                text1(d, 2)->text() != u"117,5" || !check1(d, 2)->isChecked() ||
                check1(d, 5)->isChecked() || !check1(d, 6)->isChecked() ||
                check1(d, 6)->isEnabled() || !command1(d, 0)->isEnabled() ||
                d->windowTitle() != u"Options")
                return -1;
            // Each box and field is set to the opposite of its opening state, so every value the
            // dialog saves can be checked against a change.
            check1(d, 0)->setChecked(true);
            check1(d, 1)->setChecked(true);
            check1(d, 2)->setChecked(false);
            check1(d, 3)->setChecked(false);
            check1(d, 4)->setChecked(false);
            check1(d, 5)->setChecked(true);
            check1(d, 6)->setChecked(false);
            text1(d, 0)->setText(u"7"_s);
            text1(d, 1)->setText(u"18"_s);
            text1(d, 2)->setText(u"118,25"_s);
            text2(d, 0)->setText(address);
            // Only two of the firm fields get text. The others stay empty, which checks that empty
            // firm keys are written too.
            text2(d, 12)->setText(account);
            // Clicking OK closes the dialog, so result() then reports Accepted to the prompter.
            command1(d, 0)->click();
            return d->result();
        });
        dialog->Display();

        QVERIFY(!dialog->Cancelled());
        QVERIFY(dialog->AlwaysCreateBackupDB());
        QVERIFY(dialog->ShowFilterStatistics());
        QCOMPARE(dialog->DueDateDiff(), qint16(7));
        QCOMPARE(dialog->DefaultGST(), qint16(18));

        // The comma text "118,25" must come back as the float 118.25, not 11825.
        QCOMPARE(KursKupovni, 118.25f);
        QVERIFY(!CeneDinarske && !MakeProperCase && !AskBeforeDelete && ShowTipsAtStartup &&
                !ShowTipsAtRandom);
        // Booleans are stored as the words "True" and "False", and the rate is stored with a comma
        // separator.
        QCOMPARE(stored(u"CeneDinarske"_s), u"False"_s);
        QCOMPARE(stored(u"AskBeforeDelete"_s), u"False"_s);
        QCOMPARE(stored(u"MakeProperCase"_s), u"False"_s);
        QCOMPARE(stored(u"ShowTipsAtStartup"_s), u"True"_s);
        QCOMPARE(stored(u"ShowTipsAtRandom"_s), u"False"_s);
        QCOMPARE(stored(u"KursKupovni"_s), u"118,25"_s);

        // Firm data: stored scrambled and trimmed, every key written.
        QCOMPARE(ReadFirmData(u"frmSettAdresa"_s), address.trimmed());
        QCOMPARE(ReadFirmData(u"frmSettRnBr"_s), account);
        // The raw stored text differs from the plain address, while ReadFirmData returns the
        // trimmed plain text.
        QVERIFY(stored(u"frmSettAdresa"_s) != address.trimmed());
        QCOMPARE(ReadFirmData(u"frmSettGrad"_s), QString());
        // A correct save shows no message box.
        QVERIFY(ScriptedPrompter::current().messages().isEmpty());

        // Reopened, the dialog shows the firm data as stored.
        auto again = runDialog([&](QDialog* d) {
            // The reopened dialog must show the trimmed address and the comma rate. The driver
            // cancels in both cases and returns -1 only when the shown values are wrong.
            const bool same = text2(d, 0)->text() == address.trimmed() &&
                              text2(d, 12)->text() == account && text1(d, 2)->text() == u"118,25";
            command1(d, 1)->click();
            return same ? int(QDialog::Rejected) : -1;
        });
        // Cancel gives Rejected, and Cancelled reports it.
        QCOMPARE(again->result(), int(QDialog::Rejected));
        QVERIFY(again->Cancelled());
    }

    // Cancel, Esc and the close box leave everything as it was.
    void leavingWithoutOk_data()
    {
        // Each row closes the dialog a different way, and all three must behave like Cancel.
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << u"cancel"_s;
        QTest::newRow("Esc") << u"esc"_s;
        QTest::newRow("close box") << u"close"_s;
    }
    void leavingWithoutOk()
    {
        QFETCH(QString, how);
        auto dialog = std::make_unique<frmOptions>();
        dialog->setDueDateDiff(4);
        ScriptedPrompter::current().expectDialog([&](QDialog* d) {
            // Esc and the close box only reach an active window.
            if (!activate(d))
                return -1;
            // These edits touch a global, a numeric field and a firm field. None of them may
            // survive leaving without OK.
            check1(d, 2)->setChecked(false);
            text1(d, 2)->setText(u"99"_s);
            text2(d, 1)->setText(u"Beograd"_s);
            if (how == u"cancel")
                command1(d, 1)->click();
            else if (how == u"esc")
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
            // -2 marks a dialog still open after the close attempt, apart from the -1 for one that
            // never became active.
            return d->isVisible() ? -2 : d->result();
        });
        dialog->Display();
        QVERIFY(dialog->Cancelled());
        // The value given through the setter comes back unchanged, not read from the dialog's
        // field.
        QCOMPARE(dialog->DueDateDiff(), qint16(4));
        QCOMPARE(KursKupovni, 80.0f);
        QVERIFY(CeneDinarske);
        QCOMPARE(stored(u"CeneDinarske"_s), u"<unset>"_s);
        QCOMPARE(stored(u"KursKupovni"_s), u"<unset>"_s);
        QCOMPARE(ReadFirmData(u"frmSettGrad"_s), QString());
        QVERIFY(ScriptedPrompter::current().messages().isEmpty());
        // Closing the dialog in any way also asks the prompter to close help, and that request is
        // recorded as a CloseHelp exchange.
        QVERIFY(
            !ScriptedPrompter::current().exchanges(ScriptedPrompter::Kind::CloseHelp).isEmpty());
        // Destroying the dialog writes its place even after Cancel. The ';' shows the stored "x;y"
        // form replaced the "<unset>" marker.
        dialog.reset();
        // The place is written whenever the window goes.
        QVERIFY(stored(u"OptionsPosition"_s).contains(u';'));
    }

    // Leaving a numeric field that holds no usable number: the message and the
    // question; Yes puts the default in, No leaves the text; the focus stays.
    void fieldCheck_data()
    {
        // field is the Text1 index: 0 days, 1 tax, 2 rate. after is the field's text once the
        // question is answered.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<QString>("after");

        const QString days = u"Uneti broj dana ne predstavlja korektnu numericku vrednost."_s;
        const QString tax = u"Uneta vrednost poreza ne predstavlja korektnu numericku vrednost."_s;
        const QString rate = u"Uneti kupovni kurs ne predstavlja korektnu numericku vrednost."_s;
        const QString zero = u"Uneti kupovni kurs mora biti veci od nule. U protivnom, sve "
                             "dinarske cene ce biti = 0."_s;
        // A Yes answer puts in the field's default. In these rows that is 0 for days, 18 for tax
        // and 81 for the rate.
        QTest::newRow("days blank, Yes") << 0 << QString() << days << MsgResult::Yes << u"0"_s;
        QTest::newRow("days blank, No") << 0 << QString() << days << MsgResult::No << QString();
        QTest::newRow("tax blank, Yes") << 1 << QString() << tax << MsgResult::Yes << u"18"_s;
        QTest::newRow("rate blank, Yes") << 2 << QString() << rate << MsgResult::Yes << u"81"_s;
        // No keeps the unusable text in the field, as typed.
        QTest::newRow("rate pasted text") << 2 << u"abc"_s << rate << MsgResult::No << u"abc"_s;
        QTest::newRow("rate zero, Yes") << 2 << u"0"_s << zero << MsgResult::Yes << u"81"_s;
        // "0,00" is treated like "0": it is a number, but not one above zero.
        QTest::newRow("rate zero with decimals")
            << 2 << u"0,00"_s << zero << MsgResult::No << u"0,00"_s;
    }
    void fieldCheck()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(MsgResult, answer);
        QFETCH(QString, after);

        auto& p = ScriptedPrompter::current();
        QString failure;
        auto dialog = runDialog([&](QDialog* d) {
            if (!activate(d))
                return -1;
            QLineEdit* box = text1(d, field);
            // The box gets the focus before the text is set, so moving the focus away afterwards
            // runs the leave check on this box.
            box->setFocus();
            box->setText(value);
            // OK is disabled as soon as the field holds an unusable value, before the check runs.
            if (command1(d, 0)->isEnabled())
                failure = u"OK enabled with an unusable number"_s;
            // The answer is queued before the focus moves, because the message appears during that
            // focus change.
            p.expectMessage(answer, message);
            // Moving on to another field runs the check.
            text2(d, 0)->setFocus();
            // Whatever the answer, the focus must stay in the field that failed the check.
            if (QApplication::focusWidget() != box)
                failure = u"the focus left the field"_s;
            if (box->text() != after)
                failure = u"field holds "_s + box->text();
            // OK becomes usable again only when Yes put a valid default in the field.
            if (command1(d, 0)->isEnabled() != (answer == MsgResult::Yes))
                failure = u"OK state does not follow the field"_s;
            command1(d, 1)->click();
            return d->result();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.failures(), QStringList());
        // Exactly one message appears per failed leave. Its text is the field's own message plus a
        // fixed question after "\r\n", shown with the exclamation icon and Yes and No buttons.
        const auto shown = p.exchanges(ScriptedPrompter::Kind::Message);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 message + u"\r\nZelite li da bude upisana podrazumevana vrednost?"_s);
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(shown[0].buttons, MsgButtons::YesNo);
        QVERIFY(dialog->Cancelled());
        // The rate never reaches the global because every run ends with Cancel.
        QCOMPARE(KursKupovni, 80.0f);
    }

    // A stored rate of 0 opens with OK disabled; OK refuses a rate of 0 or below even
    // when another field changed last.
    void zeroRateRefused()
    {
        // A stored rate of zero must disable OK at opening.
        KursKupovni = 0.0f;
        auto& p = ScriptedPrompter::current();
        bool disabledAtOpening = false;
        auto dialog = runDialog([&](QDialog* d) {
            disabledAtOpening = !command1(d, 0)->isEnabled();
            // Changing the days field to a valid value enables OK again. OK must still check the
            // rate when it is clicked.
            text1(d, 0)->setText(u"6"_s); // OK follows the field that changed last
            p.expectMessage(MsgResult::No, u"mora biti veci od nule"_s);
            command1(d, 0)->click();
            // A closed dialog here means OK accepted the zero rate, so -1 makes the test fail.
            if (!d->isVisible())
                return -1;
            command1(d, 1)->click();
            return d->result();
        });
        QVERIFY(disabledAtOpening);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY(dialog->Cancelled());
        // Nothing may be stored when OK refuses.
        QCOMPARE(stored(u"KursKupovni"_s), u"<unset>"_s);
        QCOMPARE(stored(u"CeneDinarske"_s), u"<unset>"_s);
    }

    // Firm data that cannot be stored is refused before anything is written.
    void firmDataOutsideTheCodePage()
    {
        auto& p = ScriptedPrompter::current();
        bool stayedOpen = false;
        auto dialog = runDialog([&](QDialog* d) {
            // The address holds letters outside the store's code page. The city holds only letters
            // the code page has.
            text2(d, 0)->setText(u"Улица 5"_s);
            text2(d, 1)->setText(u"Niš"_s);
            // The message names the first character that cannot be stored, in quotes.
            p.expectMessage(MsgResult::Ok, u"\"У\""_s);
            command1(d, 0)->click();
            // After refusing, the dialog stays open and switches to the firm page, tab index 1,
            // where the bad text is.
            stayedOpen = d->isVisible() && child<QTabWidget>(d, u"SSTab1"_s)->currentIndex() == 1;
            command1(d, 1)->click();
            return d->result();
        });
        QVERIFY(stayedOpen);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.failures(), QStringList());
        QVERIFY(dialog->Cancelled());
        // Even the valid city is not written, because the check runs before anything is stored.
        QCOMPARE(stored(u"frmSettAdresa"_s), QString());
        QCOMPARE(stored(u"frmSettGrad"_s), QString());
        QCOMPARE(stored(u"CeneDinarske"_s), u"<unset>"_s);
    }

    // The tip options: the random box follows the start-up box and keeps its mark.
    void tipBoxes()
    {
        // At opening, random tips is ticked while start-up tips is not, so the random box must be
        // disabled but still ticked.
        ShowTipsAtStartup = false;
        ShowTipsAtRandom = true;
        QString failure;
        runDialog([&](QDialog* d) {
            QCheckBox* startup = check1(d, 5);
            QCheckBox* random = check1(d, 6);
            if (random->isEnabled() || !random->isChecked())
                failure = u"at opening"_s;
            // Ticking and clearing the start-up box only enables and disables the random box; its
            // tick never changes.
            startup->click();
            if (!random->isEnabled() || !random->isChecked())
                failure = u"after ticking"_s;
            startup->click();
            if (random->isEnabled() || !random->isChecked())
                failure = u"after clearing"_s;
            command1(d, 1)->click();
            return d->result();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Typing into the numeric fields: the rate takes digits and the separator ("."
    // becomes ","); days and tax two digits.
    void typing()
    {
        QString rate;
        QString days;
        runDialog([&](QDialog* d) {
            text1(d, 2)->clear();
            // Trace: '8' is kept, 'a' dropped, '1' kept, '.' becomes ',', '5' kept, 'x' dropped,
            // ',' kept, '2' kept, giving "81,5,2". A second separator is not refused while typing.
            typeText(text1(d, 2), u"8a1.5x,2"_s);
            rate = text1(d, 2)->text();
            text1(d, 0)->clear();
            // Trace: '1' is kept, '-' dropped, '2' kept, and '3' refused because the field takes
            // two digits, giving "12".
            typeText(text1(d, 0), u"1-23"_s);
            days = text1(d, 0)->text();
            command1(d, 1)->click();
            return d->result();
        });
        // Typing takes any separator key. Whether the value is a usable number is checked only
        // when the field is left.
        QCOMPARE(rate, u"81,5,2"_s);
        QCOMPARE(days, u"12"_s);
    }

    // The rate typed with either separator key is the rate meant, in a "," and in a
    // "." locale alike: never 11725 for 117,25.
    void rateTypedWithEitherSeparator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The field shows the current locale's separator whichever key was typed, and the saved
        // rate is 117.25 in all four rows.
        QTest::newRow("comma locale, comma") << u"sr_RS"_s << u"117,25"_s << u"117,25"_s;
        QTest::newRow("comma locale, point") << u"sr_RS"_s << u"117.25"_s << u"117,25"_s;
        QTest::newRow("point locale, comma") << u"en_US"_s << u"117,25"_s << u"117.25"_s;
        QTest::newRow("point locale, point") << u"en_US"_s << u"117.25"_s << u"117.25"_s;
    }
    void rateTypedWithEitherSeparator()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        // The locale is changed only while the scope lasts, so other tests keep the default.
        const ScopedLocale scoped(locale);
        QString shown;
        auto dialog = runDialog([&](QDialog* d) {
            // Select-all and Delete empty the field through key events, so the field's own typing
            // filter handles what follows.
            QTest::mouseClick(text1(d, 2), Qt::LeftButton);
            text1(d, 2)->selectAll();
            QTest::keyClick(text1(d, 2), Qt::Key_Delete);
            QTest::keyClicks(text1(d, 2), typed);
            shown = text1(d, 2)->text();
            command1(d, 0)->click();
            return d->result();
        });
        QTEST(shown, "shown");
        QVERIFY(!dialog->Cancelled());
        QCOMPARE(KursKupovni, 117.25f);
    }

    // The label of the days and tax rows puts the focus into its field.
    void labelsFocusTheirField()
    {
        QString failure;
        runDialog([&](QDialog* d) {
            if (!activate(d))
                return -1;
            // Pairs are label index and field index: Label1_0 and Label1_1 both focus Text1_0,
            // while Label1_2 focuses Text1_1.
            const QList<QPair<int, int>> pairs{{0, 0}, {1, 0}, {2, 1}};
            for (const auto& [label, field] : pairs) {
                // The focus is moved through two other controls first, so a label click that does
                // nothing would leave it on check1 3 and fail.
                text2(d, 5)->setFocus();
                check1(d, 3)->setFocus();
                QTest::mouseClick(child<QWidget>(d, QStringLiteral("Label1_%1").arg(label)),
                                  Qt::LeftButton);
                if (QApplication::focusWidget() != text1(d, field))
                    failure += QStringLiteral("label %1 ").arg(label);
            }
            command1(d, 1)->click();
            return d->result();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Going to the firm page checks the number field that had the focus, as leaving
    // it for another control does.
    void pageChangeChecksTheFocusedField()
    {
        auto& p = ScriptedPrompter::current();
        int pageAfter = -1;
        bool focusBack = false;
        auto dialog = runDialog([&](QDialog* d) {
            if (!activate(d))
                return -1;
            auto* tabs = child<QTabWidget>(d, u"SSTab1"_s);
            // The rate field gets the focus before it is set to zero, so the page change runs the
            // leave check on it.
            text1(d, 2)->setFocus();
            text1(d, 2)->setText(u"0"_s);
            p.expectMessage(MsgResult::No, u"mora biti veci od nule"_s);
            // The click lands on the centre of the second tab to ask for the firm page.
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                              tabs->tabBar()->tabRect(1).center());
            pageAfter = tabs->currentIndex();
            focusBack = QApplication::focusWidget() == text1(d, 2);
            command1(d, 1)->click();
            return d->result();
        });
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.failures(), QStringList());
        // Answering No leaves the zero in the field, so the page change is refused and the focus
        // goes back to the rate.
        QCOMPARE(pageAfter, 0);
        QVERIFY(focusBack);
    }

    // The window opens where it was left and writes its place back unchanged.
    void position_data()
    {
        // storedPlace is the OptionsPosition text, and writtenBack is what must be stored after
        // the dialog closes. An empty writtenBack only requires a value in "x;y" form.
        QTest::addColumn<QString>("storedPlace");
        QTest::addColumn<QPoint>("pixels"); // (-1, -1): the system's place
        QTest::addColumn<QString>("writtenBack");
        QTest::newRow("default") << u"<unset>"_s << QPoint(-1, -1) << QString();
        // The stored place is not in pixels: 1500;750 opens at 100,50, that is 15 units per pixel.
        QTest::newRow("stored") << u"1500;750"_s << QPoint(100, 50) << u"1500;750"_s;
        // 500/15 is 33.3, so the window opens at 33,33. The stored 500;500 is still written back
        // as it was, not recomputed from pixels.
        QTest::newRow("not rounded to pixels") << u"500;500"_s << QPoint(33, 33) << u"500;500"_s;
        QTest::newRow("decimals") << u"1500,5;750"_s << QPoint(100, 50) << u"1500,5;750"_s;
        // Text without ';' is ignored. The system places the window, and a fresh "x;y" is written
        // on close.
        QTest::newRow("no separator") << u"1500"_s << QPoint(-1, -1) << QString();
    }
    void position()
    {
        QFETCH(QString, storedPlace);
        QFETCH(QPoint, pixels);
        QFETCH(QString, writtenBack);
        if (storedPlace != u"<unset>")
            SettingsStore::write(kSettings, u"OptionsPosition"_s, storedPlace);
        QPoint at;
        auto dialog = runDialog([&](QDialog* d) {
            at = d->geometry().topLeft();
            command1(d, 1)->click();
            return d->result();
        });
        // Only rows with a known place check pixels, since the system's place depends on the
        // screen.
        if (pixels != QPoint(-1, -1))
            QCOMPARE(at, pixels);
        // Destroying the dialog writes the place, so the store is read only after this.
        dialog.reset();
        if (!writtenBack.isEmpty())
            QCOMPARE(stored(u"OptionsPosition"_s), writtenBack);
        else
            QVERIFY(stored(u"OptionsPosition"_s).contains(u';'));
    }

    // The exchange-rate button opens the bank's page, only ever a web address.
    void exchangeRatePage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("opened");
        // The built-in page is the fallback for every setting that is not a web address.
        const QString bank = frmOptions::exchangeRatePage();
        QTest::newRow("default") << u"<unset>"_s << bank;
        QTest::newRow("own address")
            << u"https://example.org/kursna-lista"_s << u"https://example.org/kursna-lista"_s;
        // A program path or a file: address is not opened. The built-in page opens instead.
        QTest::newRow("a program is no page") << u"/usr/bin/xterm"_s << bank;
        QTest::newRow("a local file is no page") << u"file:///etc/passwd"_s << bank;
    }
    void exchangeRatePage()
    {
        QFETCH(QString, setting);
        QFETCH(QString, opened);
        // Every expected target must itself be a web address.
        QVERIFY(opened.startsWith(u"http"_s));
        if (setting != u"<unset>")
            SettingsStore::write(kSettings, u"ExchangeRatePage"_s, setting);
        auto& p = ScriptedPrompter::current();
        runDialog([&](QDialog* d) {
            p.expectOpenTarget(OpenTargetResult::Opened);
            command1(d, 3)->click();
            const bool open = d->isVisible();
            command1(d, 1)->click();
            // The exchange-rate button must not close the dialog, so -1 marks a dialog that
            // closed.
            return open ? d->result() : -1;
        });
        QVERIFY2(p.done(), qPrintable(p.pending()));
        // The prompter records the address it was asked to open, whatever the row's setting was.
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::OpenTarget).first().text, opened);
    }

    // Help opens the dialog's topic once the help file is found; without it, nothing.
    void help()
    {
        const QString file = programFile(u"Vamoris.hlp"_s);
        // The help path is set first, but the file does not exist until the driver creates it.
        SettingsStore::write(kSettings, u"HelpFilePath"_s, file);
        auto& p = ScriptedPrompter::current();
        runDialog([&](QDialog* d) {
            // With no file, Help shows a message and asks for help nowhere. The No answer leaves
            // the dialog open.
            p.expectMessage(MsgResult::No, u"Help file is missing"_s);
            command1(d, 2)->click();                // no file: asked, answered No
            // This creates an empty file at the help path, which is enough for the next click to
            // find it.
            QFile(file).open(QIODevice::WriteOnly); // now it exists
            command1(d, 2)->click();
            // F1 opens the topic of the control that has the focus, or the dialog's
            // own where the control has none.
            if (activate(d)) {
                // If the window cannot be activated, the F1 presses are skipped and the count of
                // three help requests fails.
                text1(d, 0)->setFocus();
                QTest::keyClick(text1(d, 0), Qt::Key_F1);
                check1(d, 3)->setFocus();
                QTest::keyClick(check1(d, 3), Qt::Key_F1);
            }
            command1(d, 1)->click();
            return d->result();
        });
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.failures(), QStringList());
        const auto helps = p.exchanges(ScriptedPrompter::Kind::Help);
        // Three requests, in order: the Help button gives 7011, F1 in text1 0 gives its own 455,
        // and F1 in check1 3 falls back to the dialog's 7011.
        QCOMPARE(helps.size(), 3);
        QCOMPARE(helps[0].context, 7011);
        QCOMPARE(helps[1].context, 455);
        QCOMPARE(helps[2].context, 7011);
        QCOMPARE(helps[2].helpCommand, HelpCommand::Context);
        QCOMPARE(helps[0].helpCommand, HelpCommand::Context);
        QCOMPARE(helps[0].text, file);
        QFile::remove(file);
    }

    // The program's help viewer, opened from the modal dialog, takes the clicks while
    // the dialog is up; leaving the dialog closes it.
    void helpViewerOverTheDialog()
    {
        // The file needs real topics here, because the viewer shows and navigates them.
        const QString file = writeHelpFile();
        QVERIFY(!file.isEmpty());
        SettingsStore::write(kSettings, u"HelpFilePath"_s, file);
        // The real prompter is installed only inside the driver, so the scripted one still runs
        // the dialog and gets it back afterwards.
        QtPrompter program;
        QString opened;
        QString clicked;
        runDialog([&](QDialog* d) {
            // Hiding, changing modality and showing again makes the dialog application modal, so
            // the test checks that the viewer still gets clicks over it.
            d->hide();
            d->setWindowModality(Qt::ApplicationModal);
            d->show();
            Prompter* scripted = Prompter::install(&program);
            command1(d, 2)->click();
            // If the viewer never shows, opened and clicked stay empty and the checks below fail.
            if (HelpWindow* viewer = HelpWindow::instance();
                viewer && QTest::qWaitForWindowExposed(viewer, TestWait::Deadline)) {
                opened = viewer->currentAnchor();
                auto* contents = viewer->findChild<QTreeWidget*>(u"contents"_s);
                // Row 1 in the contents tree is the second topic. The click goes to the viewer's
                // window at that row's centre, mapped from the tree's viewport.
                const QRect row = contents->visualItemRect(contents->topLevelItem(1));
                QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {},
                                  contents->viewport()->mapTo(viewer, row.center()));
                clicked = viewer->currentAnchor();
            }
            command1(d, 1)->click();
            // The scripted prompter goes back before the driver returns, so the rest of the test
            // and later tests record their exchanges with it.
            Prompter::install(scripted);
            return d->result();
        });
        QCOMPARE(opened, u"ctx7011"_s);
        QCOMPARE(clicked, u"drugo"_s);
        // Closing the dialog also closed the viewer.
        QVERIFY(HelpWindow::instance() == nullptr);
        QFile::remove(file);
    }

    // A link in the help text goes to its topic or, when it is a web or mail address,
    // to the associated program; anything else is not opened.
    void helpLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("anchor");
        // A topic link moves to its anchor without opening anything. Web and mail links are handed
        // to the prompter, and every other link neither opens nor moves, so the anchor stays
        // empty.
        QTest::newRow("topic") << u"#drugo"_s << false << u"drugo"_s;
        QTest::newRow("web page") << u"https://www.nbs.rs/"_s << true << QString();
        QTest::newRow("mail") << u"mailto:servis@example.org"_s << true << QString();
        QTest::newRow("local file") << u"file:///etc/passwd"_s << false << QString();
        QTest::newRow("program") << u"/usr/bin/xterm"_s << false << QString();
        QTest::newRow("relative file") << u"drugi.html"_s << false << QString();
    }
    void helpLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QFETCH(QString, anchor);
        const QString file = writeHelpFile();
        // The viewer is opened directly, with no dialog, so only its link handling is tested.
        HelpWindow* viewer = HelpWindow::open(file);
        QVERIFY(viewer);
        auto& p = ScriptedPrompter::current();
        if (opened)
            p.expectOpenTarget(OpenTargetResult::Opened);
        // The signal is emitted directly, as if the link were clicked, without needing the link to
        // exist in the text.
        emit viewer->findChild<QTextBrowser*>(u"browser"_s)->anchorClicked(QUrl(link));
        QCOMPARE(viewer->currentAnchor(), anchor);
        // The viewer is closed before the checks, so a failing check cannot leave it open for
        // later tests.
        HelpWindow::closeInstance();
        QFile::remove(file);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        // At most one open request, and only for the rows marked opened.
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::OpenTarget).size(), opened ? 1 : 0);
    }

    // The units button opens the units editor over the dialog; Cancel keeps nothing
    // else.
    void unitsEditor()
    {
        // The options dialog opens whatever editor is registered here. Without one, command1 4 has
        // nothing to show.
        frmOptions::setUnitsEditor(&frmJM::Display); // as the program does at start
        // The units editor needs a database in the program folder.
        TestDatabase::createFixtureInProgramFolder();
        auto& p = ScriptedPrompter::current();
        QString opened;
        runDialog([&](QDialog* d) {
            // The inner script is queued from inside the driver, because the units editor is a
            // second modal dialog opened while the options dialog runs.
            p.expectDialog([&opened, d](QDialog* units) {
                // The name is recorded only when the editor is the expected type and its parent is
                // the options dialog.
                if (qobject_cast<frmJM*>(units) && units->parentWidget() == d)
                    opened = units->objectName();
                return int(QDialog::Rejected);
            });
            // The units editor is cancelled, then the options dialog is cancelled in turn.
            command1(d, 4)->click();
            command1(d, 1)->click();
            return d->result();
        });
        QCOMPARE(opened, u"frmJM"_s);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.failures(), QStringList());
    }
};

DORVANEL_TEST_MAIN(TestOptions)
#include "tst_options.moc"
