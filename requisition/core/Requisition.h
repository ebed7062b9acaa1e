#pragma once

// Moving products between the catalogue's stock and the parts list of a service. Each
// requisition and each return is one transaction that computes the stock from its
// stored value, so two workstations never undo each other's change and a failure
// leaves nothing half done. Messages go through the prompter seam.

#include "catalogue/core/ShownProduct.h"

#include <QList>
#include <QString>

class Database;

namespace Requisition {

/// The product as the catalogue shows it when the requisition starts.
using Product = ShownProduct;

/// The product as the catalogue shows it: names, the price in the display currency,
/// the stock and unit. False when the product does not exist.
bool productAsShown(Database& db, qint64 id, Product& product);

/// The answers of one quantity dialog.
struct Answer
{
    bool cancelled = true;
    float quantity = 1;
    QString serial;
    bool append = false;
};

/// What a requisition needs of the windows around it.
class Host
{
public:
    virtual ~Host() = default;
    /// Shows a fresh quantity dialog and returns its answers.
    virtual Answer askQuantity() = 0;
    /// The parts list shows a row with this key.
    virtual bool listed(const QString& key) = 0;
    /// Reloads the catalogue's product list selecting key ("" for its first row).
    virtual void reloadCatalogue(const QString& key) = 0;
    /// Reloads the parts list and its total.
    virtual void refreshParts() = 0;
};

enum class Outcome
{
    Nothing,        ///< no product, or stopped before anything was written
    NoStock,        ///< message 1
    ProductMissing, ///< message 2
    ServiceMissing, ///< the service is gone (deleted at another workstation), nothing written
    BadRate,        ///< dinar prices with an exchange rate of 0 or less
    BadPrice,       ///< the shown price is not a finite number
    Inserted,       ///< a new row
    Merged,         ///< merged into the service's row
    Failed          ///< message 6, nothing written
};

struct Result
{
    Outcome outcome = Outcome::Nothing;
    double quantity = 0; ///< the quantity booked, as the decimal stored
};

/// The serial numbers after a merge: the new text when the row has none (Null counts
/// as empty); else appended after ", " when append is set; else replaced.
QString mergeSerial(const QString& old, const QString& entered, bool append);

/// Requisitions product into the service: asks the quantity (again while the stock
/// does not suffice), checks the stock, lowers it and adds or merges the service's row
/// in one transaction, and refreshes both lists unless it stopped before writing.
Result execute(Database& db, qint64 serviceId, const Product& product, Host& host);

/// Test hook: runs after the stock write, inside the transaction (nothing by default).
void setAfterStockWrite(void (*hook)(Database&));

// --- Returning to stock.

enum class ReturnOutcome
{
    Returned,       ///< the row was deleted and its quantity added to the stock
    RowMissing,     ///< the service has no such row (nothing written)
    ProductMissing, ///< the row was deleted; the product no longer exists
    Failed          ///< nothing written; error holds the engine's lines
};

struct ReturnResult
{
    ReturnOutcome outcome = ReturnOutcome::Failed;
    double quantity = 0; ///< the deleted row's quantity
    QString error;
};

/// Deletes the service's row of the product and raises the product's stock by the
/// quantity of the row deleted, in one transaction.
ReturnResult returnToStock(Database& db, qint64 serviceId, qint64 productId);

/// A row of the parts list as a return sees it.
struct ListedRow
{
    // Often brace-initialised with the key only; {} says the rest starts empty.
    QString key{};
    QString manufacturer{}, group{}, name{}, description{};
    QString price{};    ///< as shown
    QString quantity{}; ///< as shown
};

/// A row the failed-requisition list shows.
struct FailedItem
{
    ListedRow row;
    int itemType = 0; ///< 0 the requisition row was missing, 1 the product
};

/// Returns one listed row (asks first when AskBeforeDelete is set) and reports a miss
/// or a failure; true when the list should be reloaded.
bool deleteOne(Database& db, qint64 serviceId, const ListedRow& row);
/// Returns every listed row in list order (asks once first); the rows that could not
/// be returned, in the order met. asked is false when the person said No.
QList<FailedItem> deleteAll(Database& db, qint64 serviceId, const QList<ListedRow>& rows,
                            bool* stopped = nullptr);

} // namespace Requisition
