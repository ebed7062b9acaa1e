// Locating the help file and opening files or addresses in their associated programs.

#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kHelpFileName = QStringLiteral("Vamoris.hlp");

/// A file (not a folder) stands at path; hidden and read-only files count.
bool helpFileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

bool FindHelpFile()
{
    Prompter& prompter = Prompter::instance();
    const bool rememberedWait = prompter.waitCursor();
    try {
        int question = 163; // the file is missing
        QString path =
            SettingsStore::read(QStringLiteral("Settings"), QStringLiteral("HelpFilePath"),
                                programDataFile(kHelpFileName));
        for (;;) {
            if (helpFileExists(path)) {
                if (GetFileName(path).compare(kHelpFileName, Qt::CaseInsensitive) == 0) {
                    // The pointer goes back only when this routine had set the arrow.
                    if (!prompter.waitCursor())
                        prompter.setWaitCursor(rememberedWait);
                    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("HelpFilePath"),
                                         path);
                    HelpFilePath = path;
                    return true;
                }
                question = 165; // some other file
            } else {
                prompter.setWaitCursor(false);
            }

            if (msgBox(LoadResStringEx(question), MsgIcon::Exclamation, MsgButtons::YesNo,
                       MsgResult::Yes) != MsgResult::Yes)
                break;

            const QList<FileFilter> filters{
                {QStringLiteral("Microsoft Windows Help Files (*.hlp)"), QStringLiteral("*.hlp")},
                {QStringLiteral("Svi Fajlovi (*.*)"), QStringLiteral("*.*")},
            };
            const std::optional<QString> picked =
                prompter.openFile(LoadResStringEx(158), filters, programFolder(), true);
            if (!picked)
                break;
            path = picked->trimmed();
            question = 164; // a picked path with no file, or under another name (below)
        }
    } catch (...) {
        // Any failure counts as "help not available"; the caller simply opens no help.
    }
    prompter.setWaitCursor(rememberedWait);
    return false;
}

bool ShellOpen(QWidget* owner, const QString& target)
{
    Q_UNUSED(owner);
    int message = 147;
    QString where;
    try {
        switch (Prompter::instance().openTarget(target)) {
        case OpenTargetResult::Opened:
            return true;
        case OpenTargetResult::NoAssociation:
            message = 143;
            // The file was written: where it lies lets the person open it by hand.
            where = QStringLiteral("\r\n\r\n") +
                    QDir::toNativeSeparators(QFileInfo(target.trimmed()).absoluteFilePath());
            break;
        case OpenTargetResult::FileNotFound:
            message = 134;
            break;
        case OpenTargetResult::Failed:
            message = 147;
            break;
        }
    } catch (...) {
        message = 147;
    }
    try {
        msgBox(LoadResStringEx(message) + where, MsgIcon::Critical, MsgButtons::Ok, MsgResult::Ok);
    } catch (...) {
        // The message itself could not be shown; the caller still learns of the failure.
    }
    return false;
}
