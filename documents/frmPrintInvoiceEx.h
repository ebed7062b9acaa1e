#pragma once

#include "documents/InvoiceSource.h"
#include "documents/core/InvoiceDocument.h"
#include "widgets/WindowPlace.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

/// The print dialog of an invoice (OpenType 1) or a pro-forma invoice (0) for the
/// service selected in the main window.
///
/// Use: create it, set OpenType and the source (the main window's customer fields and
/// selected service), call Display() (modal, through the Prompter seam), delete it.
/// Object names for tests: TabStrip1, Picture1_0..1, Text1_0..10, Label1_0..10,
/// Text2_0..12, Check1_0..8, Combo1_0..2, Command1_0..2, Label3_1, Label2, DTPicker1.
class frmPrintInvoiceEx : public QDialog
{
    Q_OBJECT

public:
    explicit frmPrintInvoiceEx(QWidget* owner = nullptr);
    ~frmPrintInvoiceEx() override;

    /// 0 pro-forma invoice, any other value invoice; set before the dialog is shown.
    qint32 OpenType() const { return m_openType; }
    void setOpenType(qint32 type) { m_openType = type; }
    void setSource(const InvoiceSource& source) { m_source = source; }
    /// Loads the dialog (first time) and shows it modally; returns when it is hidden.
    void Display();
    /// Loads the dialog without showing it (Display does it the first time).
    void Load();
    /// Prepares the document as the print command does, after saving the settings;
    /// takeNumber raises the counter once every field and the rows have been read (else
    /// the number is the counter's next one, not stored). False, after its message, when
    /// a step failed or the service has no parts to list (InvoiceQuery::refusal):
    /// nothing to print, and no number used.
    bool PrepareDocument(bool takeNumber, InvoiceDocument& document, QList<InvoiceRow>& rows);

    /// Shows a prepared document in the preview, modally over owner; false (after its
    /// own message) when it could not be shown. The document engine's preview unless
    /// another is set (tests); an empty one sets the engine's back.
    using Previewer = std::function<bool(QWidget* owner, const InvoiceDocument& document,
                                         const QList<InvoiceRow>& rows)>;
    static void setPreviewer(Previewer previewer);

    void Command1_Click(int index);
    void Label2_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void Check1_Click(int index);
    void Combo1_Click(int index);
    void Text1_Change(int index);
    void TabStrip1_Click();
    void setChecked(int index, bool on);
    void print();
    void setNumber();
    /// The number button and the preview show the counter as stored now.
    void showStoredNumber();
    bool saveSettings();
    /// The footer of the document from check boxes 7, 8 and Text2(12).
    QString GetFooterText() const;
    void showPanel(int tab);

    qint32 m_openType = 1;
    int m_currentTab = 1;
    bool m_loaded = false;
    bool m_unloaded = false;
    InvoiceSource m_source;
    InvoiceDocument m_document;
    WindowPlace m_place;

    QTabBar* TabStrip1 = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* Picture1[2] = {};
    QGroupBox* Frame1[5] = {};
    QLabel* Label1[11] = {};
    QLineEdit* Text1[11] = {};
    QLineEdit* Text2[13] = {};
    QCheckBox* Check1[9] = {};
    QComboBox* Combo1[3] = {};
    QPushButton* Command1[3] = {};
    QLabel* Label3[4] = {};
    QLabel* Label2 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
};
