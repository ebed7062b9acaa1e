#pragma once

#include <QString>
#include <QtGlobal>

/// A product as the catalogue's product list shows it: what the catalogue hands over to
/// be requisitioned. The numbers are the ones the list was filled with, never read back
/// from its texts.
struct ShownProduct
{
    qint64 id = 0;
    QString key;          ///< "K" & ID
    QString manufacturer; ///< the row's text
    QString group;        ///< the selected group's name
    QString name;
    QString description;
    double shownPrice = 0; ///< the price shown: in the display currency, rounded to the cent
    double shownStock = 0; ///< the stock as read, the decimal stored
    QString unit;          ///< the product's unit name
};
