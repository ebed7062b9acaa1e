#pragma once

#include "widgets/WindowPlace.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// The product dialog: one product's name, description, price in euros, stock, unit
/// and note. It never writes to the database.
///
/// Use: set OpenMode, Proizvodjac, Grupa and, for an existing product, the values;
/// show it with Prompter::instance().execDialog(); read Cancelled, ContinueInput and
/// the values. A button or the close box hides it, so it may be shown again with its
/// entries; deleting it saves its place.
///
/// Object names for tests: Text1_0 .. Text1_4, Combo1, Command1_0 .. Command1_2, Label2.
class frmKonfigInput : public QDialog
{
    Q_OBJECT

public:
    explicit frmKonfigInput(QWidget* owner = nullptr);
    ~frmKonfigInput() override;

    void ParentForm(QWidget* frm) { m_parentForm = frm; }
    /// 0 a new product, 1 an existing one.
    void setOpenMode(int eOpenMode) { m_openMode = eOpenMode; }
    bool Cancelled() const { return m_cancelled; }
    bool ContinueInput() const { return m_continueInput; }
    void setGrupa(const QString& sGrupa) { m_grupa = sGrupa; }
    void setProizvodjac(const QString& sProizvodjac) { m_proizvodjac = sProizvodjac; }
    QString Naziv() const { return m_naziv; }
    void setNaziv(const QString& sNaziv) { m_naziv = sNaziv; }
    QString Opis() const { return m_opis; }
    void setOpis(const QString& sOpis) { m_opis = sOpis; }
    QString Napomena() const { return m_napomena; }
    void setNapomena(const QString& sNapomena) { m_napomena = sNapomena; }
    float Cena() const { return m_cena; }
    void setCena(float fCena) { m_cena = fCena; }
    float Stanje() const { return m_stanje; }
    void setStanje(float fStanje) { m_stanje = fStanje; }
    QString JedinicaMere() const { return m_jedinicaMere; }
    void setJedinicaMere(const QString& sJedinicaMere) { m_jedinicaMere = sJedinicaMere; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    bool FillUnitsCombo(QString& ErrText);
    void ShowFieldHint(const QString& text, int limit, const QString& hint);
    void fieldHint(int index);
    void applySaveRule();
    void Command1_Click(int index);
    /// False (and the focus kept) when the price or stock box holds no number.
    bool validateNumber(int index);

    QLabel* Label1[6] = {};
    QLineEdit* Text1[4] = {};       ///< 0 name, 1 description, 2 price, 3 stock
    QPlainTextEdit* Note = nullptr; ///< Text1(4)
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1[3] = {};
    QLabel* Label2 = nullptr;

    QWidget* m_parentForm = nullptr;
    int m_openMode = 0;
    bool m_cancelled = false;
    bool m_continueInput = true;
    QString m_grupa, m_proizvodjac, m_naziv, m_opis, m_napomena;
    float m_cena = 0;
    float m_stanje = 0;
    QString m_jedinicaMere = QStringLiteral("Kom.");

    bool m_loaded = false;
    bool m_validating = false;
    WindowPlace m_place;
};
