#pragma once

#include <QList>
#include <QString>

#include <optional>

class QDialog;
class QMenu;
class QAction;
class QPoint;
class QWidget;

enum class MsgIcon
{
    None,
    Information,
    Exclamation,
    Critical,
    Question
};
enum class MsgButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel
};
enum class MsgResult
{
    Ok,
    Cancel,
    Yes,
    No
};

struct FileFilter
{
    QString description; ///< "Microsoft Access Baze Podataka (*.mdb)"
    QString pattern;     ///< "*.mdb"
};

/// Why opening a file or address in its associated program failed.
enum class OpenTargetResult
{
    Opened,
    NoAssociation,
    FileNotFound,
    Failed
};

enum class HelpCommand
{
    Context,
    Contents,
    Index,
    PartialKey,
    ContextPopup ///< the short topic of a context number, as a What's This popup
};

/// The one seam for every modal exchange with a person. The program installs the Qt
/// implementation; tests install a scripted one that answers from a queue and fails
/// the test on an exchange it did not expect, so no test ever blocks.
class Prompter
{
public:
    virtual ~Prompter() = default;

    /// The installed prompter (never null once the program or a test set one).
    static Prompter& instance();
    /// Installs p (not owned); returns the previous one.
    static Prompter* install(Prompter* p);

    /// A message box. defaultButton is the button that Enter presses.
    virtual MsgResult message(const QString& text, const QString& title, MsgIcon icon,
                              MsgButtons buttons, MsgResult defaultButton) = 0;
    /// An input box: the text entered, "" on Cancel.
    virtual QString input(const QString& prompt, const QString& title,
                          const QString& defaultText) = 0;
    /// An open-file dialog: the chosen path, nothing when cancelled. Patterns match
    /// file names in any letter case.
    virtual std::optional<QString> openFile(const QString& title, const QList<FileFilter>& filters,
                                            const QString& initialFolder, bool mustExist) = 0;
    /// A save-file dialog: the chosen path, nothing when cancelled. The person confirms
    /// replacing a file that exists. The default asks through openFile (mustExist false),
    /// so scripted prompters answer it as an open-file dialog.
    virtual std::optional<QString> saveFile(const QString& title, const QList<FileFilter>& filters,
                                            const QString& initialPath)
    {
        return openFile(title, filters, initialPath, false);
    }
    /// Opens a file, a web address or an e-mail address in its associated program.
    virtual OpenTargetResult openTarget(const QString& target) = 0;
    /// Opens the help file at a context number (or its contents, index or search).
    virtual bool showHelp(const QString& helpFile, HelpCommand command, int context = 0) = 0;
    /// Shows the short topic of a context number as a What's This popup at a global
    /// position; false when the file has no such topic. The popup closes by itself on
    /// the next click or key. The default asks showHelp with ContextPopup, so stand-ins
    /// record it as a help call.
    virtual bool showHelpPopup(const QString& helpFile, int context, const QPoint& globalPos)
    {
        Q_UNUSED(globalPos);
        return showHelp(helpFile, HelpCommand::ContextPopup, context);
    }
    /// Closes the help viewer when it is open (HELP_QUIT).
    virtual void closeHelp() = 0;
    /// The wait (hourglass) pointer: one global state, set and cleared.
    virtual void setWaitCursor(bool on) = 0;
    virtual bool waitCursor() const = 0;
    /// Shows a dialog modally and returns its result code (QDialog::Accepted or
    /// Rejected). Tests drive or answer the dialog here.
    virtual int execDialog(QDialog* dialog) = 0;
    /// Shows a context menu at a global position and returns the chosen action, or
    /// null when the menu was dismissed.
    virtual QAction* popupMenu(QMenu* menu, const QPoint& globalPos) = 0;
};

/// The wait pointer from construction to destruction, then the pointer as it was.
class WaitPointer
{
public:
    WaitPointer() : m_was(Prompter::instance().waitCursor())
    {
        Prompter::instance().setWaitCursor(true);
    }
    ~WaitPointer() { Prompter::instance().setWaitCursor(m_was); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

private:
    bool m_was;
};

/// Convenience: a message box titled with the program title (string 1).
MsgResult msgBox(const QString& text, MsgIcon icon = MsgIcon::None,
                 MsgButtons buttons = MsgButtons::Ok, MsgResult defaultButton = MsgResult::Ok);

/// A file-name pattern of the open-file dialog ("*.mdb", several joined by ";") as
/// space-separated patterns that match in any letter case ("*.[mM][dD][bB]"); "*.*"
/// becomes "*", every file.
QString anyCasePattern(const QString& pattern);
