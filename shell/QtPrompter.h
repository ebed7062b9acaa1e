#pragma once

#include "shell/core/Prompter.h"

/// The prompter of the running program: Qt's message boxes, input and file dialogs,
/// the desktop's associated programs, the help viewer and the override cursor.
class QtPrompter : public Prompter
{
public:
    QtPrompter() = default;
    ~QtPrompter() override;

    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                      MsgResult defaultButton) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
    std::optional<QString> saveFile(const QString& title, const QList<FileFilter>& filters,
                                    const QString& initialPath) override;
    std::optional<QString> openFile(const QString& title, const QList<FileFilter>& filters,
                                    const QString& initialFolder, bool mustExist) override;
    /// Web (http, https) and mail addresses, and existing files; other addresses fail.
    OpenTargetResult openTarget(const QString& target) override;
    // Defined with the help viewer (QtPrompterHelp.cpp).
    bool showHelp(const QString& helpFile, HelpCommand command, int context = 0) override;
    bool showHelpPopup(const QString& helpFile, int context, const QPoint& globalPos) override;
    void closeHelp() override;
    void setWaitCursor(bool on) override;
    bool waitCursor() const override { return m_wait; }
    int execDialog(QDialog* dialog) override;
    QAction* popupMenu(QMenu* menu, const QPoint& globalPos) override;

    /// The name filter the file dialog shows for one filter: its description as given,
    /// with patterns that match in any letter case.
    static QString nameFilter(const FileFilter& filter);
    /// Whether target is an address (http:, https:, mailto:, ...) rather than a file.
    static bool isAddress(const QString& target);

private:
    bool m_wait = false;
};
