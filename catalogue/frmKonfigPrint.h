#pragma once

#include "printing/core/Report.h"
#include "widgets/WindowPlace.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The price-list print dialog "Opcije Stampanja": which products the printed price
/// list holds (all, the catalogue's selected group, manufacturer or both), a stock
/// condition, page header and footer (or the firm data as footer), the price decimals
/// and whether the preview shows the table of contents. "Stampaj..." stores the
/// choices and shows the price list's preview; the dialog stays open until "Otkazi".
///
/// Use: set IDGrupe and IDProizvodjaca (and Progress), show it with
/// Prompter::instance().execDialog, then delete it.
///
/// Object names for tests: Option1_0 .. Option1_3, Option2_0 .. Option2_2, Text1_0,
/// Text1_1, Label1_1, Check1_0, Check1_1, Combo1, Command1_0, Command1_1.
class frmKonfigPrint : public QDialog
{
    Q_OBJECT

public:
    explicit frmKonfigPrint(QWidget* owner = nullptr);
    ~frmKonfigPrint() override;

    /// Grupe.ID of the group selected in the catalogue (-1: none).
    int IDGrupe = -1;
    /// Proizvodjaci.ID of the manufacturer selected in the catalogue (-1: none).
    int IDProizvodjaca = -1;
    /// Told of the layout's progress (the catalogue's status-bar progress panel);
    /// the window keeps repainting meanwhile either way.
    Report::Progress Progress;

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitCaptions();
    void Form_Load();
    void Form_Unload();
    void Check1_Click(int index);
    void Command1_Click(int index);
    bool DoPrintDataReport(QString& ErrText);
    void DrawEtchedLine(int X, int Y, int Width);

    QGroupBox* Frame1[3] = {};
    QWidget* Picture1[3] = {};
    QRadioButton* Option1[4] = {};
    QRadioButton* Option2[3] = {};
    QLabel* Label1[3] = {};
    QLineEdit* Text1[2] = {};
    QCheckBox* Check1[2] = {};
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1[2] = {};

    WindowPlace m_place;
    bool m_unloaded = false;
    int m_extraWidth = 0; ///< pixels the window grew to fit its captions
};

/// The price list of every product with the print dialog's stored choices (header,
/// footer or firm data, decimals, table of contents), shown as a modal preview over
/// parent; the main window's status bar shows it on a click. Failures and an empty
/// catalogue are reported in message boxes.
void ShowPriceListReport(QWidget* parent, const Report::Progress& progress = {});
