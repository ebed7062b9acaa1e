/*
 * Implements the test prompter. The expect* calls append Answers to m_queue, and each Prompter
 * call builds an Exchange describing what the code showed. take() matches that Exchange by kind
 * against the head of the queue, logs it, and fails the running test on a mismatch, so the call
 * returns either the scripted answer or a fallback that lets the code continue. Help, closing help
 * and the wait cursor bypass the queue. reset() clears all of this state between tests, and the
 * menu helpers search and list actions recursively through submenus.
 */
#include "tests/support/ScriptedPrompter.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

QString plainText(const QAction* a)
{
    // Removing every '&' lets "&Delete" match "Delete"; a doubled "&&" loses both characters.
    QString t = a->text();
    t.remove(QLatin1Char('&'));
    return t;
}

/// The enabled action named name (objectName or text without "&"), also in submenus.
QAction* findAction(QMenu* menu, const QString& name, QAction** disabled)
{
    // The search is depth-first in menu order, and the first enabled, visible match wins. A match
    // that is disabled or hidden is remembered in *disabled (the last one seen), so the caller can
    // say why nothing was chosen.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->objectName() == name || plainText(a) == name) {
            if (a->isEnabled() && a->isVisible())
                return a;
            *disabled = a;
        }
        // A submenu is searched after its own entry has been compared, so an enabled entry that
        // opens a submenu can itself be the result.
        if (QMenu* sub = a->menu()) {
            if (QAction* found = findAction(sub, name, disabled))
                return found;
        }
    }
    return nullptr;
}

void listActions(QMenu* menu, QStringList& out)
{
    // Hidden entries are skipped together with their whole submenu. Submenus are flattened, so
    // only enabled leaf actions end up in out, which feeds Exchange::actions and the failure text
    // of popupMenu.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        if (QMenu* sub = a->menu())
            listActions(sub, out);
        else if (a->isEnabled())
            out << plainText(a);
    }
}

} // namespace

ScriptedPrompter::ScriptedPrompter() = default;
ScriptedPrompter::~ScriptedPrompter() = default;

ScriptedPrompter& ScriptedPrompter::current()
{
    // dynamic_cast gives null when another Prompter subclass is installed; aborting avoids handing
    // back a reference of the wrong type.
    auto* p = dynamic_cast<ScriptedPrompter*>(&Prompter::instance());
    if (!p) {
        std::fputs("ScriptedPrompter::current(): the installed prompter is not scripted\n", stderr);
        std::abort();
    }
    return *p;
}

QString ScriptedPrompter::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Message:
        return QStringLiteral("message box");
    case Kind::Input:
        return QStringLiteral("input box");
    case Kind::OpenFile:
        return QStringLiteral("open-file dialog");
    case Kind::OpenTarget:
        return QStringLiteral("opening of a file or address");
    case Kind::Dialog:
        return QStringLiteral("modal dialog");
    case Kind::Popup:
        return QStringLiteral("context menu");
    case Kind::Help:
        return QStringLiteral("help");
    case Kind::CloseHelp:
        return QStringLiteral("closing of help");
    }
    // Reached only for a value outside the enum, which yields an empty name.
    return {};
}

void ScriptedPrompter::expectMessage(MsgResult answer, const QString& textContains)
{
    Answer a{Kind::Message};
    a.message = answer;
    a.contains = textContains;
    m_queue << a;
}

void ScriptedPrompter::expectMessage(MsgResult answer, const QString& textContains,
                                     std::function<void()> whileShown)
{
    expectMessage(answer, textContains);
    // The overload queues the plain answer first and then attaches the callback to that entry, the
    // last one in the queue.
    m_queue.last().whileShown = std::move(whileShown);
}

void ScriptedPrompter::expectInput(const QString& text, const QString& promptContains)
{
    Answer a{Kind::Input};
    a.text = text;
    a.contains = promptContains;
    m_queue << a;
}

void ScriptedPrompter::expectOpenFile(const std::optional<QString>& path)
{
    Answer a{Kind::OpenFile};
    a.file = path;
    m_queue << a;
}

void ScriptedPrompter::expectOpenTarget(OpenTargetResult result)
{
    Answer a{Kind::OpenTarget};
    a.target = result;
    m_queue << a;
}

void ScriptedPrompter::expectDialog(std::function<int(QDialog*)> driver)
{
    Answer a{Kind::Dialog};
    a.driver = std::move(driver);
    m_queue << a;
}

void ScriptedPrompter::expectPopup(const QString& action)
{
    Answer a{Kind::Popup};
    a.text = action;
    m_queue << a;
}

