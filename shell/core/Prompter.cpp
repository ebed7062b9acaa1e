#include "shell/core/Prompter.h"

#include "data/SingleThread.h"
#include "shell/core/modMain.h"

#include <QStringList>

#include <QtGlobal>

namespace {

/// Answers when nothing was installed: every exchange is refused and logged, so a
/// forgotten install shows up at once instead of blocking or guessing an answer.
class RefusingPrompter final : public Prompter
{
public:
    MsgResult message(const QString& text, const QString&, MsgIcon, MsgButtons buttons,
                      MsgResult) override
    {
        qWarning("No prompter installed; message refused: %s", qPrintable(text));
        switch (buttons) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::YesNo:
            return MsgResult::No;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel:
            break;
        }
        return MsgResult::Cancel;
    }
    QString input(const QString& prompt, const QString&, const QString&) override
    {
        qWarning("No prompter installed; input refused: %s", qPrintable(prompt));
        return {};
    }
    std::optional<QString> openFile(const QString& title, const QList<FileFilter>&, const QString&,
                                    bool) override
    {
        qWarning("No prompter installed; file dialog refused: %s", qPrintable(title));
        return std::nullopt;
    }
    OpenTargetResult openTarget(const QString&) override { return OpenTargetResult::Failed; }
    bool showHelp(const QString&, HelpCommand, int) override { return false; }
    void closeHelp() override {}
    void setWaitCursor(bool on) override { m_wait = on; }
    bool waitCursor() const override { return m_wait; }
    int execDialog(QDialog*) override
    {
        qWarning("No prompter installed; dialog refused");
        return 0; // QDialog::Rejected
    }
    QAction* popupMenu(QMenu*, const QPoint&) override { return nullptr; }

private:
    bool m_wait = false;
};

// The installed prompter is a plain global: every modal exchange happens on the
// program's one thread (the windows and the database share it), which debug builds
// assert.
Prompter* g_installed = nullptr;

void checkThread()
{
    static SingleThreadCheck thread;
    thread.check();
}

} // namespace

Prompter& Prompter::instance()
{
    checkThread();
    static RefusingPrompter refusing;
    return g_installed ? *g_installed : refusing;
}

Prompter* Prompter::install(Prompter* p)
{
    checkThread();
    Prompter* previous = g_installed;
    g_installed = p;
    return previous;
}

MsgResult msgBox(const QString& text, MsgIcon icon, MsgButtons buttons, MsgResult defaultButton)
{
    QString title;
    try {
        title = LoadResStringEx(1);
    } catch (const MissingStringError&) {
        // The title must never cost the message itself.
        title = QStringLiteral("Dorvanel");
    }
    return Prompter::instance().message(text, title, icon, buttons, defaultButton);
}

QString anyCasePattern(const QString& pattern)
{
    QStringList out;
    const QStringList parts = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString part : parts) {
        part = part.trimmed();
        if (part == QLatin1String("*.*")) {
            // Every file, also those without an extension.
            out << QStringLiteral("*");
            continue;
        }
        QString p;
        for (const QChar c : part) {
            const QChar lo = c.toLower();
            const QChar up = c.toUpper();
            if (c.isLetter() && lo != up)
                p += QLatin1Char('[') + lo + up + QLatin1Char(']');
            else
                p += c;
        }
        out << p;
    }
    return out.join(QLatin1Char(' '));
}
