#pragma once

// Stand-in for the catalogue's price-list report until it lands: the status bar's
// click reaches ShowPriceListReport, which only records that it was asked.

#include <QObject>
#include <QString>

class CatalogueStandIn : public QObject
{
    Q_OBJECT

public:
    explicit CatalogueStandIn(QObject* parent) : QObject(parent) {}

    /// The price-list report of every product as a modal preview.
    void ShowPriceListReport() { ++m_shown; }
    int timesShown() const { return m_shown; }

private:
    int m_shown = 0;
};
