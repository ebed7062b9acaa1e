#pragma once

// Stands in for the print dialog of an invoice or a pro-forma invoice until the
// documents window is built: the same members, a dialog that shows nothing. Replace
// this file with the real window.

#include <QWidget>

class frmPrintInvoiceEx
{
public:
    explicit frmPrintInvoiceEx(QWidget* owner = nullptr) : m_owner(owner) {}
    /// 0 pro-forma invoice, any other value invoice; set before the dialog is shown.
    void setOpenType(qint32 type) { m_openType = type; }
    qint32 OpenType() const { return m_openType; }
    /// Shows the dialog modally over its owner (here: nothing) and returns.
    void Display() {}

private:
    QWidget* m_owner = nullptr;
    qint32 m_openType = 1;
};
