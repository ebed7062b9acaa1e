#pragma once

#include "requisition/core/FailedList.h"
#include "shell/core/ColumnWidths.h"
#include "widgets/WindowPlace.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

/// " Kriticni Proizvodi": the requisitions that could not be returned to stock, marked
/// 1 (the requisition row was gone) or 2 (the product was gone); can write them to
/// TError.txt. Use: create, AddListItem per row, show it (execDialog) only when it
/// holds a row, delete it (which saves the settings of a window that was set up).
///
/// Object names for tests: Text1, ListView1, Command1_0 (OK), Command1_1 (Stampaj).
class frmTrebovanjeError : public QDialog
{
    Q_OBJECT

public:
    explicit frmTrebovanjeError(QWidget* owner = nullptr);
    ~frmTrebovanjeError() override;

    /// ItemType 1: the product was missing; anything else: the requisition row.
    void AddListItem(const QString& Kljuc, const QString& Proizvodjac, const QString& Grupa,
                     const QString& Naziv, const QString& Opis, float Cena, float Kolicina,
                     int ItemType = 0);
    QTreeWidget* ListView1() const { return m_list; }
    /// Writes TError.txt in the program folder and opens it.
    void PrintReport(QString& ErrText, bool& Ok);

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    bool CreateListView(QString& ErrText);
    /// Makes the explanation box as high as its text needs at its width (never lower
    /// than its own 855 twips), so that no line is cut.
    void fitExplanation();

    QPlainTextEdit* Text1 = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* Command1[2] = {};
    FailedList::List m_items;
    bool m_loaded = false;
    WindowPlace m_place;
    ColumnWidths m_widths;
};
