#pragma once

#include "catalogue/core/UnitsStore.h"
#include "widgets/WindowPlace.h"

#include <QDialog>
#include <QIcon>
#include <QList>

class PopupMenu;
class QLineEdit;
class QListWidget;
class QPushButton;

/// The units-of-measure editor "Jedinica mere": keeps the pick list of units (table
/// JM) that the product dialog offers. Changes are written at once; products keep
/// the unit's name as text, so renaming or deleting a unit changes no product.
///
/// Use: Prompter::instance().execDialog(dlg) on a new instance, then delete it (or
/// call frmJM::Display(owner), which does both). The window opens the database itself
/// and reports its own failures; nothing passes in or out.
///
/// Object names for tests: Text1, List1, Command1_0 .. Command1_5.
class frmJM : public QDialog
{
    Q_OBJECT

public:
    explicit frmJM(QWidget* owner = nullptr);
    ~frmJM() override;

    /// Creates the editor over owner, shows it modally and releases it.
    static void Display(QWidget* owner);

    /// The editor's context menu (for the catalogue's tests and this window's own).
    PopupMenu* popupMenu() const { return cP; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void Command1_Click(int index);
    void cP_Click(int itemNumber);
    void List1_MouseDown(const QPoint& posInList);
    /// Makes the list's menu current with each item enabled as the list now stands.
    void prepareMenu();
    void Text1_Change();

    bool CreateMenu(QString& ErrText);
    void SortList(int Action, bool Force);
    void UpdateDATA(const QString& Select, bool Unsort);
    bool FillListBox(QString& ErrText, const QString& Select);
    void AddNewUnit();
    void EditUnit();
    void DeleteUnit();
    void DeleteAllUnits();
    void ButtonsUpdate();

    bool hasSelectedRow() const;
    /// Shows text textId with the failure.
    void reportFailedChange(int textId, const std::exception& e);
    /// Opens (or re-opens) the database named by the settings.
    void openDatabase();

    QLineEdit* Text1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command1[6] = {};
    PopupMenu* cP = nullptr;
    QList<QIcon> ImageList1;

    /// The units' queries and checks; the list shows m_shown.
    UnitsStore m_store;
    QList<Unit> m_shown;

    bool Sorted = false;
    QString SortedHow = QStringLiteral("ASC");
    /// The place as read from the settings (left and top in twips).
    WindowPlace m_place;
    bool m_unloaded = false;
};
