/*
 * Drives the invoice and pro-forma print dialog end to end against a fixture database in the
 * program folder. init resets the scripted prompter and recreates the fixture. It also clears the
 * dialog's stored settings and the firm's tax number, fixes the clock at 9 March 2026 10:00, and
 * installs a previewer that accepts every document. Each test opens the dialog through open(),
 * which runs a driver on the live dialog while it is shown and then rejects it. cleanup fails the
 * test when a scripted prompt went unmet or failed. Counters are read over a second database
 * connection, and some cases also run a separate probe process.
 */
#include "documents/frmPrintInvoiceEx.h"
#include "shell/core/Clock.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/OtherInstance.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>

using namespace Qt::StringLiterals;
using TestWidgets::child;

namespace {

// The settings group the dialog reads and writes: init removes it, and tests seed or read keys in
// it.
const QString Section = u"frmPrintInvoiceEx"_s;

/// The fixture's first service (10 % discount, 20 % VAT) as the main window would hand
/// it over.
InvoiceSource person()
{
    // customerIsFirm keeps its default here, so the customer block is built from the person's name
    // and town.
    InvoiceSource s;
    s.surname = u"Petrović"_s;
    s.givenName = u"Marko"_s;
    s.pidNo = u"123"_s;
    s.firmName = u"Firma"_s;
    s.street = u"Njegoševa 5"_s;
    s.city = u"Beograd"_s;
    s.zip = u"11000"_s;
    s.serviceId = 1;
    return s;
}

// These helpers find widgets by the object names the dialog gives its controls, with the array
// index in the name, such as "Text1_6".
QLineEdit* text1(QDialog* d, int i)
{
    return child<QLineEdit>(d, u"Text1_%1"_s.arg(i));
}
QLineEdit* text2(QDialog* d, int i)
{
    return child<QLineEdit>(d, u"Text2_%1"_s.arg(i));
}
QCheckBox* check1(QDialog* d, int i)
{
    return child<QCheckBox>(d, u"Check1_%1"_s.arg(i));
}
QPushButton* command1(QDialog* d, int i)
{
    return child<QPushButton>(d, u"Command1_%1"_s.arg(i));
}
QString preview(QDialog* d)
{
    return child<QLabel>(d, "Label3_1")->text();
}
// A label counts as marked when its "changed" property is true. This is the red mark of a customer
// or fiscal field that differs from its default.
bool red(QDialog* d, int i)
{
    return child<QLabel>(d, u"Label1_%1"_s.arg(i))->property("changed").toBool();
}
// The second tab carries an icon only while some field is marked, so an icon there is the warning.
bool warning(QDialog* d)
{
    return !child<QTabBar>(d, "TabStrip1")->tabIcon(1).isNull();
}

/// Opens the dialog and runs driver on it while it is shown.
void open(qint32 openType, const InvoiceSource& source,
          const std::function<void(frmPrintInvoiceEx*)>& driver)
{
    // The dialog lives on this stack frame. The prompter answers its showing by running driver and
    // returning Rejected, so Display returns only after driver has finished on the shown widgets.
    frmPrintInvoiceEx dialog;
    dialog.setOpenType(openType);
    dialog.setSource(source);
    ScriptedPrompter::current().expectDialog([&](QDialog*) {
        driver(&dialog);
        return int(QDialog::Rejected);
    });
    dialog.Display();
}

QString counters()
{
    // A separate connection returns "pro-forma counter;invoice counter", such as "0;41", read as
    // stored at that moment.
    TestDatabase::OtherConnection o(databasePath(), TestDatabase::password());
    return o.scalar(u"SELECT PredracunBroj || ';' || RacunBroj FROM DocNumber"_s);
}

/// Runs the probe built beside the tests and waits for it; false when it is missing or
/// did not end within the tests' wait.
bool startProbe(QProcess& p, const QStringList& args)
{
    // The probe is looked up next to the test executable itself, not in the working directory.
    const QString exe = QDir(QCoreApplication::applicationDirPath()).filePath(u"dorvanel-probe"_s);
    if (!QFileInfo(exe).isExecutable()) {
        qWarning("dorvanel-probe is not built beside the tests");
        return false;
    }
    p.start(exe, args);
    // True only when the process ended within TestWait::Deadline. Exit code and output are left
    // for the caller to check.
    return p.waitForFinished(TestWait::Deadline);
}

} // namespace

