#pragma once

// The parts list of a service: the requisition rows of InvoiceData as the parts list
// window shows them, their total, the sort state and the parts price list file.

#include "catalogue/core/SortTag.h"
#include "money/Amount.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <tuple>

class Database;
class Recordset;

namespace PartsList {

/// The list's column keys, in column order (also the InvoiceData field each shows;
/// Medjutotal is computed).
QStringList columnKeys();
/// A column the list may be sorted by: a column key other than Medjutotal.
bool sortableColumn(const QString& key);

/// The list's sort state, kept as a list sort tag ("0Proizvodjac0", SortTag).
using SortState = SortTag::State;

/// The statement of the service's rows: "?" binds the service. ORDER BY only for a
/// sortable column; a field from elsewhere (the settings) never reaches the SQL.
QString selectStatement(const SortState& state);

/// One row of the list as shown (texts in the user's number forms).
struct Row
{
    QString key; ///< "K" & OpremaID
    qint64 productId = 0;
    QString manufacturer, group, name, description, serial;
    QString unit;     ///< the row's tag
    QString price;    ///< the unit price as the invoice prints it, "#,##0.00", display currency
    QString quantity; ///< the stored quantity in its shortest form
    QString subtotal; ///< the quantity times that price, "#,##0.00"
};

/// The rows of a service as far as its price goes: each product with its quantity and
/// unit price as stored, in product order.
struct Parts
{
    QList<std::tuple<qint64, QVariant, QVariant>> rows; ///< OpremaID, Stanje, Cena
    bool operator==(const Parts&) const = default;
};

/// The list after a fill: data rows in the order shown (the reverse of the query's
/// order), then the total row.
struct Contents
{
    QList<Row> rows;
    QString total; ///< the total row's subtotal column, "#,##0.00"
    /// The total: the sum of the rows' subtotals as shown (each quantity times its unit
    /// price as printed, rounded once to the cent), as the invoice sums its net.
    Money::Amount totalMoney;
    /// The same as a double (the cents read back).
    double totalForPayment = 0;
    Parts parts;    ///< the rows as stored
    bool ok = true; ///< no row failed to read
    QString error;  ///< the first failure, "[n] description"
};

/// Reads every record of rs (positioned anywhere) into the list's rows. Prices are
/// multiplied by rate when dinars is set, and rounded to the cent as the invoice prints
/// them. A record whose numbers cannot be read still
/// gives its row; the failure is noted and filling goes on.
Contents fill(Recordset& rs, bool dinars, float rate);
/// The same from the database: the service's rows in the state's order.
Contents load(Database& db, qint64 serviceId, const SortState& state, bool dinars, float rate);

/// Reads a shown amount back (user's separators); 0 when it is not a number.
double readBack(const QString& text);

/// The two fills show the same rows with the same texts, in the same order.
bool sameRows(const Contents& a, const Contents& b);

/// What pricing a service from its parts list found and did.
struct Pricing
{
    bool found = false;   ///< the service exists
    bool ok = false;      ///< every row could be read: total is theirs
    double total = 0;     ///< the list's total of the rows as stored, display currency
    bool changed = false; ///< the parts are not those the list opened with
    bool written = false; ///< the price changed (one that shows the total already is kept)
    QString error;        ///< the first row that could not be read, "[n] description"
};
/// Gives the service the total of its parts list as its price when its parts changed
/// since opened, the parts the list showed when it opened (here or at another
/// workstation meanwhile): a price typed in the service dialog stays after a look or
/// catalogue work. The rows are read as stored in the same write transaction as the
/// price is written, so a requisition at another workstation never slips between them.
/// The price is left as it is when it already shows that total
/// (ServiceMoney::priceFromPartsTotal), when a row cannot be read, and when the service
/// is gone. Throws DbException; nothing is written then.
Pricing priceService(Database& db, qint64 serviceId, const Parts& opened, bool dinars, float rate);

/// The heading of the main window's selection that the price list names.
struct Heading
{
    QString customer; ///< caption of the customer tab
    QString computer; ///< caption of the computer tab
    QString service;  ///< text of the selected service row (its start date)
    QString comment;  ///< the service's comment
};
/// The lines of the parts price list file (without line ends; a comment's line
/// breaks stay inside line 2, as CR LF).
QStringList priceListLines(const Heading& heading, const QList<Row>& rows, const QString& total);
/// The heading as the main window shows it for a stored service; false when the
/// service does not exist.
bool headingOf(Database& db, qint64 serviceId, Heading& heading);

} // namespace PartsList
