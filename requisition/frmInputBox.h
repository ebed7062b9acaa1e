#pragma once

#include "widgets/WindowPlace.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

/// "Detalji Trebovanja": how much of a product is requisitioned and which serial
/// numbers the pieces carry. A new instance for every question: set the properties,
/// show it (Prompter::instance().execDialog), read Cancelled and, when it is false,
/// Kolicina, SeriskiBroj and AppendSerialNumber; then delete it (which saves its place).
///
/// Object names for tests: Text1_0 (quantity), Text1_1 (serial), Check1_0 (capitals),
/// Check1_1 (append), Command1_0 (OK), Command1_1 (Otkazi).
class frmInputBox : public QDialog
{
    Q_OBJECT

public:
    explicit frmInputBox(QWidget* owner = nullptr);
    ~frmInputBox() override;

    bool Cancelled() const { return m_cancelled; }
    float Kolicina() const { return m_kolicina; }
    QString SeriskiBroj() const { return m_serial; }
    bool AppendSerialNumber() const { return m_append; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void OkRule();
    void Command1_Click(int index);

    QLabel* Label1[2] = {};
    QLineEdit* Text1[2] = {};
    QCheckBox* Check1[2] = {};
    QPushButton* Command1[2] = {};

    bool m_cancelled = false;
    float m_kolicina = 1;
    QString m_serial;
    QString m_caption;
    bool m_append = false;
    bool m_loaded = false;
    WindowPlace m_place;
};
