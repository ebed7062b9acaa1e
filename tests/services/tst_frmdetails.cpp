// The tables of cases read better with plain string literals.
#undef QT_NO_CAST_FROM_ASCII

#include "services/frmDetails.h"
#include "services/frmLegend.h"
#include "shell/core/Clock.h"
#include "shell/core/HelpTopics.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/TestMain.h"

#include "widgets/DateBox.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QLineEdit* box(QDialog* d, int i)
{
    return d->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
}

QPushButton* button(QDialog* d, int i)
{
    return d->findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(i));
}

QList<bool> ticks(QDialog* d)
{
    QList<bool> t;
    auto* list = d->findChild<QListWidget*>("List1");
    for (int i = 0; i < list->count(); ++i)
        t << (list->item(i)->checkState() == Qt::Checked);
    return t;
}

const QStringList kTypes{"", "Opšti", "Dijagnostika", "Instalacija", "Virusi", "Podaci"};

} // namespace

class TestFrmDetails : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        CeneDinarske = false;
    }
    void cleanup()
    {
        QVERIFY2(ScriptedPrompter::current().done(),
                 qPrintable(ScriptedPrompter::current().pending()));
        QVERIFY(ScriptedPrompter::current().failures().isEmpty());
        Clock::clearFixed();
    }

    void creationValues()
    {
        frmDetails d;
        QCOMPARE(d.ServiceStarted(), QStringLiteral("14.12.2026."));
        QCOMPARE((QStringList{d.Price(), d.Discount(), d.Paid(), d.GST(), d.ServiceTypes()}),
                 (QStringList{"0", "0", "0", "0", "1"}));
        QCOMPARE(d.ServiceID(), -1);
        QVERIFY(!d.Cancelled());
    }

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
            for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
                seen << box(w, i)->text();
            seen << w->findChild<QPlainTextEdit*>("Text1_4")->toPlainText();
            checked = ticks(w);
            okEnabled = button(w, 0)->isEnabled();
            box(w, 0)->setText("");
            okAfterClear = button(w, 0)->isEnabled();
            box(w, 0)->setText("   ");
            okAfterSpaces = button(w, 0)->isEnabled();
            box(w, 0)->setText("1.1.2026.");
            button(w, 0)->click();
            return w->result();
        });
        d.Display(false);
        QCOMPARE(seen, (QStringList{"14.12.2026.", "", "", "0,00", "", "", "", "18", ""}));
        QCOMPARE(checked, (QList<bool>{true, false, false, false, false}));
        QVERIFY(okEnabled && !okAfterClear && !okAfterSpaces);
        QVERIFY(!d.Cancelled());
        QCOMPARE(
            (QStringList{d.ServiceStarted(), d.Price(), d.GST(), d.ServiceTypes(), d.Comments()}),
            (QStringList{"1.1.2026.", "0", "18", "1", ""}));
    }

    void liveTotal()
    {
        frmDetails d;
        QStringList totals;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            box(w, 5)->setText("100");
            box(w, 6)->setText("10");
            box(w, 8)->setText("18");
            box(w, 7)->setText("50");
            totals << box(w, 3)->text();
            box(w, 6)->setText("");
            box(w, 7)->setText("");
            box(w, 8)->setText("");
            totals << box(w, 3)->text();
            box(w, 8)->setText("0");
            box(w, 7)->setText("150");
            totals << box(w, 3)->text();
            return int(QDialog::Rejected);
        });
        d.Display(false);
        QCOMPARE(totals, (QStringList{"56,20", "118,00", "-50,00"}));
    }

    void okReportsEveryFailingBoxAtOnce()
    {
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        auto& p = ScriptedPrompter::current();
        QString focused;
        bool stayedOpen = false;
        p.expectDialog([&](QDialog* w) {
            QApplication::setActiveWindow(w);
            box(w, 5)->setFocus();
            box(w, 0)->setText("abc");
            box(w, 5)->setText("x");
            box(w, 6)->setText("150");
            box(w, 8)->setText("150");
            p.expectMessage(MsgResult::Ok);
            button(w, 0)->click();
            stayedOpen = w->isVisible() && w->result() != QDialog::Accepted;
            if (QApplication::focusWidget())
                focused = QApplication::focusWidget()->objectName();
            button(w, 1)->click();
            return w->result();
        });
        d.Display(false);
        const QStringList lines = p.messages().first().split("\r\n");
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(LoadResStringEx(301).left(30)));
        QCOMPARE(lines[1], LoadResStringEx(304));
        QCOMPARE(lines[2], LoadResStringEx(309));
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Message).first().icon, MsgIcon::Exclamation);
        QVERIFY(stayedOpen);
        QVERIFY(d.Cancelled());
        // The boxes that passed were written all the same.
        QCOMPARE(d.Discount(), QStringLiteral("150"));
        QCOMPARE(d.Paid(), QStringLiteral("0"));
        QCOMPARE(focused, QStringLiteral("Text1_0"));
    }

    void anImpossibleDateIsClearedWhenTheCalendarOpens()
    {
        frmDetails d;
        auto& p = ScriptedPrompter::current();
        QString after;
        bool okEnabled = true;
        p.expectDialog([&](QDialog* w) {
            box(w, 0)->setText("31.02.2005.");
            p.expectMessage(MsgResult::Ok, "Text \"31.02.2005.\" will be deleted");
            box(w, 0)->findChild<QAction*>("calendarArrow")->trigger();
            after = box(w, 0)->text();
            okEnabled = button(w, 0)->isEnabled();
            static_cast<DateBox*>(box(w, 0))->hidePopup();
            return int(QDialog::Rejected);
        });
        d.Display(false);
        QCOMPARE(after, QString());
        QVERIFY(!okEnabled);
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Message).first().icon, MsgIcon::Exclamation);
    }

    void editShowsThePropertiesAsGiven()
    {
        frmDetails d;
        d.setAllServiceTypes(kTypes);
        d.setServiceTypes("2|x|99");
        d.setServiceStarted("10.5.2024.");
        d.setPrice("1.234,50");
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

    void withoutKindsOfWork()
    {
        frmDetails d;
        QStringList rows;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            auto* list = w->findChild<QListWidget*>("List1");
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text();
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
        SettingsStore::write("Settings", "DetailsPosition", "abc");
        auto d = std::make_unique<frmDetails>();
        d->setAllServiceTypes(kTypes);
        auto& p = ScriptedPrompter::current();
        QList<bool> afterDeselect;
        p.expectDialog([&](QDialog* w) {
            auto* list = w->findChild<QListWidget*>("List1");
            list->item(3)->setCheckState(Qt::Checked);
            list->item(0)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(w->findChild<QLabel*>("Label2"), Qt::LeftButton);
            afterDeselect = ticks(w);
            p.expectMessage(MsgResult::Ok, "available only on existing services");
            QTest::mouseClick(w->findChild<QLabel*>("Label3"), Qt::LeftButton);
            w->setGeometry(QRect(QPoint(300, 200), w->size()));
            w->close();
            return w->result();
        });
        d->Display(false);
        QCOMPARE(afterDeselect, (QList<bool>{true, false, false, false, false}));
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
        const QString helpFile = QFINDTESTDATA("../../resources/folder/Vamoris.hlp");
        SettingsStore::write("Settings", "HelpFilePath", helpFile);
        auto& p = ScriptedPrompter::current();
        frmDetails d;
        QWidget* w = nullptr;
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

        QEvent query(QEvent::QueryWhatsThis);
        query.ignore();
        QApplication::sendEvent(w, &query);
        QVERIFY2(query.isAccepted(), "What's This mode must see help on the control");

        QHelpEvent click(QEvent::WhatsThis, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &click);
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Help).size(), 1);
        QCOMPARE(p.last().helpCommand, HelpCommand::ContextPopup);
        QCOMPARE(p.last().context, context);
        QCOMPARE(p.last().text, helpFile);
        const QString text = HelpTopics::popupTextOfFile(helpFile, context);
        QVERIFY2(text.contains(topic), qPrintable(text));

        if (w->focusPolicy() != Qt::NoFocus) {
            QTest::keyClick(w, Qt::Key_F1, Qt::ShiftModifier);
            QCOMPARE(p.exchanges(ScriptedPrompter::Kind::Help).size(), 2);
            QCOMPARE(p.last().context, context);
        }
    }

    void legendClosesWithEscOnRelease()
    {
        SettingsStore::write("Settings", "LegendPosition", "1500");
        frmLegend legend;
        bool hiddenOnPress = true;
        bool hiddenOnRelease = false;
        ScriptedPrompter::current().expectDialog([&](QDialog* w) {
            QApplication::setActiveWindow(w);
            w->findChild<QPushButton*>("Command1")->setFocus();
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
        SettingsStore::write("Settings", "LegendPosition", "1500;1500");
        {
            frmLegend legend;
            ScriptedPrompter::current().expectDialog([](QDialog* w) {
                const bool atStored = w->geometry().topLeft() == QPoint(100, 100);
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
