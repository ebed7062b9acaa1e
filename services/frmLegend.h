#pragma once

#include "widgets/WindowPlace.h"

#include <QDialog>

class QLabel;
class QPushButton;

/// The legend of the services list's state icons: one row per state with its picture
/// and a sentence. The caller creates one for each opening, calls Display() (modal,
/// through the Prompter seam) and deletes it; deleting it saves its place
/// (Settings/LegendPosition). Object names: Image1_0..3, Label1_0..3, Command1.
class frmLegend : public QDialog
{
    Q_OBJECT

public:
    explicit frmLegend(QWidget* owner = nullptr);
    ~frmLegend() override;

    /// Fills the window and shows it modally; returns when it is hidden or closed. When
    /// filling fails it shows message 205 and returns without showing the window.
    void Display();

    /// The picture of a state key at a size (the large forms, icons 111 to 114).
    static QIcon stateIcon(const QString& stateKey);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Form_Unload();
    void fill();

    QLabel* Image1[4] = {};
    QLabel* Label1[4] = {};
    QPushButton* Command1 = nullptr;
    WindowPlace m_place;
    bool m_loaded = false;
    bool m_unloaded = false;
};
