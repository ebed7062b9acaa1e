#include "shell/QtPrompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace {

QMessageBox::StandardButton toStandard(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

/// The window a box opens over, centred: the dialog in front, else the active window,
/// else the main window. Just after a dialog closed the window manager has not yet
/// given the main window its focus back; a box without an owner would open in the
/// middle of the screen, wherever the main window stands.
QWidget* ownerWindow()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QMainWindow*>(w))
            return w;
    }
    return nullptr;
}

} // namespace

QtPrompter::~QtPrompter()
{
    if (m_wait)
        QApplication::restoreOverrideCursor();
}

MsgResult QtPrompter::message(const QString& text, const QString& title, MsgIcon icon,
                              MsgButtons buttons, MsgResult defaultButton)
{
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::None:
        break;
    case MsgIcon::Information:
        qicon = QMessageBox::Information;
        break;
    case MsgIcon::Exclamation:
        qicon = QMessageBox::Warning;
        break;
    case MsgIcon::Critical:
        qicon = QMessageBox::Critical;
        break;
    case MsgIcon::Question:
        qicon = QMessageBox::Question;
        break;
    }
    QMessageBox::StandardButtons std;
    MsgResult escape = MsgResult::Cancel;
    switch (buttons) {
    case MsgButtons::Ok:
        std = QMessageBox::Ok;
        escape = MsgResult::Ok;
        break;
    case MsgButtons::OkCancel:
        std = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MsgButtons::YesNo:
        std = QMessageBox::Yes | QMessageBox::No;
        escape = MsgResult::No;
        break;
    case MsgButtons::YesNoCancel:
        std = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(qicon, title, text, std, ownerWindow());
    // Messages carry names and error texts as they are; none of them is markup.
    box.setTextFormat(Qt::PlainText);
    if (std & toStandard(defaultButton))
        box.setDefaultButton(toStandard(defaultButton));
    box.setEscapeButton(toStandard(escape));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    default:
        return escape;
    }
}

QString QtPrompter::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    QInputDialog dialog(ownerWindow());
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // A long prompt wraps, so that the box keeps a dialog's width instead of the
    // prompt's length on one line.
    if (auto* label = dialog.findChild<QLabel*>()) {
        label->setWordWrap(true);
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 50);
    }
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QString QtPrompter::nameFilter(const FileFilter& filter)
{
    // The dialog reads the patterns from the last parenthesised group and, with the
    // details hidden, shows the description before it, as given.
    return filter.description + QStringLiteral(" (") + anyCasePattern(filter.pattern) +
           QLatin1Char(')');
}

std::optional<QString> QtPrompter::openFile(const QString& title, const QList<FileFilter>& filters,
                                            const QString& initialFolder, bool mustExist)
{
    QFileDialog dialog(ownerWindow(), title, initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    QStringList names;
    for (const FileFilter& f : filters)
        names << nameFilter(f);
    if (!names.isEmpty())
        dialog.setNameFilters(names);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

std::optional<QString> QtPrompter::saveFile(const QString& title, const QList<FileFilter>& filters,
                                            const QString& initialPath)
{
    QFileDialog dialog(ownerWindow(), title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList names;
    for (const FileFilter& f : filters)
        names << nameFilter(f);
    if (!names.isEmpty())
        dialog.setNameFilters(names);
    if (!filters.isEmpty() && filters.first().pattern.startsWith(QLatin1String("*.")))
        dialog.setDefaultSuffix(filters.first().pattern.mid(2));
    // The name is proposed after the filters: setting a filter replaces the extension
    // of the name already shown by the filter's own ("x.[pP][dD][fF]").
    dialog.selectFile(initialPath);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

bool QtPrompter::isAddress(const QString& target)
{
    // A scheme of two letters or more; "C:" is a drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target.trimmed()).hasMatch();
}

OpenTargetResult QtPrompter::openTarget(const QString& target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return OpenTargetResult::FileNotFound;
    if (isAddress(t)) {
        const QUrl url(t);
        // Addresses come from record fields: only web pages and mail are opened, never
        // a scheme that could start some other program or reach local files.
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
             scheme != QLatin1String("mailto")))
            return OpenTargetResult::Failed;
        return QDesktopServices::openUrl(url) ? OpenTargetResult::Opened : OpenTargetResult::Failed;
    }
    const QFileInfo info(t);
    if (!info.exists())
        return OpenTargetResult::FileNotFound;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return OpenTargetResult::Opened;
    // The file is there, so the likely reason is that nothing opens files of its kind.
    return OpenTargetResult::NoAssociation;
}

void QtPrompter::setWaitCursor(bool on)
{
    if (on == m_wait)
        return;
    m_wait = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int QtPrompter::execDialog(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    return dialog->exec();
}

QAction* QtPrompter::popupMenu(QMenu* menu, const QPoint& globalPos)
{
    if (!menu)
        return nullptr;
    return menu->exec(globalPos);
}
