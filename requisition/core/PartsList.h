#pragma once

// The parts list of a service: the requisition rows of InvoiceData as the parts list
// window shows them, their total, the sort state and the parts price list file.

#include <QList>
#include <QString>
#include <QStringList>

class Database;
class Recordset;

namespace PartsList {

/// The list's column keys, in column order (also the InvoiceData field each shows;
/// Medjutotal is computed).
QStringList columnKeys();
/// A column the list may be sorted by: a column key other than Medjutotal.
bool sortableColumn(const QString& key);

/// A list sort tag: sorted flag digit, field, direction digit ("0Proizvodjac0").
struct SortState
{
    bool sorted = false;
    QString field;
    QString how = QStringLiteral("ASC"); ///< "ASC" or "DESC"
};
/// Reads a tag; false (and sorted false, field "", how "ASC") when it is shorter than
/// two characters or does not start with a digit.
bool parseSortTag(const QString& tag, SortState& state);
QString sortTag(const SortState& state);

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
    QString price;    ///< "#,##0.00", display currency
    QString quantity; ///< the stored Single in its shortest form
    QString subtotal; ///< "#,##0.00"
    double priceValue = 0;
    double quantityValue = 0;
};

/// The list after a fill: data rows in the order shown (the reverse of the query's
/// order), then the total row.
struct Contents
{
    QList<Row> rows;
    QString total; ///< the total row's subtotal column, "#,##0.00"
    /// The total as shown, read back: the sum of the subtotals shown, to the para.
    double totalForPayment = 0;
    bool ok = true; ///< no row failed to read
    QString error;  ///< the first failure, "[n] description"
};

/// Reads every record of rs (positioned anywhere) into the list's rows. Prices are
/// multiplied by rate when dinars is set. A record whose numbers cannot be read still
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
    bool written = false; ///< the price changed (one that shows the total already is kept)
    QString error;        ///< the first row that could not be read, "[n] description"
};
/// Gives the service the total of its parts list as its price. The rows are read as
/// stored in the same write transaction as the price is written, so a requisition at
/// another workstation never slips between them. The price is left as it is when it
/// already shows that total (ServiceMoney::priceFromPartsTotal), when a row cannot be
/// read, and when the service is gone. Throws DbException; nothing is written then.
Pricing priceService(Database& db, qint64 serviceId, bool dinars, float rate);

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
