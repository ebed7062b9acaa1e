// The quantity dialog on a real X server with a window manager: the keys on its
// buttons as a person presses them.

#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include "requisition/frmInputBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using TestWidgets::child;

class TestDesktopInputBox : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestWidgets::clearSettings(); }

    // Enter on the focused OK confirms, on the focused "Otkazi" cancels; the focus
    // reaches the button with Tab, as a person moves it.
    void enterOnAFocusedButtonPressesIt_data()
    {
        QTest::addColumn<int>("tabs"); // Tab presses from the quantity box
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("OK, Return") << 4 << int(Qt::Key_Return) << "Command1_0" << false;
        QTest::newRow("OK, keypad Enter") << 4 << int(Qt::Key_Enter) << "Command1_0" << false;
        QTest::newRow("Otkazi, Return") << 5 << int(Qt::Key_Return) << "Command1_1" << true;
    }
    void enterOnAFocusedButtonPressesIt()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(bool, cancelled);
        frmInputBox d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::Deadline));
        auto* quantity = child<QLineEdit>(&d, "Text1_0");
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), quantity, TestWait::Deadline);
        TestWidgets::retype(quantity, QStringLiteral("3"));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&d, button));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), TestWait::Deadline);
        QCOMPARE(d.result(), cancelled ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(d.Cancelled(), cancelled);
        if (!cancelled)
            QCOMPARE(d.Kolicina(), 3.0f);
    }

    // Enter in a box still moves on to the next control and confirms nothing.
    void enterInTheQuantityBoxMovesOn()
    {
        frmInputBox d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::Deadline));
        auto* quantity = child<QLineEdit>(&d, "Text1_0");
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), quantity, TestWait::Deadline);
        QTest::keyClick(quantity, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&d, "Text1_1"));
        QVERIFY(d.isVisible());
    }
};

DORVANEL_DESKTOP_TEST_MAIN(TestDesktopInputBox)
#include "tst_desktop_inputbox.moc"
