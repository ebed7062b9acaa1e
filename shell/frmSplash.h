#pragma once

#include <QDialog>

class QLabel;
class QTimer;

/// The splash window of the start-up, and the About box of the Help menu. One
/// instance at a time, reached through instance(). The window never closes itself:
/// DistroySplashForm() unloads it (from its own click and timer, the main window's
/// start-up continuation, the tip window and the About command).
class frmSplash : public QDialog
{
    Q_OBJECT

public:
    /// The loaded splash window, or null.
    static frmSplash* instance();
    /// Loads the window when it is not loaded (owner: the window to centre over).
    static frmSplash* Load(QWidget* owner = nullptr);
    /// Unloads the splash window and releases it; nothing happens when it is gone.
    static void DistroySplashForm();

    /// Start-up: loads the window, shows it without waiting and paints it at once.
    static frmSplash* ShowSplash();
    /// The About command: a fresh window over owner, modal until a click closes it.
    static void ShowAbout(QWidget* owner);

    bool OpenedAsAbout() const { return m_openedAsAbout; }
    void setOpenedAsAbout(bool value) { m_openedAsAbout = value; }

    /// Arms Timer1 to close the window after ms milliseconds (at least 1).
    void armTimer(int ms);

    /// The version text: major, minor and revision joined by ".".
    static QString versionText();

    /// Closes the window once: Timer1's interval is 0 until the start-up arms it.
    QTimer* Timer1 = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    explicit frmSplash(QWidget* owner);
    ~frmSplash() override;
    void Form_Load();
    void clicked();

    bool m_openedAsAbout = false;
    QLabel* Image1[2] = {};
    QLabel* Label1 = nullptr;
};