class TestFrmPrintInvoiceEx : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, so every test sees the same fixture, clock and settings.
    void init()
    {
        ScriptedPrompter::current().reset();
        TestDatabase::createFixtureInProgramFolder();
        // Every test starts as on first use: no settings of the dialog, no firm data.
        SettingsStore::sync();
        QSettings s(QSettings::IniFormat, QSettings::UserScope, u"Dorvanel"_s, u"Dorvanel"_s);
        s.remove(Section);
        s.remove(u"Settings/frmSettMatBr"_s);
        s.sync();
        SettingsStore::sync();
        // The fixed date puts the year 2026 and month 03 into every number text the tests expect.
        Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        // The previewer accepts every document and shows nothing, so printing needs no window.
        // Tests that inspect documents replace it.
        frmPrintInvoiceEx::setPreviewer(
            [](QWidget*, const InvoiceDocument&, const QList<InvoiceRow>&) { return true; });
    }
    void cleanup()
    {
        auto& p = ScriptedPrompter::current();
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
        // When some scripted expectation was never used, pending() names it in the failure.
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    // A tax number is stored for the firm, yet the fiscal field Text1(0) opens empty, marked, and
    // with the warning icon shown. The remaining defaults are the window at (120, 120), the first
    // tab, counter 0 with preview "0/2026, od", other costs 0, Check1(1) to Check1(8) set, and
    // Text2(12) disabled.
    void firstUse()
    {
        QVERIFY(WriteFirmData(u"frmSettMatBr"_s, u"0712"_s));
        open(0, person(), [](frmPrintInvoiceEx* d) {
            QCOMPARE(d->windowTitle(), u"Stampanje Predracuna"_s);
            QCOMPARE(d->geometry().topLeft(), QPoint(120, 120));
            QCOMPARE(child<QTabBar>(d, "TabStrip1")->currentIndex(), 0);
            QCOMPARE(child<QComboBox>(d, "Combo1_2")->currentIndex(), 2);
            QCOMPARE(command1(d, 2)->text(), u"0"_s);
            QCOMPARE(preview(d), u"0/2026, od"_s);
            QCOMPARE(text2(d, 0)->text(), u"0"_s);
            QVERIFY(!check1(d, 0)->isChecked());
            for (int i = 1; i <= 8; ++i)
                QVERIFY(check1(d, i)->isChecked());
            QVERIFY(!text2(d, 12)->isEnabled());
            QCOMPARE(text2(d, 2)->text(), u"100% avans."_s);
            // The last-used fiscal data is empty while the firm's data is the default.
            QCOMPARE(text1(d, 0)->text(), QString());
            QVERIFY(red(d, 0));
            QVERIFY(!red(d, 3));
            QVERIFY(warning(d));
            QCOMPARE(text1(d, 6)->text(), u"Petrović Marko"_s);
            QCOMPARE(text1(d, 8)->text(), u"Beograd, 11000"_s);
            QCOMPARE(text1(d, 9)->text(), QString());
        });
    }

    // The name is always surname, a blank, then given name, so a missing surname leaves a leading
    // blank. The town is "city, zip" and keeps its ", " when both are empty. A firm uses the firm
    // name, and pidNo as its tax number.
    void customerBlock_data()
    {
        QTest::addColumn<bool>("firm");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QStringList>("expected"); // name, town, tax number
        QTest::newRow("person") << false << u"Petrović"_s << u"Beograd"_s << u"11000"_s
                                << QStringList{u"Petrović Marko"_s, u"Beograd, 11000"_s, QString()};
        QTest::newRow("person without surname")
            << false << QString() << u"Beograd"_s << u"11000"_s
            << QStringList{u" Marko"_s, u"Beograd, 11000"_s, QString()};
        QTest::newRow("firm") << true << u"Petrović"_s << QString() << QString()
                              << QStringList{u"Firma"_s, u", "_s, u"123"_s};
    }
    void customerBlock()
    {
        QFETCH(bool, firm);
        QFETCH(QString, surname);
        QFETCH(QString, city);
        QFETCH(QString, zip);
        QFETCH(QStringList, expected);
        InvoiceSource s = person();
        s.customerIsFirm = firm;
        s.surname = surname;
        s.city = city;
        s.zip = zip;
        open(1, s, [&](frmPrintInvoiceEx* d) {
            QCOMPARE((QStringList{text1(d, 6)->text(), text1(d, 8)->text(), text1(d, 9)->text()}),
                     expected);
            // Values taken straight from the source mark nothing, so no warning shows.
            QVERIFY(!warning(d));
        });
    }

    // checks holds one character per settings key, in the order of keys below. enabled lists
    // Text2(1) to Text2(12), then Check1(8). For example, clearing only the last check enables
    // Text2(12), and clearing the footer check disables Check1(8) as well.
    void enabling_data()
    {
        QTest::addColumn<int>("openType");
        QTest::addColumn<QString>("checks");  // Check1(1) to Check1(8)
        QTest::addColumn<QString>("enabled"); // Text2(1) to Text2(12), then Check1(8)
        QTest::newRow("pro-forma, all set") << 0 << u"11111111"_s << u"1111111111101"_s;
        QTest::newRow("pro-forma, terms clear") << 0 << u"00001111"_s << u"0000000011101"_s;
        QTest::newRow("invoice: terms off whatever their boxes")
            << 1 << u"11111111"_s << u"0000000011101"_s;
        QTest::newRow("footer typed") << 1 << u"11111110"_s << u"0000000011111"_s;
        QTest::newRow("no footer") << 1 << u"11110100"_s << u"0000000000100"_s;
    }
    void enabling()
    {
        QFETCH(int, openType);
        QFETCH(QString, checks);
        QFETCH(QString, enabled);
        const QStringList keys{u"ChkNacinPlacanja"_s, u"ChkRokPlacanja"_s,   u"ChkRokIsporuke"_s,
                               u"ChkIsporuka"_s,      u"ChkNapomena"_s,      u"ChkPecatPotpis"_s,
                               u"ChkFooter"_s,        u"ChkFooterFromSett"_s};
        for (int i = 0; i < 8; ++i)
            SettingsStore::write(Section, keys.at(i), checks.mid(i, 1));
        open(openType, person(), [&](frmPrintInvoiceEx* d) {
            QString got;
            for (int i = 1; i <= 12; ++i)
                got += text2(d, i)->isEnabled() ? u'1' : u'0';
            got += check1(d, 8)->isEnabled() ? u'1' : u'0';
            QCOMPARE(got, enabled);
            // The first four checks show their stored state on both document types, but they can
            // be changed only on a pro-forma.
            for (int i = 1; i <= 4; ++i) {
                QCOMPARE(check1(d, i)->isChecked(), checks.at(i - 1) == u'1');
                QCOMPARE(check1(d, i)->isEnabled(), openType == 0);
            }
        });
    }

    // Typing in Text1(6) marks it and shows the warning. Typing the original back unmarks it, but
    // the warning stays while Text1(7) differs. Text1(10) is never marked. Label2_Click on the
    // second tab restores the source values, clearing every mark, the warning, and Text1(10).
    void marksChangedFields()
    {
        open(1, person(), [](frmPrintInvoiceEx* d) {
            QVERIFY(!warning(d));
            text1(d, 6)->setText(u"Neko drugi"_s);
            QVERIFY(red(d, 6));
            QVERIFY(warning(d));
            text1(d, 7)->setText(u"x"_s);
            text1(d, 6)->setText(u"Petrović Marko"_s);
            QVERIFY(!red(d, 6));
            QVERIFY(warning(d));
            text1(d, 10)->setText(u"free line, never marked"_s);
            QVERIFY(!red(d, 10));
            child<QTabBar>(d, "TabStrip1")->setCurrentIndex(1);
            d->Label2_Click();
            QVERIFY(!red(d, 7));
            QVERIFY(!warning(d));
            QCOMPARE(text1(d, 10)->text(), QString());
        });
    }

    // Typed text loses every character that is not a digit. On focus out, whatever is not a whole
    // number from 0 to 100 becomes 0. Delete at position 0 removes the first digit, so "25"
    // becomes "5".
    void otherCostsBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("deleteAt"); // where Delete is pressed after the paste, -1 not
        QTest::newRow("letters and separators dropped") << u"1a,5."_s << QString() << u"15"_s << -1;
        QTest::newRow("100 stays") << QString() << u"100"_s << u"100"_s << -1;
        QTest::newRow("150 becomes 0") << QString() << u"150"_s << u"0"_s << -1;
        QTest::newRow("negative becomes 0") << QString() << u"-5"_s << u"0"_s << -1;
        QTest::newRow("no number becomes 0") << QString() << u"abc"_s << u"0"_s << -1;
        QTest::newRow("Delete removes a digit") << QString() << u"25"_s << u"5"_s << 0;
    }
    void otherCostsBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        QFETCH(int, deleteAt);
        open(0, person(), [&](frmPrintInvoiceEx* d) {
            QLineEdit* box = text2(d, 0);
            // Clearing first keeps the box's opening value from mixing into the typed or pasted
            // text.
            box->clear();
            if (!pasted.isEmpty())
                box->setText(pasted);
            if (deleteAt >= 0) {
                // Delete carries the character 127 on X11: no typed character.
                box->setCursorPosition(deleteAt);
                QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier,
                              QString(QChar(0x7f)));
                QCoreApplication::sendEvent(box, &del);
            }
            TestWidgets::typeText(box, typed);
            // The focus-out event is what triggers the 0-to-100 check, so expected holds only
            // after it.
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(box, &out);
            QCOMPARE(box->text(), expected);
        });
    }

    // caption is the number button's text afterwards. Cancel, or a refused entry, keeps 0. "007"
    // is stored as 7.
    void setsTheNumber_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a number") << u"41"_s << false << u"41"_s;
        QTest::newRow("leading zeros") << u"007"_s << false << u"7"_s;
        QTest::newRow("Cancel") << QString() << false << u"0"_s;
        QTest::newRow("a fraction") << u"4,5"_s << true << u"0"_s;
        QTest::newRow("a sign") << u"-3"_s << true << u"0"_s;
    }
    // Clicking the number button asks for a number through the prompter. On an invoice only the
    // second counter changes; the pro-forma counter stays 0.
    void setsTheNumber()
    {
        QFETCH(QString, entry);
        QFETCH(bool, refused);
        QFETCH(QString, caption);
        open(1, person(), [&](frmPrintInvoiceEx* d) {
            auto& p = ScriptedPrompter::current();
            p.expectInput(entry, u"Unesite broj"_s);
            if (refused)
                p.expectMessage(MsgResult::Ok, u"ceo broj veci ili jednak nuli"_s);
            d->Command1_Click(2);
            QCOMPARE(command1(d, 2)->text(), caption);
            QCOMPARE(preview(d), caption + u"/2026, od"_s);
        });
        QCOMPARE(counters(), u"0;"_s + caption);
    }

    // The stored suffix 2 (month and year) and delimiter 6 (space) give "1 032026". Each type
    // prints twice, taking 1 and then 2, so each counter ends at 2. The other costs typed, 5, are
    // saved back to settings, and the delimiter setting survives unchanged.
    void printsWithTheNextNumber()
    {
        SettingsStore::write(Section, u"NumberSuffix"_s, u"2"_s);
        SettingsStore::write(Section, u"NumberDelimiter"_s, u"6"_s);
        QList<InvoiceDocument> shown;
        QList<int> rowCounts;
        frmPrintInvoiceEx::setPreviewer(
            [&](QWidget*, const InvoiceDocument& doc, const QList<InvoiceRow>& rows) {
                shown << doc;
                rowCounts << int(rows.size());
                return true;
            });
        for (const int type : {0, 1}) {
            open(type, person(), [&](frmPrintInvoiceEx* d) {
                text2(d, 0)->setText(u"5"_s);
                d->Command1_Click(0);
                d->Command1_Click(0);
                QCOMPARE(command1(d, 2)->text(), u"2"_s);
            });
        }
        QCOMPARE(counters(), u"2;2"_s);
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(0).DokumentBroj, u"1 032026"_s);
        QCOMPARE(shown.at(1).DokumentBroj, u"2 032026"_s);
        // Pro-forma documents are shown first and second and invoices third and fourth, so index 1
        // and index 3 are each type's second print.
        const InvoiceDocument& proForma = shown.at(1);
        const InvoiceDocument& invoice = shown.at(3);
        QCOMPARE(proForma.DokumentTip, 0);
        QCOMPARE(invoice.DokumentTip, 1);
        QCOMPARE(proForma.OptNacinPlacanja2, u"100% avans."_s);
        // On an invoice the payment and delivery terms print empty, while a pro-forma keeps the
        // default payment text.
        QCOMPARE(invoice.OptNacinPlacanja, QString());
        QCOMPARE(invoice.OptRokIsporuke2, QString());
        QCOMPARE(invoice.OptNapomena, u"Napomena:"_s);
        QVERIFY(invoice.OptPecatSpor.startsWith(u"Dokument je uradjen"_s));
        // The rates come from service 1: 20 % VAT, 10 % discount, and other costs of 5 from the
        // box.
        QCOMPARE(invoice.CalcPDV, 20.0f);
        QCOMPARE(invoice.CalcRabat, 10.0f);
        QCOMPARE(invoice.CalcRest, 5.0f);
        QCOMPARE(invoice.KupacNaziv, u"Petrović Marko"_s);
        QCOMPARE(invoice.DokumentDatum, QDate(2026, 3, 9));
        QCOMPARE(invoice.OptFooter, u",  , Srbija i Crna Gora"_s);
        QCOMPARE(rowCounts, (QList<int>{2, 2, 2, 2}));
        QCOMPARE(SettingsStore::read(Section, u"OstaliTrosak"_s), u"5"_s);
        QCOMPARE(SettingsStore::read(Section, u"NumberDelimiter"_s), u"6"_s);
    }

    // The button then shows the counter as stored, and asks for a number only when the
    // counter is not known.
    void printStopsWhenTheNumberCannotBeTaken_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("preview");
        QTest::newRow("number not set")
            << u"UPDATE DocNumber SET RacunBroj = NULL"_s << u"postavite broj"_s
            << u"Postavite broj"_s << u"(prvo postavite broj)"_s;
        QTest::newRow("the largest number")
            << u"UPDATE DocNumber SET RacunBroj = 2147483647"_s << u"najveci moguci broj"_s
            << u"2147483647"_s << u"2147483647/2026, od"_s;
    }
    void printStopsWhenTheNumberCannotBeTaken()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QString, preview);
        bool previewed = false;
        frmPrintInvoiceEx::setPreviewer([&](QWidget*, const InvoiceDocument&,
                                            const QList<InvoiceRow>&) { return previewed = true; });
        {
            TestDatabase::OtherConnection o(databasePath(), TestDatabase::password());
            QVERIFY(o.exec(sql));
        }
        auto& p = ScriptedPrompter::current();
        // Only an unset counter draws a message while the dialog opens; for the other row the
        // expectation is cleared again.
        p.expectMessage(MsgResult::Ok, sql.contains(u"NULL"_s) ? message : QString());
        if (!sql.contains(u"NULL"_s))
            p.reset();
        open(1, person(), [&](frmPrintInvoiceEx* d) {
            ScriptedPrompter::current().expectMessage(MsgResult::Ok, message);
            d->Command1_Click(0);
            QCOMPARE(command1(d, 2)->text(), caption);
            QCOMPARE(::preview(d), preview);
        });
        QVERIFY(!previewed);
    }

    // A counter that a restore could not read, or one that is no whole number: the dialog
    // offers no number but asks for one to be set with the button, and the number set
    // is then shown and previewed.
    void anUnknownNumberIsAskedFor_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not set") << u"NULL"_s;
        QTest::newRow("no number") << u"'abc'"_s;
    }
    // A NULL counter or a stored text like 'abc' both open with the button asking for a number.
    // The message must not say a change is impossible. Setting 41 then shows, previews and is
    // stored.
    void anUnknownNumberIsAskedFor()
    {
        QFETCH(QString, stored);
        {
            TestDatabase::OtherConnection o(databasePath(), TestDatabase::password());
            QVERIFY(o.exec(u"UPDATE DocNumber SET RacunBroj = "_s + stored));
        }
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok, u"\"Postavite broj\""_s);
        open(1, person(), [&](frmPrintInvoiceEx* d) {
            const QString said = ScriptedPrompter::current().messages().value(0);
            QVERIFY2(!said.contains(u"nije moguc"_s), qPrintable(said));
            QCOMPARE(command1(d, 2)->text(), u"Postavite broj"_s);
            QCOMPARE(preview(d), u"(prvo postavite broj)"_s);
            ScriptedPrompter::current().expectInput(u"41"_s, u"Unesite broj"_s);
            QTest::mouseClick(command1(d, 2), Qt::LeftButton);
            QCOMPARE(command1(d, 2)->text(), u"41"_s);
            QCOMPARE(preview(d), u"41/2026, od"_s);
        });
        QCOMPARE(counters(), u"0;41"_s);
    }

    // A number change refused while another workstation is connected leaves the counter
    // as it was, and the button shows it so: the next print takes the number after it.
    void aRefusedChangeShowsTheNumberStored()
    {
        {
            TestDatabase::OtherConnection o(databasePath(), TestDatabase::password());
            QVERIFY(o.exec(u"UPDATE DocNumber SET RacunBroj = 41"_s));
        }
        QList<InvoiceDocument> shown;
        frmPrintInvoiceEx::setPreviewer(
            [&](QWidget*, const InvoiceDocument& doc, const QList<InvoiceRow>&) {
                shown << doc;
                return true;
            });
        OtherInstance other;
        QVERIFY(other.start(databasePath(), OtherInstance::Connected));
        open(1, person(), [&](frmPrintInvoiceEx* d) {
            auto& p = ScriptedPrompter::current();
            p.expectInput(u"77"_s, u"Unesite broj"_s);
            p.expectMessage(MsgResult::Ok, u"Promena broja nije moguca"_s);
            QTest::mouseClick(command1(d, 2), Qt::LeftButton);
            QCOMPARE(command1(d, 2)->text(), u"41"_s);
            QCOMPARE(preview(d), u"41/2026, od"_s);
            QTest::mouseClick(command1(d, 0), Qt::LeftButton);
            QCOMPARE(command1(d, 2)->text(), u"42"_s);
        });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).DokumentBroj, u"42/2026"_s);
        QCOMPARE(counters(), u"0;42"_s);
    }

    // Renaming the row table over a second connection, after the dialog opened, makes reading the
    // rows fail on print. An error message appears, no number is taken and nothing is previewed.
    void printStopsWhenTheRowsCannotBeRead()
    {
        bool previewed = false;
        frmPrintInvoiceEx::setPreviewer([&](QWidget*, const InvoiceDocument&,
                                            const QList<InvoiceRow>&) { return previewed = true; });
        open(1, person(), [&](frmPrintInvoiceEx* d) {
            {
                TestDatabase::OtherConnection o(databasePath(), TestDatabase::password());
                QVERIFY(o.exec(u"ALTER TABLE InvoiceData RENAME TO Gone"_s));
            }
            ScriptedPrompter::current().expectMessage(MsgResult::Ok, u"Line of code: 6"_s);
            d->Command1_Click(0);
            QCOMPARE(command1(d, 2)->text(), u"0"_s);
        });
        QVERIFY(!previewed);
        QCOMPARE(counters(), u"0;0"_s);
    }

    // A field that does not read as a number stops the print before a number is used.
    void printWithABadFieldKeepsTheNumber_data()
    {
        QTest::addColumn<QString>("otherCosts");
        QTest::addColumn<QString>("gst");
        QTest::newRow("other costs stored as no number") << u"pet"_s << u"18"_s;
        QTest::newRow("the service's tax stored as no number") << u"0"_s << u"x"_s;
    }
    // Either bad field stops the print with an "Error Number: 13" message, before the counter
    // advances.
    void printWithABadFieldKeepsTheNumber()
    {
        QFETCH(QString, otherCosts);
        QFETCH(QString, gst);
        SettingsStore::write(Section, u"OstaliTrosak"_s, otherCosts);
        {
            TestDatabase::OtherConnection o(databasePath(), TestDatabase::password());
            QVERIFY(o.exec(u"UPDATE Services SET GST = '%1' WHERE ID = 1"_s.arg(gst)));
        }
        bool previewed = false;
        frmPrintInvoiceEx::setPreviewer([&](QWidget*, const InvoiceDocument&,
                                            const QList<InvoiceRow>&) { return previewed = true; });
        open(1, person(), [&](frmPrintInvoiceEx* d) {
            ScriptedPrompter::current().expectMessage(MsgResult::Ok, u"Error Number: 13"_s);
            d->Command1_Click(0);
            QCOMPARE(command1(d, 2)->text(), u"0"_s);
            QCOMPARE(preview(d), u"0/2026, od"_s);
        });
        QVERIFY(!previewed);
        QCOMPARE(counters(), u"0;0"_s);
    }

    // No other costs typed (the box emptied, or blanks) are none: the document prints,
    // whether the window or the probe asks.
    void emptyOtherCostsAreNone_data()
    {
        QTest::addColumn<bool>("probe");
        QTest::addColumn<QString>("otherCosts");
        QTest::newRow("empty") << false << QString();
        QTest::newRow("blanks") << false << u"  "_s;
        QTest::newRow("probe, empty") << true << QString();
    }
    // With the probe, stdout must show a 0 % other-costs caption. Settings are synced before the
    // probe starts and again after it ends. In the window, the print goes through with CalcRest 0
    // and takes number 1.
    void emptyOtherCostsAreNone()
    {
        QFETCH(bool, probe);
        QFETCH(QString, otherCosts);
        if (probe) {
            SettingsStore::sync();
            QProcess p;
            QVERIFY(startProbe(p, {u"InvoicePages"_s, u"1"_s, u"1"_s, u"RAISE=0"_s,
                                   u"OstaliTrosak="_s + otherCosts}));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            QCOMPARE(p.exitCode(), 0);
            QVERIFY2(QString::fromUtf8(p.readAllStandardOutput())
                         .contains(u"Ukupni ostali troskovi (0%):"_s),
                     qPrintable(err));
            SettingsStore::sync();
            return;
        }
        QList<InvoiceDocument> shown;
        frmPrintInvoiceEx::setPreviewer(
            [&](QWidget*, const InvoiceDocument& doc, const QList<InvoiceRow>&) {
                shown << doc;
                return true;
            });
        open(1, person(), [&](frmPrintInvoiceEx* d) {
            text2(d, 0)->setText(otherCosts);
            QTest::mouseClick(command1(d, 0), Qt::LeftButton);
            QCOMPARE(command1(d, 2)->text(), u"1"_s);
        });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).CalcRest, 0.0f);
    }

    // A service without parts would print only zeros: it gets no document and uses up
    // no number, whether the window or the probe asks, and the message says why and how
    // the work is invoiced instead. A service deleted at another workstation is said to be.
    void aServiceWithoutPartsGetsNoDocument_data()
    {
        QTest::addColumn<bool>("probe");
        QTest::addColumn<int>("openType");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("message");
        const QStringList noParts{u"nema nijedan trebovani deo"_s, u"proizvod iz cenovnika"_s,
                                  u"nije potrosen"_s};
        QTest::newRow("invoice") << false << 1 << false
                                 << (QStringList(noParts) << u"a racun navodi"_s);
        QTest::newRow("pro-forma invoice")
            << false << 0 << false << (QStringList(noParts) << u"a predracun navodi"_s);
        QTest::newRow("probe, invoice") << true << 1 << false << noParts;
        QTest::newRow("probe, pro-forma invoice") << true << 0 << false << noParts;
        QTest::newRow("service deleted at another workstation")
            << false << 1 << true << QStringList{u"obrisan na drugoj radnoj stanici"_s};
    }
    // Counters are preset to 4 and 7. Service 2 has a typed price and no parts, while the deleted
    // case opens service 1 and removes it after the dialog is open. The probe must exit with 1,
    // print nothing on stdout, and put each part of the refusal on its last stderr line. Either
    // way, both counters stay "4;7".
    void aServiceWithoutPartsGetsNoDocument()
    {
        QFETCH(bool, probe);
        QFETCH(int, openType);
        QFETCH(bool, deleted);
        QFETCH(QStringList, message);
        {
            // Numbers already taken: the next one must stay free.
            TestDatabase::OtherConnection o(databasePath(), TestDatabase::password());
            QVERIFY(o.exec(u"UPDATE DocNumber SET PredracunBroj = 4, RacunBroj = 7"_s));
        }
        InvoiceSource source = person();
        source.serviceId = deleted ? 1 : 2; // 2: a typed price, no parts
        if (probe) {
            SettingsStore::sync();
            QProcess p;
            QVERIFY(startProbe(p, {u"InvoicePages"_s, QString::number(source.serviceId),
                                   QString::number(openType), u"RAISE=1"_s}));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            QCOMPARE(p.exitCode(), 1);
            QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QString());
            // The refusal is the probe's error, its last line.
            const QString last = err.trimmed().split(u'\n').last();
            for (const QString& part : message)
                QVERIFY2(last.contains(part), qPrintable(err));
            SettingsStore::sync();
        } else {
            bool previewed = false;
            frmPrintInvoiceEx::setPreviewer(
                [&](QWidget*, const InvoiceDocument&, const QList<InvoiceRow>&) {
                    return previewed = true;
                });
            open(openType, source, [&](frmPrintInvoiceEx* d) {
                if (deleted) {
                    TestDatabase::OtherConnection o(databasePath(), TestDatabase::password());
                    QVERIFY(o.exec(u"DELETE FROM Services WHERE ID = 1"_s));
                }
                auto& p = ScriptedPrompter::current();
                p.expectMessage(MsgResult::Ok, message.first());
                QTest::mouseClick(command1(d, 0), Qt::LeftButton);
                QVERIFY2(p.done(), qPrintable(p.pending()));
                for (const QString& part : message)
                    QVERIFY2(p.last().text.contains(part), qPrintable(p.last().text));
                QCOMPARE(command1(d, 2)->text(), openType == 0 ? u"4"_s : u"7"_s);
            });
            QVERIFY(!previewed);
        }
        QCOMPARE(counters(), u"4;7"_s);
    }

    // The dialog has no chapter of its own in the help file: F1 opens its contents.
    void f1OpensTheHelpsContents()
    {
        // An empty file is created so that the stored help path exists.
        const QString helpFile = QDir(programFolder()).filePath(u"Vamoris.hlp"_s);
        QFile(helpFile).open(QIODevice::WriteOnly);
        SettingsStore::write(u"Settings"_s, u"HelpFilePath"_s, helpFile);
        auto& p = ScriptedPrompter::current();
        open(1, person(),
             [](frmPrintInvoiceEx* d) { TestWidgets::pressIn(d, u"Text2_0"_s, Qt::Key_F1); });
        // F1 in the other-costs box produces exactly one help request, for the contents of the
        // configured file.
        const auto helps = p.exchanges(ScriptedPrompter::Kind::Help);
        QCOMPARE(helps.size(), 1);
        QCOMPARE(helps.first().helpCommand, HelpCommand::Contents);
        QCOMPARE(helps.first().text, helpFile);
    }

    // The stored "3000;1500" places the window at (200, 100). A stored TabIndex of 2 selects tab
    // 1, and choosing tab 0 saves 1, so the stored index is one above the tab bar's. The place is
    // written back unchanged.
    void keepsTabAndPlace()
    {
        SettingsStore::write(Section, u"WindowData"_s, u"3000;1500"_s);
        SettingsStore::write(Section, u"TabIndex"_s, u"2"_s);
        open(1, person(), [](frmPrintInvoiceEx* d) {
            QCOMPARE(d->geometry().topLeft(), QPoint(200, 100));
            QCOMPARE(child<QTabBar>(d, "TabStrip1")->currentIndex(), 1);
            child<QTabBar>(d, "TabStrip1")->setCurrentIndex(0);
        });
        QCOMPARE(SettingsStore::read(Section, u"TabIndex"_s), u"1"_s);
        QCOMPARE(SettingsStore::read(Section, u"WindowData"_s), u"3000;1500"_s);
    }

    // A PriceRoundUp of 7 draws "Error Number: 380" on opening and leaves the combo with no
    // selection (−1). The number preview is still built.
    void reportsBadSettings()
    {
        SettingsStore::write(Section, u"PriceRoundUp"_s, u"7"_s);
        ScriptedPrompter::current().expectMessage(MsgResult::Ok, u"Error Number: 380"_s);
        open(1, person(), [](frmPrintInvoiceEx* d) {
            QCOMPARE(child<QComboBox>(d, "Combo1_2")->currentIndex(), -1);
            QCOMPARE(preview(d), u"0/2026, od"_s);
        });
    }
};

DORVANEL_TEST_MAIN(TestFrmPrintInvoiceEx)
#include "tst_frmprintinvoiceex.moc"
