#pragma once

// Stand-in for the services list of the main window until the real component lands:
// the list with its seven columns (empty), the service-type names, and the commands
// that reach it from the menus, toolbar and context menu. The frmMain members of the
// same names forward here (ServicesStandIn.cpp).

#include <QObject>
#include <QString>

class frmMain;
class QTreeWidget;

class ServicesStandIn : public QObject
{
    Q_OBJECT

public:
    ServicesStandIn(frmMain* main, QTreeWidget* list);

    bool CreateListViewColumns(QString& ErrText);
    void FillServicesListView(const QString& SelectKey);
    void LoadServiceTypes();
    void UpdateServiceButtons();
    void ShowServiceDetails(qint16 Mode);
    void DeleteSelectedService();
    void EditServicePriceList();
    void ShowPrintInvoice(qint32 OpenType);
    void UnsortServices();
    void ShowLegend();

    /// The last command that reached the stand-in ("ShowServiceDetails(1)" ...).
    QString lastCommand() const { return m_last; }

private:
    frmMain* m_main;
    QTreeWidget* ListView1;
    QString m_last;
};