void ScriptedPrompter::expectPopupDismissed()
{
    Answer a{Kind::Popup};
    a.dismiss = true;
    m_queue << a;
}

QString ScriptedPrompter::pending() const
{
    QStringList out;
    for (const Answer& a : m_queue) {
        QString s = QStringLiteral("unused answer for a ") + kindName(a.kind);
        if (!a.contains.isEmpty())
            s += QStringLiteral(" containing \"") + a.contains + QLatin1Char('"');
        // A dismissing popup answer has no action to show, so only choosing answers name one.
        if (a.kind == Kind::Popup && !a.dismiss)
            s += QStringLiteral(" choosing \"") + a.text + QLatin1Char('"');
        out << s;
    }
    return out.join(QLatin1Char('\n'));
}

void ScriptedPrompter::reset()
{
    m_queue.clear();
    m_log.clear();
    m_failures.clear();
    m_wait = false;
    // The help answer returns to its default of true, so a setHelpResult(false) does not leak into
    // the next test.
    m_helpResult = true;
}

QList<ScriptedPrompter::Exchange> ScriptedPrompter::exchanges(Kind kind) const
{
    QList<Exchange> out;
    for (const Exchange& e : m_log) {
        if (e.kind == kind)
            out << e;
    }
    return out;
}

ScriptedPrompter::Exchange ScriptedPrompter::last() const
{
    // The default Exchange has kind Message and empty text.
    return m_log.isEmpty() ? Exchange{} : m_log.last();
}

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Exchange& e : m_log) {
        if (e.kind == Kind::Message)
            out << e.text;
    }
    return out;
}

