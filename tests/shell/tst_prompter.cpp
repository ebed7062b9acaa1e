/*
 * Checks the layer the program prompts the user through, in two halves. In the first half,
 * ScriptedPrompter::current() answers every prompt: a test queues the exchanges it expects, then
 * calls msgBox or Prompter::instance(), which take the queued answers in order and log what would
 * have been shown. init() resets that script before each test function, so a queue or a failure
 * cannot carry into the next test. The second half drives a real QtPrompter. It answers each modal
 * box from a zero-delay QTimer that runs inside the box's own event loop, and it checks the pure
 * helpers for filter patterns and addresses.
 */
#include "shell/QtPrompter.h"
#include "shell/core/modMain.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

class TestPrompter : public QObject
{
    Q_OBJECT

private slots:
    // Clears any queue, log and failures left by an earlier test function, so each test starts
    // from an empty script.
    void init() { ScriptedPrompter::current().reset(); }

    // The four exchanges are scripted in the order they are made. Each call returns its scripted
    // answer whatever default it was given: the input call with default "1" returns "42".
    void answersInOrderAndRecordsWhatWasShown()
    {
        auto& p = ScriptedPrompter::current();
        // The second argument is a text the shown message is checked against; "delete" matches
        // "Really delete?" here.
        p.expectMessage(MsgResult::No, QStringLiteral("delete"));
        p.expectInput(QStringLiteral("42"));
        p.expectOpenFile(QStringLiteral("/tmp/x.mdb"));
        p.expectOpenTarget(OpenTargetResult::NoAssociation);

        QCOMPARE(msgBox(QStringLiteral("Really delete?"), MsgIcon::Exclamation, MsgButtons::YesNo,
                        MsgResult::No),
                 MsgResult::No);
        QCOMPARE(Prompter::instance().input(QStringLiteral("How many?"), QStringLiteral("T"),
                                            QStringLiteral("1")),
                 QStringLiteral("42"));
        const QList<FileFilter> filters{{QStringLiteral("Base (*.mdb)"), QStringLiteral("*.mdb")}};
        QCOMPARE(Prompter::instance().openFile(QStringLiteral("Find"), filters,
                                               QStringLiteral("/tmp"), true),
                 std::optional<QString>(QStringLiteral("/tmp/x.mdb")));
        QCOMPARE(Prompter::instance().openTarget(QStringLiteral("/tmp/a.xyz")),
                 OpenTargetResult::NoAssociation);
        // done() is true only once every scripted answer has been consumed, and pending()
        // describes what is left so the failure message names it.
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY(p.failures().isEmpty());

        // The log keeps each exchange with the arguments the caller passed, in call order, so
        // indexes 0 to 3 match the four calls above.
        const auto log = p.exchanges();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[0].kind, ScriptedPrompter::Kind::Message);
        QCOMPARE(log[0].text, QStringLiteral("Really delete?"));
        // msgBox titles with string 1, the program title.
        QCOMPARE(log[0].title, QStringLiteral("Dorvanel"));
        QCOMPARE(log[0].icon, MsgIcon::Exclamation);
        QCOMPARE(log[0].buttons, MsgButtons::YesNo);
        QCOMPARE(log[0].defaultButton, MsgResult::No);
        QCOMPARE(log[1].defaultText, QStringLiteral("1"));
        QCOMPARE(log[2].initialFolder, QStringLiteral("/tmp"));
        QVERIFY(log[2].mustExist);
        QCOMPARE(log[2].filters.first().pattern, QStringLiteral("*.mdb"));
        QCOMPARE(log[3].text, QStringLiteral("/tmp/a.xyz"));
    }

    // An unscripted message still returns an answer. On YesNoCancel it is Cancel even though Yes
    // was the default, and a failure naming the text is recorded.
    void unexpectedExchangeFailsTheTestWithItsText()
    {
        auto& p = ScriptedPrompter::current();
        // The failure the prompter raises during the call is marked as expected, and Continue lets
        // the test go on to inspect what was recorded.
        QEXPECT_FAIL("", "a message nobody scripted must fail the test", Continue);
        const MsgResult r = msgBox(QStringLiteral("Surprise!"), MsgIcon::Question,
                                   MsgButtons::YesNoCancel, MsgResult::Yes);
        // The safe answer, and the text in the failure.
        QCOMPARE(r, MsgResult::Cancel);
        QCOMPARE(p.failures().size(), 1);
        QVERIFY(p.failures().first().contains(QStringLiteral("Surprise!")));
        // last() is the most recent logged exchange; expected is false because no script entry
        // covered it.
        QVERIFY(!p.last().expected);
    }

    // A queued entry of one kind is not consumed by a call of another kind. The input call gets an
    // empty string, and the message entry stays queued.
    void wrongKindFailsAndGivesTheSafeAnswer()
    {
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok);
        QEXPECT_FAIL("", "an input box where a message box was scripted", Continue);
        QCOMPARE(Prompter::instance().input(QStringLiteral("Name?"), {}, QStringLiteral("x")),
                 QString());
        QVERIFY(p.failures().first().contains(QStringLiteral("Name?")));
        QVERIFY(!p.done()); // the message answer is still waiting
        QVERIFY(p.pending().contains(QStringLiteral("message box")));
    }

    void textThatDoesNotMatchFails()
    {
        // The scripted text "saved" does not match "Failed.", so one failure is recorded for the
        // call.
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok, QStringLiteral("saved"));
        QEXPECT_FAIL("", "the message shown is not the one scripted", Continue);
        QCOMPARE(msgBox(QStringLiteral("Failed.")), MsgResult::Ok);
        QCOMPARE(p.failures().size(), 1);
    }

    // The driver receives the dialog while it is shown and works on its widgets. Whatever it
    // returns is what execDialog hands back, and the logged text is the dialog's object name.
    void dialogIsDrivenByItsWidgets()
    {
        auto& p = ScriptedPrompter::current();
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("frmTest"));
        auto* box = new QLineEdit(&dialog);
        box->setObjectName(QStringLiteral("Text1"));
        p.expectDialog([](QDialog* d) {
            // Wrapped in an immediately invoked lambda because QVERIFY returns from the function
            // it sits in, and the driver itself must return an int.
            [&] { QVERIFY(d->isVisible()); }();
            d->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("typed"));
            d->accept();
            return d->result();
        });
        QCOMPARE(Prompter::instance().execDialog(&dialog), int(QDialog::Accepted));
        QCOMPARE(box->text(), QStringLiteral("typed"));
        // accept() inside the driver hides the dialog, so it is no longer visible once execDialog
        // returns.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(p.last().text, QStringLiteral("frmTest"));

        // A driver that only answers leaves the dialog hidden with that result.
        p.expectDialog([](QDialog*) { return int(QDialog::Rejected); });
        QCOMPARE(Prompter::instance().execDialog(&dialog), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // The value the driver returned is also stored as the dialog's result().
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // A popup entry can be scripted by its text without the & marker or by its object name. The
    // chosen action is returned and its triggered signal fires once.
    void popupChoosesAndTriggersAnAction()
    {
        auto& p = ScriptedPrompter::current();
        QMenu menu;
        menu.setObjectName(QStringLiteral("mnuTest"));
        QAction* del = menu.addAction(QStringLiteral("&Delete"));
        QAction* edit = menu.addAction(QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("mnuEdit"));
        edit->setEnabled(false);
        QSignalSpy triggered(del, &QAction::triggered);

        p.expectPopup(QStringLiteral("Delete"));
        QCOMPARE(Prompter::instance().popupMenu(&menu, QPoint()), del);
        QCOMPARE(triggered.count(), 1);
        // Only "Delete" is logged among the actions, although the menu also holds the disabled
        // "Edit".
        QCOMPARE(p.last().actions, QStringList{QStringLiteral("Delete")});
        QCOMPARE(p.last().text, QStringLiteral("mnuTest"));

        // A dismissed popup returns nullptr.
        p.expectPopupDismissed();
        QCOMPARE(Prompter::instance().popupMenu(&menu, QPoint()), nullptr);

        // Naming a disabled entry returns nullptr and records a failure that mentions "disabled".
        p.expectPopup(QStringLiteral("mnuEdit"));
        QEXPECT_FAIL("", "a disabled entry cannot be chosen", Continue);
        QCOMPARE(Prompter::instance().popupMenu(&menu, QPoint()), nullptr);
        QVERIFY(p.failures().last().contains(QStringLiteral("disabled")));
    }

    // Help calls need no script: showHelp returns true, and both it and closeHelp are logged
    // without recording any failure.
    void helpIsRecordedNotQueued()
    {
        auto& p = ScriptedPrompter::current();
        QVERIFY(Prompter::instance().showHelp(QStringLiteral("/x/Vamoris.hlp"),
                                              HelpCommand::Context, 1234));
        Prompter::instance().closeHelp();
        QVERIFY(p.failures().isEmpty());
        // exchanges() with a kind filters the log to exchanges of that kind.
        const auto help = p.exchanges(ScriptedPrompter::Kind::Help);
        QCOMPARE(help.size(), 1);
        QCOMPARE(help.first().context, 1234);
        QCOMPARE(p.last().kind, ScriptedPrompter::Kind::CloseHelp);
    }

    // A semicolon-separated list becomes a space-separated one in which each letter becomes a
    // [lower upper] class. "*.*" becomes "*", and other characters such as "$" and digits stay as
    // they are.
    void anyCasePatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension") << "*.mdb"
                                   << "*.[mM][dD][bB]";
        QTest::newRow("every file") << "*.*"
                                    << "*";
        QTest::newRow("several") << "*.hlp;*.txt"
                                 << "*.[hH][lL][pP] *.[tT][xX][tT]";
        QTest::newRow("digits stay") << "*.$$1"
                                     << "*.$$1";
    }
    void anyCasePatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(anyCasePattern(pattern), expected);
        // Only the first space-separated pattern is turned into a regular expression. For "*.mdb"
        // it must accept the extension in any case and reject a different last letter.
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
            anyCasePattern(pattern).split(QLatin1Char(' ')).first()));
        if (pattern == QLatin1String("*.mdb")) {
            QVERIFY(re.match(QStringLiteral("VAMORIS.MDB")).hasMatch());
            QVERIFY(re.match(QStringLiteral("vamoris.Mdb")).hasMatch());
            QVERIFY(!re.match(QStringLiteral("vamoris.mdx")).hasMatch());
        }
    }

    void fileDialogFilterKeepsItsDescription()
    {
        const FileFilter f{QStringLiteral("Microsoft Access Baze Podataka (*.mdb)"),
                           QStringLiteral("*.mdb")};
        // The any-case pattern is appended in parentheses after the whole description, even though
        // the description already names the plain pattern.
        QCOMPARE(QtPrompter::nameFilter(f),
                 QStringLiteral("Microsoft Access Baze Podataka (*.mdb) (*.[mM][dD][bB])"));
    }

    // The scheme is recognised in any case, and a drive-letter path is still a file despite its
    // colon.
    void addressesAndFiles_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("address");
        QTest::newRow("web") << "http://www.example.com" << true;
        QTest::newRow("web capitals") << "HTTP://WWW.EXAMPLE.COM" << true;
        QTest::newRow("mail") << "mailto:a@b.rs" << true;
        QTest::newRow("unix file") << "/tmp/report.txt" << false;
        QTest::newRow("drive letter") << "C:\\data\\report.txt" << false;
    }
    void addressesAndFiles()
    {
        QFETCH(QString, target);
        QFETCH(bool, address);
        // isAddress is a static check on the text alone; no target is opened.
        QCOMPARE(QtPrompter::isAddress(target), address);
    }

    void missingFileIsNotFoundWithoutTrying()
    {
        QtPrompter qt;
        // Built under the test's root folder, so the path is absolute and known not to exist.
        const QString missing = QDir(TestMain::root()).filePath(QStringLiteral("nowhere.txt"));
        // A missing file gives FileNotFound.
        QCOMPARE(qt.openTarget(missing), OpenTargetResult::FileNotFound);
    }

    // Each row uses a scheme other than web or mail, and each must give Failed.
    void onlyWebAndMailAddressesOpen_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("local file by address") << "file:///etc/passwd";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("network share") << "smb://server/share";
    }
    void onlyWebAndMailAddressesOpen()
    {
        QFETCH(QString, target);
        QtPrompter qt;
        QCOMPARE(qt.openTarget(target), OpenTargetResult::Failed);
    }

    // Two true calls leave a single override cursor, so one false call removes it entirely. A
    // second false leaves the override stack empty rather than popping further.
    void waitPointerIsOneStateNotAStack()
    {
        QtPrompter qt;
        qt.setWaitCursor(true);
        qt.setWaitCursor(true);
        QVERIFY(qt.waitCursor());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        qt.setWaitCursor(false);
        QVERIFY(!qt.waitCursor());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        qt.setWaitCursor(false);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Return presses the default button. Escape gives No on YesNo, Cancel on OkCancel and Ok when
    // Ok is the only button. The title column checks that the given title is shown as passed.
    void messageBoxButtons_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgResult>("defaultButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<MsgResult>("expected");
        QTest::addColumn<QString>("title");
        QTest::newRow("enter presses the default No")
            << MsgButtons::YesNo << MsgResult::No << int(Qt::Key_Return) << MsgResult::No
            << "Dorvanel";
        QTest::newRow("enter presses the default Yes")
            << MsgButtons::YesNo << MsgResult::Yes << int(Qt::Key_Return) << MsgResult::Yes << "T";
        QTest::newRow("escape on yes/no is No")
            << MsgButtons::YesNo << MsgResult::Yes << int(Qt::Key_Escape) << MsgResult::No << "T";
        QTest::newRow("escape on ok/cancel is Cancel")
            << MsgButtons::OkCancel << MsgResult::Ok << int(Qt::Key_Escape) << MsgResult::Cancel
            << "T";
        QTest::newRow("escape on ok is Ok")
            << MsgButtons::Ok << MsgResult::Ok << int(Qt::Key_Escape) << MsgResult::Ok << "T";
    }
    void messageBoxButtons()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgResult, defaultButton);
        QFETCH(int, key);
        QFETCH(MsgResult, expected);
        QFETCH(QString, title);
        QtPrompter qt;
        QString shownTitle;
        QString shownText;
        // Answered from the event loop that the box runs, as soon as it is up.
        QTimer::singleShot(0, [&] {
            // The active modal widget is the box that message() opened. If none is up, the lambda
            // returns, and the title and text checks then fail.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownTitle = box->windowTitle();
            shownText = box->text();
            // The key travels through the data table as an int and is cast back to Qt::Key here.
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(
            qt.message(QStringLiteral("Text"), title, MsgIcon::Exclamation, buttons, defaultButton),
            expected);
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownText, QStringLiteral("Text"));
    }

    void messageTextIsShownAsWritten()
    {
        // A name or error text that looks like markup is shown as it is.
        QtPrompter qt;
        // The text holds tags, an ampersand and a CRLF line break. Under Qt::AutoText the box
        // could render the tags, so the format must come back as PlainText.
        const QString text = QStringLiteral("Kupac <b>Marko</b> & <i>Ana</i>\r\nRed dva");
        // Starts as AutoText, so the check fails if the timer never found a box.
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            format = box->textFormat();
            QTest::keyClick(box, Qt::Key_Return);
        });
        qt.message(text, QStringLiteral("T"), MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok);
        QCOMPARE(format, Qt::PlainText);
    }

    // A long prompt (the one for a new document number) wraps: the box stays a
    // dialog's width and shows the whole prompt.
    void aLongPromptWraps()
    {
        QtPrompter qt;
        const QString prompt = LoadResStringEx(57007);
        QSize size;
        bool whole = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            size = box->size();
            // The first label in the box is taken to be the one showing the prompt.
            const auto* label = box->findChild<QLabel*>();
            // whole is true only if the label shows the exact prompt and is at least as tall as
            // its wrapped text needs at its current width.
            whole = label && label->text() == prompt &&
                    label->height() >= label->heightForWidth(label->width());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        qt.input(prompt, LoadResStringEx(57008), QStringLiteral("0"));
        // A default-constructed QSize is invalid, so this also fails if no box was seen; the
        // message prints the size that was measured.
        QVERIFY2(size.isValid() && size.width() <= 600,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QVERIFY(whole);
    }

    // Escape cancels and gives an empty string, not the default, while Return accepts the
    // prefilled default unchanged.
    void inputCancelGivesEmptyText()
    {
        QtPrompter qt;
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(qt.input(QStringLiteral("Prompt"), QStringLiteral("T"), QStringLiteral("default")),
                 QString());
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                QTest::keyClick(w, Qt::Key_Return);
        });
        QCOMPARE(qt.input(QStringLiteral("Prompt"), QStringLiteral("T"), QStringLiteral("default")),
                 QStringLiteral("default"));
    }
};

DORVANEL_TEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
