#pragma once

#include "requisition/core/PartsList.h"
#include "services/ServicesHost.h"
#include "shell/core/ColumnWidths.h"

#include <initializer_list>

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

/// The services list of the main window's third tab (ListView1) with everything done
/// from it: the fill with state icons, sorting by the database through the column
/// headers, the legend, adding, editing and deleting a service through the details
/// dialog, taking a price from the parts list, and opening the documents. The main
/// window hosts one and forwards its members of the same names here; all it needs of
/// the window goes through ServicesHost.
///
/// Rows: text = start date, columns 1 to 6 due date, finish date, price, discount,
/// tax, paid; the row's key ("K" and the service ID), tag (types "##" comment) and
/// state key are kept in the first column's data (see itemKey, itemTag, itemState).
/// Failures are reported in message boxes as each routine says; none reaches the
/// caller.
class ServicesList : public QObject
{
    Q_OBJECT

public:
    /// list: the host's ListView1, or null to create one (a child of the host window).
    explicit ServicesList(ServicesHost& host, QTreeWidget* list = nullptr,
                          QObject* parent = nullptr);
    ~ServicesList() override;

    QTreeWidget* ListView1() const { return m_list; }

    /// Sets up the list and its seven columns, widths and positions from the settings
    /// LVWColumnWidths and LVWColumnPositions, and the header arrow of the stored sort.
    /// On failure returns false with ErrText = string 167, CR LF, "[n] description".
    bool CreateListViewColumns(QString& ErrText);
    /// Rebuilds the list from the services binding's rows and selects the row with
    /// SelectKey (the first row when "" or not found); no message.
    void FillServicesListView(const QString& SelectKey);
    /// Reads the names of the kinds of work (ServiceTypeList::load) into the host's
    /// ServiceTypeNames.
    void LoadServiceTypes();
    /// Enables PriceList, Invoice, Quotation and EditRecord when the services tab is
    /// shown and the list has a row.
    void UpdateServiceButtons();
    /// Mode 0 adds a service to the selected computer, 1 edits the selected service.
    void ShowServiceDetails(qint16 Mode);
    /// Deletes the selected service (the host's DeleteRecord has asked before).
    void DeleteSelectedService();
    /// Opens the parts list of the selected service and takes its total as the price.
    void EditServicePriceList();
    /// Opens the print dialog for the selected service: 1 invoice, 0 pro-forma.
    void ShowPrintInvoice(qint32 OpenType);
    /// Takes the sort off the list.
    void UnsortServices();
    /// Opens the legend of the state icons.
    void ShowLegend();
    /// The services context menu's entry Index was chosen.
    void mnuPopup_Click(int Index);

    /// Shows the stored sort on the column headers (an arrow on the sorted column).
    void ShowSortArrows();
    /// The services binding's record source for a computer, with the current sort.
    QString RecordSourceFor(qint64 machineId) const;
    /// The column widths (twips) and display positions as the settings store them.
    QString ColumnWidthsText() const;
    QString ColumnPositionsText() const;

    /// The selected row's key ("" when none).
    QString SelectedKey() const;
    QTreeWidgetItem* itemByKey(const QString& key) const;
    static QString itemKey(const QTreeWidgetItem* item);
    static QString itemTag(const QTreeWidgetItem* item);
    static QString itemState(const QTreeWidgetItem* item);

    // Event handlers of the list (also reached by the host's own wiring and tests).
    void ListView1_ItemClick(QTreeWidgetItem* Item);
    void ListView1_ColumnClick(int column);
    void ListView1_DblClick();
    /// Enter on a selected row edits it; returns true when the key was swallowed.
    bool ListView1_KeyPress(int KeyAscii);
    void ListView1_KeyDown(int KeyCode);
    void ListView1_MouseUp(Qt::MouseButton Button, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QTreeWidgetItem* newItem() const;
    /// The state picture of ImageList1(1), taken from the host once per key.
    QIcon stateIcon(const QString& stateKey) const;
    void setRow(QTreeWidgetItem* item, const QStringList& texts, const QString& key,
                const QString& stateKey, const QString& tag) const;
    void selectItem(QTreeWidgetItem* item);
    /// Widens the price and paid columns (never narrows them) so that these rows'
    /// amounts show whole.
    void fitAmountColumns(std::initializer_list<QTreeWidgetItem*> rows) const;
    QString columnKey(int column) const;
    int columnOf(const QString& key) const;
    /// Refreshes the engine's cache and finds the service on the binding. Returns 1
    /// found, 0 not found; throws the lookup's failure.
    bool lookUp(qint64 id);
    /// lookUp before a change: reports goneText when another workstation removed the
    /// service, failedText with the failure when the lookup failed; true when found.
    bool lookUpOrReport(qint64 id, int goneText, int failedText);
    /// After a parts list of the service of key closed (opened: its parts as it first
    /// read them; valid: it gave a total; goneSaid: it said the service was deleted):
    /// the price becomes the parts' total as stored when they changed meanwhile
    /// (PartsList::priceService), and the row shows it with its paid state.
    void priceFromParts(const QString& key, const PartsList::Parts& opened, bool valid,
                        bool goneSaid);
    /// Reads the services binding again and refills the list; a failure is reported.
    void readAgain();
    /// The row of key shows its service as stored now; the list is read again when the
    /// service is gone.
    void showAsStored(const QString& key);
    /// Whether the computer of machineId is no longer in the file; false when none was
    /// selected or the file cannot tell.
    bool computerGone(qint64 machineId);

    ServicesHost& m_host;
    QTreeWidget* m_list = nullptr;
    QWidget* m_viewport = nullptr; ///< the list's, whose events are filtered
    /// The stored widths, so that a column not resized gives its stored entry back.
    ColumnWidths m_widths;
    mutable QHash<QString, QIcon> m_stateIcons;
    mutable std::unique_ptr<QTreeWidgetItem> m_rowPrototype;
};