void ScriptedPrompter::fail(const QString& why)
{
    m_failures << why;
    if (!QTest::currentTestFunction()) {
        // Outside any test function (static teardown): nothing to fail, so say it.
        std::fprintf(stderr, "ScriptedPrompter: %s\n", qPrintable(why));
        return;
    }
    // Marks the running test failed (or expected-failed) and lets the code go on with
    // the safe answer, so nothing blocks.
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

std::optional<ScriptedPrompter::Answer> ScriptedPrompter::take(Kind kind, Exchange& ex)
{
    ex.kind = kind;
    // The description is built before any check so that every failure message quotes what was
    // actually shown.
    const QString shown = kindName(kind) + QStringLiteral(": \"") + ex.text + QLatin1Char('"');
    if (m_queue.isEmpty()) {
        ex.expected = false;
        m_log << ex;
        fail(QStringLiteral("Unexpected ") + shown);
        return std::nullopt;
    }
    // On a kind mismatch the queue is left untouched, so the expected answer stays for a later
    // exchange and pending() still lists it.
    if (m_queue.first().kind != kind) {
        ex.expected = false;
        m_log << ex;
        fail(QStringLiteral("Expected a ") + kindName(m_queue.first().kind) +
             QStringLiteral(", got a ") + shown);
        return std::nullopt;
    }
    // An answer whose text check fails is still consumed and returned, so the test fails but the
    // code under test proceeds with the scripted choice.
    Answer a = m_queue.takeFirst();
    m_log << ex;
    if (!a.contains.isEmpty() && !ex.text.contains(a.contains)) {
        fail(QStringLiteral("The ") + shown + QStringLiteral(" does not contain \"") + a.contains +
             QLatin1Char('"'));
    }
    return a;
}

MsgResult ScriptedPrompter::message(const QString& text, const QString& title, MsgIcon icon,
                                    MsgButtons buttons, MsgResult defaultButton)
{
    Exchange ex;
    ex.text = text;
    ex.title = title;
    ex.icon = icon;
    ex.buttons = buttons;
    ex.defaultButton = defaultButton;
    const auto a = take(Kind::Message, ex);
    // Fallback answer: Ok for an Ok-only box, No for Yes/No, and Cancel for Ok/Cancel and
    // Yes/No/Cancel.
    const MsgResult safe = buttons == MsgButtons::Ok      ? MsgResult::Ok
                           : buttons == MsgButtons::YesNo ? MsgResult::No
                                                          : MsgResult::Cancel;
    if (!a)
        return safe;
    // For a Yes/No/Cancel box every answer except Ok fits; for example, Cancel scripted against a
    // Yes/No box fails and returns No.
    const bool fits = [&] {
        switch (buttons) {
        case MsgButtons::Ok:
            return a->message == MsgResult::Ok;
        case MsgButtons::OkCancel:
            return a->message == MsgResult::Ok || a->message == MsgResult::Cancel;
        case MsgButtons::YesNo:
            return a->message == MsgResult::Yes || a->message == MsgResult::No;
        case MsgButtons::YesNoCancel:
            return a->message != MsgResult::Ok;
        }
        return false;
    }();
    if (!fits) {
        fail(
            QStringLiteral("The scripted answer is not one of the buttons of the message box: \"") +
            text + QLatin1Char('"'));
        return safe;
    }
    // whileShown runs only once the answer is known to fit, just before the answer is returned.
    if (a->whileShown)
        a->whileShown();
    return a->message;
}

QString ScriptedPrompter::input(const QString& prompt, const QString& title,
                                const QString& defaultText)
{
    Exchange ex;
    ex.text = prompt;
    ex.title = title;
    ex.defaultText = defaultText;
    const auto a = take(Kind::Input, ex);
    // Without an answer the result is an empty string, which expectInput treats as Cancel.
    return a ? a->text : QString();
}

std::optional<QString> ScriptedPrompter::openFile(const QString& title,
                                                  const QList<FileFilter>& filters,
                                                  const QString& initialFolder, bool mustExist)
{
    Exchange ex;
    // The title doubles as the exchange's text, so it appears in failure messages and can be
    // matched.
    ex.text = title;
    ex.title = title;
    ex.filters = filters;
    ex.initialFolder = initialFolder;
    ex.mustExist = mustExist;
    const auto a = take(Kind::OpenFile, ex);
    return a ? a->file : std::nullopt;
}

OpenTargetResult ScriptedPrompter::openTarget(const QString& target)
{
    Exchange ex;
    ex.text = target;
    const auto a = take(Kind::OpenTarget, ex);
    return a ? a->target : OpenTargetResult::Failed;
}

bool ScriptedPrompter::showHelp(const QString& helpFile, HelpCommand command, int context)
{
    Exchange ex;
    // Help is never queued: it is logged as expected and answered with m_helpResult.
    ex.kind = Kind::Help;
    ex.text = helpFile;
    ex.helpCommand = command;
    ex.context = context;
    m_log << ex;
    return m_helpResult;
}

void ScriptedPrompter::closeHelp()
{
    Exchange ex;
    ex.kind = Kind::CloseHelp;
    m_log << ex;
}

int ScriptedPrompter::execDialog(QDialog* dialog)
{
    Exchange ex;
    // The dialog is named by its objectName, or by its class name when that is empty, for the log
    // and for failure messages.
    ex.text = dialog ? (dialog->objectName().isEmpty()
                            ? QString::fromLatin1(dialog->metaObject()->className())
                            : dialog->objectName())
                     : QString();
    if (dialog && !dialog->windowTitle().isEmpty())
        ex.title = dialog->windowTitle();
    const auto a = take(Kind::Dialog, ex);
    // A null dialog still consumes a matching answer but returns Rejected without running the
    // driver.
    if (!a || !dialog)
        return QDialog::Rejected;
    // Showing the dialog without exec lets the driver interact with it synchronously; a missing
    // driver means Rejected.
    dialog->show();
    const int result = a->driver ? a->driver(dialog) : int(QDialog::Rejected);
    // If the driver has already hidden the dialog, for example through accept(), the result the
    // dialog set stays as it is; otherwise the driver's value is stored and the dialog is hidden.
    // Either way the driver's value is what gets returned.
    if (dialog->isVisible()) {
        dialog->setResult(result);
        dialog->hide();
    }
    return result;
}

QAction* ScriptedPrompter::popupMenu(QMenu* menu, const QPoint&)
{
    Exchange ex;
    if (menu) {
        ex.text = menu->objectName().isEmpty() ? menu->title() : menu->objectName();
        listActions(menu, ex.actions);
    }
    const auto a = take(Kind::Popup, ex);
    // A dismissal, a failed match or a null menu all return no action.
    if (!a || a->dismiss || !menu)
        return nullptr;
    QAction* disabled = nullptr;
    QAction* chosen = findAction(menu, a->text, &disabled);
    if (!chosen) {
        fail(disabled ? QStringLiteral("The context menu's action \"") + a->text +
                            QStringLiteral("\" is disabled")
                      : QStringLiteral("The context menu has no action \"") + a->text +
                            QStringLiteral("\"; it has: ") + ex.actions.join(QStringLiteral(", ")));
        return nullptr;
    }
    // A chosen menu entry is triggered as well as returned, as QMenu::exec does.
    chosen->trigger();
    return chosen;
}
