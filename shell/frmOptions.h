#pragma once

#include "widgets/WindowPlace.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

/// The Options dialog: the program-wide settings, the firm's data and four options
/// that the main window keeps (handed in and back through the properties).
///
/// Use: create it, set the four properties, call Display() (modal, through the
/// Prompter seam), read Cancelled() and, when false, the four properties back; then
/// delete it. Object names for tests: SSTab1, Check1_0..6, Text1_0..2, Text2_0..12,
/// Label1_0..2, Command1_0..4.
class frmOptions : public QDialog
{
    Q_OBJECT

public:
    explicit frmOptions(QWidget* owner = nullptr);
    ~frmOptions() override;

    bool AlwaysCreateBackupDB() const { return m_alwaysCreateBackupDB; }
    void setAlwaysCreateBackupDB(bool value) { m_alwaysCreateBackupDB = value; }
    bool Cancelled() const { return m_cancelled; }
    /// Loads the window (first time) and shows it modally; returns when it is hidden.
    void Display();
    qint16 DueDateDiff() const { return m_dueDateDiff; }
    void setDueDateDiff(qint16 value) { m_dueDateDiff = value; }
    bool ShowFilterStatistics() const { return m_showFilterStatistics; }
    void setShowFilterStatistics(bool value) { m_showFilterStatistics = value; }
    qint16 DefaultGST() const { return m_defaultGST; }
    void setDefaultGST(qint16 value) { m_defaultGST = value; }

    /// The central bank's exchange-rate list page: setting Settings/ExchangeRatePage,
    /// or the bank's page when the setting is missing or is no web address.
    static QString exchangeRatePage();

    /// The settings keys of the thirteen firm fields, in field order.
    static const QStringList& firmKeys();

    /// What the units button opens (the catalogue's units editor, set by the program
    /// at start); without it the button does nothing.
    static void setUnitsEditor(std::function<void(QWidget* owner)> open);

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void Command1_Click(int index);
    void Check1_5_Click();
    void Text1_Change(int index);
    void focusChanged(QWidget* old, QWidget* now);
    /// The field check's complaint about Text1(index), "" when the value is good.
    QString fieldComplaint(int index) const;
    /// Shows the complaint with the question; Yes puts the field's default in. The
    /// focus goes back into the field.
    void complain(int index, const QString& complaint);
    void tabChanged(int page);
    static std::function<void(QWidget*)>& unitsEditor();
    void drawSeparators(QWidget* page);
    void Draw3DLine(QWidget* page, int X, int Y, int W);
    void savePosition();
    void restorePosition();

    // Values of the object, with their values at creation.
    bool m_alwaysCreateBackupDB = true;
    bool m_cancelled = false;
    qint16 m_dueDateDiff = 5;
    bool m_showFilterStatistics = true;
    qint16 m_defaultGST = 10;

    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_checking = false;
    /// The number field that has the focus (-1: none).
    int m_numberInFocus = -1;
    /// OptionsPosition: an unmoved window writes it back as read.
    WindowPlace m_place;

    QTabWidget* SSTab1 = nullptr;
    QWidget* Picture1[2] = {};
    QCheckBox* Check1[7] = {};
    QLineEdit* Text1[3] = {};
    QLabel* Label1[3] = {};
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame2[3] = {};
    QLabel* Label2[13] = {};
    QLineEdit* Text2[13] = {};
    QPushButton* Command1[5] = {};
};
