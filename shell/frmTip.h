#pragma once

#include <QDialog>
#include <QRandomGenerator>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

/// The tip of the day: one hint at a time from tipoftheday.txt in the program's
/// folder (else the one installed with the program). Shown modally by the main window
/// (Prompter::instance().execDialog) when ShowTipsAtStartup is on; the two check boxes write their
/// settings at once. Object names: lblTipText, cmdNextTip, cmdPreviousTip, cmdOK,
/// chkLoadTipsAtStartup, chkShowTipsAtRandom.
class frmTip : public QDialog
{
    Q_OBJECT

public:
    explicit frmTip(QWidget* owner = nullptr);

    /// Reads the tips file at path and shows the first tip. False with ErrText "" when
    /// the path is empty or nothing stands there; false with ErrText set, naming the
    /// file, when it is no regular file (a folder, a FIFO), a link that is not followed
    /// or leads nowhere, or when reading failed.
    bool LoadTips(QString& ErrText, const QString& path);
    /// Shows the tip at CurrentTip; nothing while there are no tips.
    void DisplayCurrentTip();

    /// The tips, in file order, and the 1-based number of the one shown (0: none).
    const QStringList& tips() const { return Tips; }
    int currentTip() const { return CurrentTip; }
    bool unloadOnActivate() const { return UnloadOnActivate; }

    /// Reads a tips file's text: UTF-8 when the bytes are valid UTF-8, otherwise
    /// Windows-1250. Every line is one tip, empty lines included.
    static QStringList splitTips(const QByteArray& bytes);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void NextTip();
    void PreviousTip();
    void chkLoadTipsAtStartup_Click();
    void chkShowTipsAtRandom_Click();
    void showLabelText(const QString& text);

    QStringList Tips;
    int CurrentTip = 0;
    bool UnloadOnActivate = false;
    QRandomGenerator m_random;

    QLabel* Label1 = nullptr;
    QLabel* lblTipText = nullptr;
    QLabel* Picture1 = nullptr;
    QPushButton* cmdNextTip = nullptr;
    QPushButton* cmdPreviousTip = nullptr;
    QPushButton* cmdOK = nullptr;
    QCheckBox* chkLoadTipsAtStartup = nullptr;
    QCheckBox* chkShowTipsAtRandom = nullptr;
};
