#pragma once

#include "catalogue/CatalogueParent.h"
#include "requisition/core/PartsList.h"
#include "shell/core/ColumnWidths.h"
#include "widgets/WindowPlace.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>

class DataControl;
class frmKonfiguratorEx;
class QAction;
class QLabel;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

/// "Cenovna Lista Usluge": the parts requisitioned into one service, with their total.
///
/// Use: create it, setParentForm, setServiceID, Display (returns when the window is
/// hidden or closed), read TotalForPayment (in the display currency) when TotalValid,
/// then delete it (which saves its settings).
///
/// Object names for tests: ListView1, Toolbar1 (actions konfig, delete, delall, refresh,
/// print, unsort, help), StatusBar1, ProgressBar1, Label1.
class frmInvoiceEx : public QDialog, public CatalogueParent
{
    Q_OBJECT

public:
    explicit frmInvoiceEx(QWidget* owner = nullptr);
    ~frmInvoiceEx() override;

    void setParentForm(QWidget* form);
    QWidget* ParentForm() const { return m_parentForm; }
    /// Rebinds, re-queries and refills the list; selects KeyToBeSelected, or keeps the
    /// selected row (the first row when there was none).
    void UpdateDATA(const QString& KeyToBeSelected = {}, bool Unsort = false) override;
    /// UpdateDATA("", UnsortIt), then the list takes the focus.
    void TrebovanjeRefresh(bool UnsortIt = false) override;
    void GetSortTagData(const QString& Tag, bool& Sorted, QString& SortField, QString& SortedHow);
    /// Shows the window modally over ParentForm; returns when it is hidden or closed,
    /// with the list read again when another workstation changed its rows meanwhile.
    void Display();
    qint64 ServiceID() const override { return m_serviceID; }
    void setServiceID(qint32 id) { m_serviceID = id; }
    QString JedinicaMere() const { return m_jedinicaMere; }
    void setJedinicaMere(const QString& unit) { m_jedinicaMere = unit; }
    /// The list's total as shown, in the display currency.
    double TotalForPayment() const { return m_totalForPayment; }
    /// True only after a fill that ran without error; the caller leaves the service's
    /// price alone otherwise.
    bool TotalValid() const { return m_totalValid; }
    /// The parts as the list's first fill read them: the caller prices the service only
    /// when they changed meanwhile (PartsList::priceService).
    const PartsList::Parts& PartsAsOpened() const { return m_opened; }
    /// The list's last fill shows other parts than its first.
    bool PartsChanged() const { return !(m_contents.parts == m_opened); }
    void TrebovanjeDelete();
    void TrebovanjeDeleteAll();
    /// A requisition found the service deleted at another workstation and said so: the
    /// caller has nothing more to say of it.
    bool ServiceGoneSaid() const { return m_serviceGoneSaid; }
    void setServiceGoneSaid() { m_serviceGoneSaid = true; }

    QWidget* form() override { return this; }
    QTreeWidget* ListView1() override { return m_list; }
    DataControl* Data1() const { return m_data; }
    void Trebovanje(frmKonfiguratorEx& catalogue, const ShownProduct& product) override;
    QToolBar* Toolbar1() const { return m_toolbar; }
    /// The status text shown now.
    QString statusText() const;

    /// Opens the catalogue over this window (F12, the first toolbar button); tests put
    /// their own here, the catalogue window opens when it is empty.
    static inline std::function<void(frmInvoiceEx&)> openCatalogue;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    bool CreateListView(QString& ErrText);
    bool FillListView(QString& ErrText);
    /// The list shows the service's rows as they are stored now.
    bool RowsAsStored();
    void ToolbarUpdate();
    void SetStatusText(const QString& text, bool remember);
    void ShowProgressBar(bool show);
    bool ListItemExists(const QString& key) const;
    void ListView1_ColumnClick(int column);
    void Toolbar1_ButtonClick(const QString& key);
    void measureToolbar();
    void Toolbar1_MouseMove(const QPoint& posInToolbar);
    bool Form_KeyDown(int key, Qt::KeyboardModifiers shift);
    void TrebovanjePrint(QString& ErrText, bool& Ok);
    void OpenKonfigurator();
    void updateSortIcons();
    bool hasDataRows() const;

    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    QHash<QString, QString> m_hints;
    /// Where the pointer shows a button's hint, in twips of the toolbar: one common top
    /// and bottom, a left and right edge for each button in toolbar order.
    struct HitEdges
    {
        QString key;
        int left = 0;
        int right = 0;
    };
    QList<HitEdges> m_hitEdges;
    int m_hitTop = 0;
    int m_hitBottom = 0;
    bool m_hitMeasured = false;
    QTreeWidget* m_list = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_statusLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_wait = nullptr;
    DataControl* m_data = nullptr;

    QPointer<QWidget> m_parentForm;
    qint32 m_serviceID = 0;
    double m_totalForPayment = 0;
    bool m_totalValid = false;
    bool m_serviceGoneSaid = false;
    QString m_jedinicaMere = QStringLiteral("Kom.");
    bool Sorted = true;
    QString SortField = QStringLiteral("Proizvodjac");
    QString SortedHow = QStringLiteral("ASC");
    bool m_activated = false;
    bool m_loaded = false;
    QString m_defaultStatus;
    PartsList::Contents m_contents;
    PartsList::Parts m_opened;
    bool m_openedRead = false;
    WindowPlace m_place;
    ColumnWidths m_widths;
};
