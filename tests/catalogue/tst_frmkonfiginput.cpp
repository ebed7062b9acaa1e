/*
 * Tests the frmKonfigInput dialog by building a fresh one for each case through show(), which sets
 * manufacturer, group and unit, adds name, stock and price in mode 1, then shows it and runs
 * pending events. Widgets are reached by object name (Text1_n, Command1_n, Combo1, Label2).
 * initTestCase points the settings at an empty database and fills its JM table with four units.
 * init resets the scripted prompter. cleanup destroys the dialog before checking that every
 * expected prompt arrived and none failed.
 */
#include "catalogue/frmKonfigInput.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

class TestFrmKonfigInput : public QObject
{
    Q_OBJECT

private:
    // The dialog under test; each show() call replaces and so destroys the previous one, and
    // cleanup resets it.
    std::unique_ptr<frmKonfigInput> d;

    ScriptedPrompter& prompter() { return ScriptedPrompter::current(); }
    // findChild returns null for an unknown name, so a wrong index crashes at the call rather than
    // failing a check.
    QLineEdit* text(int i) { return d->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i)); }
    QPushButton* button(int i)
    {
        return d->findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(i));
    }
    QComboBox* units() { return d->findChild<QComboBox*>(QStringLiteral("Combo1")); }
    // Dereferences the label without a check, so the dialog must contain a Label2.
    QString hint() { return d->findChild<QLabel*>(QStringLiteral("Label2"))->text(); }

    // The default "Kom." equals no JM row exactly; in mode 0 the tests expect "KOM." to be
    // selected for it.
    void show(int mode, const QString& unit = QStringLiteral("Kom."))
    {
        d = std::make_unique<frmKonfigInput>();
        d->setOpenMode(mode);
        d->setProizvodjac(QStringLiteral("Intel"));
        d->setGrupa(QStringLiteral("Procesori"));
        d->setJedinicaMere(unit);
        if (mode == 1) {
            d->setNaziv(QStringLiteral("Core i5"));
            d->setStanje(2.5f);
            d->setCena(180.5f);
        }
        d->show();
        // Lets the work queued by show() run before any test reads widget state.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        const QString path = TestDatabase::createEmpty();
        // The dialog is expected to open whatever database this setting names.
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
        // The units are replaced through a separate connection and chosen to be near misses: 'm'
        // is a prefix of 'm2', 'KOM.' differs from "Kom." only in case, and 'Kompl.' starts with
        // "Kom".
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QVERIFY(other.exec(QStringLiteral("DELETE FROM JM; INSERT INTO JM (Naziv) VALUES "
                                          "('Kompl.'), ('m2'), ('KOM.'), ('m')")));
    }
    void init() { prompter().reset(); }
    void cleanup()
    {
        d.reset();
        // done() is false while a scripted prompt was never asked for; pending() names it for the
        // failure text.
        QVERIFY2(prompter().done(), qPrintable(prompter().pending()));
        QVERIFY2(prompter().failures().isEmpty(), qPrintable(prompter().failures().join(u'\n')));
    }

    void aNewProductOpensEmptyWithTheDefaultUnit()
    {
        show(0);
        QCOMPARE(d->windowTitle(), QStringLiteral("Intel/Procesori - Novi Proizvod"));
        QCOMPARE(text(2)->text(), QStringLiteral("0"));
        QCOMPARE(text(3)->text(), QStringLiteral("0"));
        QCOMPARE(units()->currentText(), QStringLiteral("KOM."));
        QVERIFY(button(0)->isVisible());
        // A blank name keeps both saving buttons off.
        text(0)->setText(QStringLiteral("   "));
        QVERIFY(!button(0)->isEnabled() && !button(1)->isEnabled());
        // Three spaces leave 255 - 3 = 252, so spaces count toward the length even though the name
        // is treated as blank.
        QCOMPARE(
            hint(),
            QStringLiteral(
                "Max. 255 karaktera - jos je 252 preostalo. Obavezno upisite naziv proizvoda!"));
        text(0)->setText(QStringLiteral("Nov"));
        QVERIFY(button(0)->isEnabled() && button(1)->isEnabled());
        // Command1_0 is shown only for a new product; clicking it closes without cancelling and
        // asks for further input.
        QTest::mouseClick(button(0), Qt::LeftButton);
        QVERIFY(!d->Cancelled());
        QVERIFY(d->ContinueInput());
        QCOMPARE(d->Naziv(), QStringLiteral("Nov"));
        QCOMPARE(d->JedinicaMere(), QStringLiteral("KOM."));
    }

    void anExistingProductKeepsItsExactUnit_data()
    {
        // "unit" is passed to show(1, ...); "shown" is the expected combo text, where empty means
        // no item is selected.
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("m, not m2") << "m"
                                   << "m";
        QTest::newRow("Kom is no unit here") << "Kom"
                                             << "";
        QTest::newRow("empty: the first") << ""
                                          << "Kompl.";
    }
    void anExistingProductKeepsItsExactUnit()
    {
        QFETCH(QString, unit);
        show(1, unit);
        QTEST(units()->currentText(), "shown");
        QFETCH(QString, shown);
        // The save button is enabled exactly when some unit is selected.
        QCOMPARE(button(1)->isEnabled(), !shown.isEmpty());
        QVERIFY(!button(0)->isVisible());
        QCOMPARE(button(1)->text(), QStringLiteral("Snimi"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Intel/Procesori - Postojeci Proizvod"));
    }

    void numberBoxesFilterAndValidate()
    {
        show(1, QStringLiteral("m"));
        // Stock 2.5f is shown with a comma under the test's default locale.
        QCOMPARE(text(3)->text(), QStringLiteral("2,5"));
        text(2)->setFocus();
        text(2)->clear();
        QTest::keyClicks(text(2), QStringLiteral("1.5-x"));
        // The point becomes the comma, and the minus sign and letter are dropped.
        QCOMPARE(text(2)->text(), QStringLiteral("1,5"));
        text(3)->setFocus();
        text(3)->setText(QStringLiteral("abc"));
        // Text that is not a number disables saving at once, before focus leaves the box.
        QVERIFY(!button(1)->isEnabled());
        prompter().expectMessage(MsgResult::Ok, QStringLiteral("Kolicina proizvoda mora da bude"));
        QTest::keyClick(text(3), Qt::Key_Tab);
        // Leaving the invalid box raises the scripted message and then focus comes back; the check
        // polls until the deadline.
        QTRY_VERIFY_WITH_TIMEOUT(text(3)->hasFocus(), TestWait::Deadline);
        text(3)->clear();
        QTest::keyClick(text(3), Qt::Key_Return);
        // A box cleared and confirmed with Return falls back to "0".
        QCOMPARE(text(3)->text(), QStringLiteral("0"));
    }

    // Either separator key types the locale's own in the price and the stock, so that
    // "117,25" is never read as 11725.
    void bothSeparatorKeysTypeTheLocalesOwn_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("comma locale, comma") << "sr_RS"
                                             << "117,25"
                                             << "117,25";
        QTest::newRow("comma locale, point") << "sr_RS"
                                             << "117.25"
                                             << "117,25";
        QTest::newRow("point locale, comma") << "en_US"
                                             << "117,25"
                                             << "117.25";
        QTest::newRow("point locale, point") << "en_US"
                                             << "117.25"
                                             << "117.25";
    }
    void bothSeparatorKeysTypeTheLocalesOwn()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        // The locale holds only for this test's scope, so other tests keep the default.
        const ScopedLocale scoped(locale);
        show(1, QStringLiteral("m"));
        for (int i : {2, 3}) {
            QTest::mouseClick(text(i), Qt::LeftButton);
            text(i)->clear();
            QTest::keyClicks(text(i), typed);
            QTEST(text(i)->text(), "shown");
        }
        QTest::mouseClick(button(1), Qt::LeftButton);
        QVERIFY(!d->Cancelled());
        // After saving, both the comma and the point form are read back as 117.25 in either
        // locale.
        QCOMPARE(d->Cena(), 117.25f);
        QCOMPARE(d->Stanje(), 117.25f);
    }

    // Every caption and hint shows whole, whichever box has the focus: the labels in
    // their widths, the hint in its lines.
    void textsFitTheirLabels()
    {
        show(0);
        // The note box is fetched as a plain QWidget, so the check does not depend on its widget
        // type.
        auto* note = d->findChild<QWidget*>(QStringLiteral("Text1_4"));
        auto* hintLabel = d->findChild<QLabel*>(QStringLiteral("Label2"));
        const QList<QWidget*> boxes{text(0), text(1), text(2), text(3), note};
        for (QWidget* box : boxes) {
            box->setFocus();
            QCoreApplication::processEvents();
            QVERIFY2(!hint().isEmpty(), qPrintable(box->objectName()));
            // A wrapping label needs heightForWidth at its current width; a non-wrapping one needs
            // one line of font height.
            const int lines = hintLabel->wordWrap() ? hintLabel->heightForWidth(hintLabel->width())
                                                    : hintLabel->fontMetrics().height();
            QVERIFY2(lines <= hintLabel->height() &&
                         (hintLabel->wordWrap() ||
                          hintLabel->fontMetrics().horizontalAdvance(hint()) <= hintLabel->width()),
                     qPrintable(hint()));
            QVERIFY(d->rect().contains(hintLabel->geometry()));
            for (QLabel* l : d->findChildren<QLabel*>()) {
                if (l == hintLabel || l->text().isEmpty())
                    continue;
                QString caption = l->text();
                // The '&' only marks a keyboard mnemonic and is not drawn, so it must not count
                // toward the width.
                caption.remove(QLatin1Char('&'));
                const int needed = l->wordWrap() ? l->heightForWidth(l->width())
                                                 : l->fontMetrics().horizontalAdvance(caption);
                QVERIFY2(needed <= (l->wordWrap() ? l->height() : l->width()), qPrintable(caption));
            }
        }
    }

    void escCancels()
    {
        show(1, QStringLiteral("m"));
        // Escape cancels even after earlier input, and the name keeps the value set before
        // showing.
        QTest::keyClick(text(0), Qt::Key_Escape);
        QVERIFY(d->Cancelled());
        QVERIFY(!d->ContinueInput());
        QVERIFY(!d->isVisible());
        QCOMPARE(d->Naziv(), QStringLiteral("Core i5"));
    }
};

DORVANEL_TEST_MAIN(TestFrmKonfigInput)
#include "tst_frmkonfiginput.moc"
