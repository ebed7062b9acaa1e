#pragma once

// The prompter that every test runs with (DORVANEL_TEST_MAIN installs it). It answers
// each modal exchange from a queue that the test fills beforehand, records every
// exchange, and fails the running test on one that was not expected (returning the
// safe answer: Cancel/No, "", no file, Rejected, no action), so no test ever blocks.
//
//     auto& p = ScriptedPrompter::current();
//     p.reset();                                        // usually in init()
//     p.expectMessage(MsgResult::Yes, u"delete"_s);    // answer Yes; text must contain "delete"
//     p.expectInput(QStringLiteral("42"));
//     p.expectDialog([](QDialog* d) {                   // drive the dialog a window opens
//         d->findChild<QLineEdit*>(QStringLiteral("Text1_0"))->setText(u"x"_s);
//         return int(QDialog::Accepted);
//     });
//     window.doSomething();
//     QVERIFY2(p.done(), qPrintable(p.pending()));      // every answer was used
//     QCOMPARE(p.last().text, ...);                     // what was shown
//
// Help calls are recorded and answered with helpResult (true) without being queued;
// the wait pointer is a plain state.

#include "shell/core/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;

class ScriptedPrompter : public Prompter
{
public:
    enum class Kind
    {
        Message,
        Input,
        OpenFile,
        OpenTarget,
        Dialog,
        Popup,
        Help,
        CloseHelp
    };

    /// One exchange as it happened.
    struct Exchange
    {
        Kind kind = Kind::Message;
        QString text;  ///< message text, input prompt, target, help file, dialog/menu name
        QString title; ///< message, input and file dialog title
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::Ok;
        MsgResult defaultButton = MsgResult::Ok;
        QString defaultText;       ///< input box default text
        QString initialFolder;     ///< open-file dialog
        QList<FileFilter> filters; ///< open-file dialog
        bool mustExist = false;    ///< open-file dialog
        HelpCommand helpCommand = HelpCommand::Context;
        int context = 0;      ///< help context number
        QStringList actions;  ///< popup menu: the texts of its enabled actions
        bool expected = true; ///< false when the test had not scripted it
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    /// The installed scripted prompter (fails hard when another one is installed).
    static ScriptedPrompter& current();

    // --- Scripting the answers, consumed in order.
    /// A message box answered with answer; when textContains is given, the shown text
    /// must contain it (the test fails otherwise).
    void expectMessage(MsgResult answer, const QString& textContains = {});
    /// The same, and whileShown runs while the message is up (before it is answered), to
    /// look at the windows behind it.
    void expectMessage(MsgResult answer, const QString& textContains,
                       std::function<void()> whileShown);
    /// An input box answered with text ("" stands for Cancel).
    void expectInput(const QString& text, const QString& promptContains = {});
    /// An open-file dialog answered with a path, or cancelled (nullopt).
    void expectOpenFile(const std::optional<QString>& path);
    /// Opening a file or address, with the result to report.
    void expectOpenTarget(OpenTargetResult result = OpenTargetResult::Opened);
    /// A modal dialog. The dialog is shown (not modally) while driver runs; driver
    /// returns the result code (QDialog::Accepted/Rejected, or dialog->result() after
    /// clicking its buttons). The dialog is hidden afterwards.
    void expectDialog(std::function<int(QDialog*)> driver);
    /// A context menu: the action whose objectName or text (without "&") is action is
    /// chosen and triggered. It must exist and be enabled.
    void expectPopup(const QString& action);
    /// A context menu that the person dismisses.
    void expectPopupDismissed();

    /// Answer of every help call (recorded, not queued).
    void setHelpResult(bool result) { m_helpResult = result; }

    // --- Checking.
    /// Every scripted answer has been used.
    bool done() const { return m_queue.isEmpty(); }
    /// The answers still waiting, described ("" when none).
    QString pending() const;
    /// Forgets the queue, the record and the failures; clears the wait pointer.
    void reset();
    const QList<Exchange>& exchanges() const { return m_log; }
    /// The exchanges of one kind, in order.
    QList<Exchange> exchanges(Kind kind) const;
    /// The last exchange (a default one when none happened).
    Exchange last() const;
    /// The texts of the message boxes shown, in order.
    QStringList messages() const;
    /// Failures reported to the test (unexpected or mismatched exchanges).
    const QStringList& failures() const { return m_failures; }

    // --- Prompter.
    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                      MsgResult defaultButton) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
    std::optional<QString> openFile(const QString& title, const QList<FileFilter>& filters,
                                    const QString& initialFolder, bool mustExist) override;
    OpenTargetResult openTarget(const QString& target) override;
    bool showHelp(const QString& helpFile, HelpCommand command, int context = 0) override;
    void closeHelp() override;
    void setWaitCursor(bool on) override { m_wait = on; }
    bool waitCursor() const override { return m_wait; }
    int execDialog(QDialog* dialog) override;
    QAction* popupMenu(QMenu* menu, const QPoint& globalPos) override;

    static QString kindName(Kind kind);

private:
    struct Answer
    {
        Kind kind;
        MsgResult message = MsgResult::Cancel;
        // Brace-initialised with the leading members only; {} says the rest start empty.
        QString text{};     ///< input answer, popup action
        QString contains{}; ///< required part of the shown text
        std::optional<QString> file{};
        OpenTargetResult target = OpenTargetResult::Failed;
        std::function<int(QDialog*)> driver{};
        bool dismiss = false;
        std::function<void()> whileShown{};
    };

    /// Takes the next answer when it is of kind; otherwise fails the test with what
    /// was shown and returns nothing.
    std::optional<Answer> take(Kind kind, Exchange& ex);
    void fail(const QString& why);

    QList<Answer> m_queue;
    QList<Exchange> m_log;
    QStringList m_failures;
    bool m_wait = false;
    bool m_helpResult = true;
};
