#pragma once

// Stands in for the parts list of a service until the requisition window is built:
// the same members, a list that shows nothing and whose total is never valid, so the
// callers leave the price as it is. Replace this file with the real window.

#include <QPointer>
#include <QWidget>

class frmInvoiceEx
{
public:
    /// The window that owns the parts list while it is shown.
    void setParentForm(QWidget* form) { m_parent = form; }
    QWidget* ParentForm() const { return m_parent; }
    /// The service whose parts are listed; set before Display.
    void setServiceID(qint32 id) { m_serviceID = id; }
    qint32 ServiceID() const { return m_serviceID; }
    /// Shows the list modally and returns when it is closed (here: at once).
    void Display() {}
    /// The total of the listed parts in the display currency.
    float TotalForPayment() const { return 0.0f; }
    /// Whether TotalForPayment is the total of a fill that ran without error.
    bool TotalValid() const { return false; }

private:
    QPointer<QWidget> m_parent;
    qint32 m_serviceID = 0;
};
