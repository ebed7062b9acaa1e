#pragma once

#include "catalogue/core/SortTag.h"
#include "data/Database.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

/// The catalogue's rules and statements: the three panes' queries, and adding,
/// renaming and deleting groups, manufacturers and products. Every value goes into a
/// statement as a bound parameter; names compare without regard to letter case
/// (Serbian letters included), as the engine's text comparison does. Failures throw
/// DbException.
namespace CatalogueStore {

/// The two list panes: 0 groups (table Grupe), 1 manufacturers (table Proizvodjaci).
enum class Pane
{
    Groups = 0,
    Manufacturers = 1
};

QString tableName(Pane pane);
/// "Grupa" or "Proizvodjac": the name field, in the pane's table and in InvoiceData.
QString nameField(Pane pane);

/// A statement with its parameters.
struct Query
{
    QString sql;
    QVariantList params;
};

/// One entry of a list pane.
struct NamedRow
{
    qint64 id = 0;
    QString name;
};

/// What the product pane lists.
struct ProductFilter
{
    qint64 groupId = -1; ///< the selected group, -1 when none (then nothing is listed)
    std::optional<qint64> manufacturerId; ///< the selected manufacturer, if any
    bool allManufacturers = false;        ///< the manufacturer selection does not filter
    bool stockOnly = false;               ///< only products with stock above 0
    SortTag::State sort;
    /// The factor of the shown price (Money::shownFactor): 1 in euros, the buying rate in
    /// dinars.
    double priceFactor = 1.0;
};

/// One product row of the pane.
struct ProductRow
{
    qint64 id = 0;
    QString proizvodjac;
    QString naziv;
    QString opis;
    double stanje = 0; ///< the stock, the decimal stored
    double cena1 = 0;  ///< the price in the display currency, to the cent
    QString napomena;
    QString jm;
};

/// The list panes' query; they order by their name field whatever field the tag names.
Query listQuery(Pane pane, const SortTag::State& sort);
/// The product pane's query. The sort field must be one of SortTag::productFields()
/// (any other is not placed in the statement: the rows come in table order).
Query productQuery(const ProductFilter& filter);

std::vector<NamedRow> loadList(Database& db, Pane pane, const SortTag::State& sort);
/// The products the filter lists, each price shown as stored times the filter's factor
/// (Money::shownPrice, to the cent).
std::vector<ProductRow> loadProducts(Database& db, const ProductFilter& filter);

// --- Groups and manufacturers.
/// Some row of the pane's table has this name (letter case ignored), read now.
bool nameExists(Database& db, Pane pane, const QString& name);
/// Adds a row and returns its ID.
qint64 addName(Database& db, Pane pane, const QString& name);
/// Renames the row with this ID; false when there is none (removed meanwhile).
bool renameRow(Database& db, Pane pane, qint64 id, const QString& newName);
/// Inside one transaction, gives every requisition row whose copied name equals
/// oldName (letter case ignored) the new name; returns the number of rows changed.
/// A failure rolls the transaction back and throws.
int renameInRequisitions(Database& db, Pane pane, const QString& oldName, const QString& newName);
/// Deletes the row with this ID and, through the cascade, its products; false when
/// there is none.
bool deleteRow(Database& db, Pane pane, qint64 id);
/// Inside one transaction deletes every row of the pane's table (and so every
/// product); returns the number of rows of the table deleted.
int deleteAll(Database& db, Pane pane);

// --- Products.
/// The values of the product dialog.
struct ProductValues
{
    QString naziv;
    QString opis;
    float stanje = 0;
    float cena = 0; ///< euros
    QString napomena;
    QString jm;
};

/// A product other than exceptId has this name (letter case ignored), read now.
bool productNameExists(Database& db, const QString& naziv, qint64 exceptId = -1);
/// Adds a product of the group and manufacturer and returns its ID; 0, with nothing
/// written, when either is gone (deleted at another workstation): missingOwner says which.
qint64 addProduct(Database& db, qint64 groupId, qint64 manufacturerId, const ProductValues& v);
/// The pane whose row a product of groupId and manufacturerId would belong to is no
/// longer in the file: the groups' when the group is gone, else the manufacturers'; none
/// when both are there.
std::optional<Pane> missingOwner(Database& db, qint64 groupId, qint64 manufacturerId);
/// The stock a save of the product dialog leaves, from the stock read when the dialog
/// opened, the stock stored at the save and the stock typed: the figure typed when no
/// one changed the stock meanwhile; otherwise the stored stock moved by what the person
/// changed (typed less the figure the dialog showed, the read stock as a Single), on
/// the decimals, so that a requisition or a delivery at another workstation meanwhile
/// is kept and stock and what was taken of it still add up.
double stockAfterEdit(double read, double stored, float typed);

/// What a save of the product dialog did.
struct EditResult
{
    bool found = false;          ///< false: the product is gone, nothing written
    bool movedMeanwhile = false; ///< the stock typed was applied to a stock changed since read
    double storedStock = 0;      ///< the stock found inside the write
    double change = 0;           ///< what the person changed: typed less the stock shown
    double stock = 0;            ///< the stock stored after it
};
/// Writes the dialog's values to the product in one transaction. The stock only when
/// stockRead is given (the person changed it; the stock the dialog was opened with),
/// worked out by stockAfterEdit from the stock stored at that moment, so a stock that
/// another workstation changed meanwhile is never replaced; the price only when
/// writePrice is set, so that a price the dialog showed rounded to the cent keeps its
/// stored decimals. The other values are written as given.
EditResult editProduct(Database& db, qint64 id, const ProductValues& v,
                       std::optional<double> stockRead, bool writePrice);
/// Inside one transaction, gives the requisition rows whose name and description equal
/// the old ones (letter case ignored; an empty description matches a missing one) the
/// new name and description; returns the number of rows changed.
int renameProductInRequisitions(Database& db, const QString& oldNaziv, const QString& oldOpis,
                                const QString& newNaziv, const QString& newOpis);
/// False when the product is gone.
bool deleteProduct(Database& db, qint64 id);
/// Inside one transaction deletes every product, or those of one group and one
/// manufacturer; returns the number deleted.
int deleteAllProducts(Database& db, std::optional<std::pair<qint64, qint64>> groupAndManufacturer);

} // namespace CatalogueStore
