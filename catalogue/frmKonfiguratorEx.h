#pragma once

#include "catalogue/CatalogueMaintenance.h"
#include "catalogue/CataloguePanes.h"
#include "data/Database.h"
#include "shell/core/ColumnWidths.h"
#include "widgets/WindowPlace.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QPointer>

class CatalogueParent;
class PopupMenu;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

/// The product catalogue: groups, manufacturers and the products of the selected
/// group (and manufacturer) with stock and prices; their maintenance; and the hand-
/// over of a product to the parts list that opened it (drag or Enter).
///
/// Use: frmKonfiguratorEx::Open(owner, parent), or create it, set ParentForm, call
/// Display and delete it (deleting it saves its settings). Without a parent (opened
/// from the main window) dragging and Enter requisition nothing.
///
/// Object names for tests: List1_0, List1_1, Text1_0 .. Text1_2, ListView1, Toolbar1,
/// StatusBar1, Picture1_0 .. Picture1_5, Label1_0 .. Label1_2, ProgressBar1,
/// HSplitter, VSplitter.
class frmKonfiguratorEx : public QDialog
{
    Q_OBJECT

public:
    explicit frmKonfiguratorEx(QWidget* owner = nullptr);
    ~frmKonfiguratorEx() override;

    /// Creates the catalogue, shows it modally over owner (or over the parent's window
    /// when a parent is given) and releases it.
    static void Open(QWidget* owner, CatalogueParent* parent = nullptr);

    // --- The window's interface.
    void TrebovanjeExecute();
    void DeleteProduct();
    void DeleteAllProduct();
    /// Reloads pane 0 (groups), 1 (manufacturers) or 2 (products) and selects
    /// ItemToBeSelected (a name prefix, or a product key "K" & ID).
    void DataUpdate(int DataIndex, const QString& ItemToBeSelected = {}, bool Unsort = false);
    void DeleteGrpMft();
    void AddNewGrpMft();
    void EditGrpMft();
    void GetSortTagData(const QString& Tag, bool& Sorted, QString& SortField, QString& SortedHow);
    void SetSortTagData(QString& Tag, bool Sorted, const QString& SortField,
                        const QString& SortedHow);
    void ParentForm(CatalogueParent* frm);
    void Display();
    void AddNewProduct();
    void EditProduct();
    void DeleteAllGrpMft();
    void ToolbarUpdate();
    void RefreshProduct(bool bUnsort = false);

    // --- What the requisition reads.
    /// The unit and note of the product row last clicked or selected by a reload.
    QString CurrentUnit() const { return m_currentUnit; }
    QString CurrentNote() const { return m_currentNote; }
    QTreeWidget* ListView1() const { return m_listView; }
    QListWidget* List1(int index) const { return m_list[index]; }
    /// The sort tag of pane 0, 1 or 2 (the Data controls' Tag).
    QString sortTag(int index) const { return m_tag[index]; }
    /// The catalogue's database (open after the first reload).
    Database& database() { return m_db; }
    PopupMenu* popupMenu() const { return cP; }
    /// The drag picture shown now: "drag", "nodrop", or "" (none, or no drag).
    QString dragIcon() const { return m_dragging ? m_dragIcon : QString(); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CatalogueMaintenance;
    friend class CataloguePanes;

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Picture1_Resize(int index);
    void Picture1_DblClick(int index);
    bool Form_KeyDown(QObject* watched, int key, Qt::KeyboardModifiers shift);

    bool CreateStatusBar(QString& ErrText);
    void SetStatusText(const QString& text, bool remember);
    void SetStatusPanelIcon();
    void showToggle(int index);

    bool CreateMenu(QString& ErrText);
    void cP_Click(int itemNumber);
    void cP_ItemHighlight(int itemNumber, bool enabled, bool separator);
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar1_MouseMove(const QPoint& posInToolbar);
    void printDialog();

    bool CreateListView(QString& ErrText);

    /// Returns whether the products were reloaded.
    bool List1_Click(int index);
    void List1_GotFocus(int index);
    void List1_MouseDown(int index, const QPoint& pos);
    void ListView1_ColumnClick(int column);
    void ListView1_GotFocus();
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void ListView1_MouseDown(const QPoint& pos);
    /// Makes the product menu current with each item enabled as the list now stands.
    void prepareProductMenu();
    /// A right-click at pos (the viewport's coordinates) in pane 0, 1 or 2: the row
    /// under the pointer is clicked first, so that the menu acts on it; on empty space
    /// the selection stays.
    void clickRowAt(int pane, const QPoint& pos);
    void Text1_Change(int index);
    void Text1_GotFocus(int index);

    // Dragging a product to the parent's parts list.
    void dragMove(const QPoint& globalPos);
    void dragEnd(const QPoint& globalPos);
    bool insideParentList(const QPoint& globalPos) const;

    // Helpers.
    void openDatabase();
    void setProgressValue(int value);
    int selectedRow(int index) const;
    qint64 selectedId(int index) const;
    QString selectedText(int index) const;
    void selectRow(int index, int row, bool toTop);
    QTreeWidgetItem* selectedProduct() const;
    void selectProduct(QTreeWidgetItem* item);
    /// The pane of the focused control: 0 or 1 for a list, 2 for the product list,
    /// 10 + i for the box Text1(i); -1 otherwise.
    int focusedControl() const;
    void setSearchText(int index, const QString& text);
    void setCountText(int index, int count);
    void clearProducts();
    QString countLabel(int index) const;
    QIcon image(const QString& key) const;

    // Controls.
    QToolBar* Toolbar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QSplitter* HSplitter = nullptr;
    QSplitter* VSplitter = nullptr;
    QWidget* Picture1[6] = {};
    QLabel* Label1[3] = {};
    QLabel* Image1 = nullptr;
    QLabel* StatusText = nullptr;
    QWidget* ProgressPanel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QListWidget* m_list[2] = {};
    QLineEdit* m_search[2] = {};
    QPlainTextEdit* NoteBox = nullptr; ///< Text1(2)
    QTreeWidget* m_listView = nullptr;
    PopupMenu* cP = nullptr;
    QHash<QString, QIcon> ImageList1;
    QStringList m_imageKeys;
    QHash<qint64, QTreeWidgetItem*> m_rowByKey; ///< the product rows by their ID
    QString m_countText[3];                     ///< the panes' own Tag: their count texts

    // State.
    Database m_db;
    QString m_tag[3];
    QPointer<QWidget> m_parentWindow;
    CatalogueParent* frmParent = nullptr;
    bool PrikaziStanjaVecaOdNule = false;
    bool PrikaziSveProizvodjace = false;
    bool Activated = false;
    bool SuppressSearch = false;
    QString LastListText[2];
    QString m_currentNote, m_currentUnit;
    QString ModeIconKey, ModeCaption;
    QString DefaultStatusText;
    int m_programmatic = 0;            ///< selections made by the window raise no click
    int m_splitPosition[2] = {50, 50}; ///< vertical, horizontal
    bool m_splitApplied = false;
    bool m_unloaded = false;
    WindowPlace m_place;
    ColumnWidths m_widths; ///< LVWColumnWidths as read

    CataloguePanes m_panes{*this};
    CatalogueMaintenance m_maintenance{*this};

    bool m_dragPressed = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    QString m_dragKey; ///< the key of the product row pressed on, "" for none
    QString m_dragIcon;
};
