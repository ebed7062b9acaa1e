// Probe commands of the requisition of parts: requisition, return to stock, the parts
// total and the parts price list, against the database of DatabasePath.

#include "tests/probe/Probe.h"

#include "catalogue/core/SortTag.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "requisition/core/FailedList.h"
#include "requisition/core/PartsList.h"
#include "requisition/core/QuantityRules.h"
#include "requisition/core/Requisition.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

namespace {

using namespace Probe;

// Opening also sets the module globals KursKupovni, CeneDinarske and AskBeforeDelete from the
// exchange rate and the Settings section, both flags defaulting to true, so every command sees the
// values the program would. A DbException becomes the probe's Error carrying only its description.
Database openDatabase()
{
    KursKupovni = GetExchangeRate();
    const QString settings = QStringLiteral("Settings");
    CeneDinarske = SettingsStore::readBool(settings, QStringLiteral("CeneDinarske"), true);
    AskBeforeDelete = SettingsStore::readBool(settings, QStringLiteral("AskBeforeDelete"), true);
    try {
        return Database::open(databasePath(), SettingsStore::databasePassword());
    } catch (const DbException& e) {
        throw Error{e.description()};
    }
}

// The sort comes from frmInvoiceEx/LVWColumnSort, or the tag "0Proizvodjac0" when nothing is
// stored. Prices use the currency flag and rate that openDatabase set, so call this only after
// openDatabase.
PartsList::Contents partsOf(Database& db, qint64 service)
{
    PartsList::SortState sort;
    SortTag::parse(SettingsStore::read(QStringLiteral("frmInvoiceEx"),
                                       QStringLiteral("LVWColumnSort"),
                                       QStringLiteral("0Proizvodjac0")),
                   sort);
    return PartsList::load(db, service, sort, CeneDinarske, KursKupovni);
}

// Copies a loaded row into the shape Requisition's delete routines take, with its fields in the
// ListedRow's order.
Requisition::ListedRow listed(const PartsList::Row& r)
{
    return {r.key, r.manufacturer, r.group, r.name, r.description, r.price, r.quantity};
}

// Failed is left out of the returns, so it and any value outside the listed cases both give
// "Failed" after the switch.
QString outcomeName(Requisition::Outcome o)
{
    switch (o) {
    case Requisition::Outcome::Nothing:
        return QStringLiteral("Nothing");
    case Requisition::Outcome::NoStock:
        return QStringLiteral("NoStock");
    case Requisition::Outcome::ProductMissing:
        return QStringLiteral("ProductMissing");
    case Requisition::Outcome::ServiceMissing:
        return QStringLiteral("ServiceMissing");
    case Requisition::Outcome::BadRate:
        return QStringLiteral("BadRate");
    case Requisition::Outcome::BadPrice:
        return QStringLiteral("BadPrice");
    case Requisition::Outcome::Inserted:
        return QStringLiteral("Inserted");
    case Requisition::Outcome::Merged:
        return QStringLiteral("Merged");
    case Requisition::Outcome::Failed:
        break;
    }
    return QStringLiteral("Failed");
}

// Shows the InvoiceData row as "quantity;serial" (Stanje and SN), or "none" when the service has
// no row for the product. The stock is Oprema's Stanje, or "none" when the product row is missing
// or Stanje is Null.
QString rowAndStock(Database& db, qint64 service, qint64 product)
{
    Recordset rs = db.openRecordset(
        QStringLiteral("SELECT Stanje, SN FROM InvoiceData WHERE ServiceID=? AND OpremaID=?"),
        RecordsetType::Snapshot, {service, product});
    QString row = QStringLiteral("none");
    if (!rs.eof())
        row = number(rs.field(0).toDouble()) + QLatin1Char(';') + rs.field(1).toString();
    const QVariant stock =
        db.scalar(QStringLiteral("SELECT Stanje FROM Oprema WHERE ID=?"), {product});
    return QStringLiteral("row=%1 stock=%2")
        .arg(row, stock.isNull() ? QStringLiteral("none") : number(stock.toDouble()));
}

// The quantity dialog answered by the command's quantity and serial number, with its
// stored options, as OK would take them; a second dialog is cancelled.
struct ProbeHost : Requisition::Host
{
    Database& db;
    qint64 service;
    float quantity;
    QString serial;
    // Counts the askQuantity calls; only the first gets an answer.
    int asked = 0;

    ProbeHost(Database& d, qint64 s, float q, QString sn)
        : db(d), service(s), quantity(q), serial(std::move(sn))
    {}
    // On the first call the stored quantity options are loaded and saved back as OK would. The
    // answer carries the command's quantity, the serial as serialOnOk shapes it under the
    // properCase option, and the append option. Later calls return a default Answer, which the
    // struct's comment calls a cancel.
    Requisition::Answer askQuantity() override
    {
        if (asked++ > 0)
            return {};
        const QuantityRules::Options o = QuantityRules::loadOptions();
        QuantityRules::saveOptions(o);
        return {false, quantity, QuantityRules::serialOnOk(serial, o.properCase), o.append};
    }
    // Reloads the parts list on every call, so the answer reflects what Requisition::execute has
    // written by then.
    bool listed(const QString& key) override
    {
        for (const auto& r : partsOf(db, service).rows)
            if (r.key == key)
                return true;
        return false;
    }
    // The probe has no catalogue or parts view to redraw.
    void reloadCatalogue(const QString&) override {}
    void refreshParts() override {}
};

// Arguments are SERVICE, PRODUCT, QTY and an optional SERIAL, which a.value(3) gives as empty when
// absent. The product is loaded as the catalogue shows it, failing with "no product N" if absent.
QString requisition(const QStringList& a)
{
    const qint64 service = toInt(a.at(0), QStringLiteral("SERVICE"));
    const qint64 productId = toInt(a.at(1), QStringLiteral("PRODUCT"));
    const float qty = float(toDouble(a.at(2), QStringLiteral("QTY")));
    Database db = openDatabase();
    Requisition::Product p;
    if (!Requisition::productAsShown(db, productId, p))
        throw Error{QStringLiteral("no product %1").arg(productId)};
    ProbeHost host(db, service, qty, a.value(3));
    const auto r = Requisition::execute(db, service, p, host);
    // Settings are flushed so the quantity options saved by askQuantity persist.
    flushSettings();
    return QStringLiteral("%1 %2").arg(outcomeName(r.outcome), rowAndStock(db, service, productId));
}

// Builds the key as "K" followed by the product id. If the list shows that key, its full row is
// passed; otherwise a row with only the key goes to deleteOne. The output is the row and stock
// afterwards.
QString returnToStock(const QStringList& a)
{
    const qint64 service = toInt(a.at(0), QStringLiteral("SERVICE"));
    const qint64 productId = toInt(a.at(1), QStringLiteral("PRODUCT"));
    Database db = openDatabase();
    const QString key = QLatin1Char('K') + QString::number(productId);
    Requisition::ListedRow row{key};
    for (const auto& r : partsOf(db, service).rows)
        if (r.key == key)
            row = listed(r);
    Requisition::deleteOne(db, service, row);
    return rowAndStock(db, service, productId);
}

// Offers every listed row to deleteAll.
QString returnAllToStock(const QStringList& a)
{
    const qint64 service = toInt(a.at(0), QStringLiteral("SERVICE"));
    Database db = openDatabase();
    QList<Requisition::ListedRow> rows;
    for (const auto& r : partsOf(db, service).rows)
        rows.append(listed(r));
    FailedList::List list;
    for (const auto& f : Requisition::deleteAll(db, service, rows)) {
        double price = 0;
        // Each row deleteAll gives back is stored with its price and quantity read back from the
        // list's form, plus its item type.
        price = PartsList::readBack(f.row.price);
        list.add({f.row.key, f.row.manufacturer, f.row.group, f.row.name, f.row.description,
                  float(price), float(PartsList::readBack(f.row.quantity)), f.itemType});
    }
    // The failed list is written as the failed-parts file's lines, joined with CRLF and ending
    // with one, then passed through oneLine.
    return oneLine(FailedList::fileLines(list.items(), FailedList::priceHeading(CeneDinarske))
                       .join(QStringLiteral("\r\n")) +
                   QStringLiteral("\r\n"));
}

// Prints the list's total text, TotalForPayment to at most 15 significant digits, and valid=1 or 0
// from the load's ok flag.
QString partsTotal(const QStringList& a)
{
    const qint64 service = toInt(a.at(0), QStringLiteral("SERVICE"));
    Database db = openDatabase();
    const auto c = partsOf(db, service);
    return QStringLiteral("total=%1 TotalForPayment=%2 valid=%3")
        .arg(c.total, QString::number(c.totalForPayment, 'g', 15),
             c.ok ? QStringLiteral("1") : QStringLiteral("0"));
}

// A service with no heading fails. An empty parts list writes nothing and says so. Otherwise the
// price list goes to FILE and the path is printed, or TextFile's error is raised.
QString partsPriceList(const QStringList& a)
{
    const qint64 service = toInt(a.at(0), QStringLiteral("SERVICE"));
    Database db = openDatabase();
    PartsList::Heading h;
    if (!PartsList::headingOf(db, service, h))
        throw Error{QStringLiteral("no service %1").arg(service)};
    const auto c = partsOf(db, service);
    if (c.rows.isEmpty())
        return QStringLiteral("nothing to write");
    QString error;
    if (!TextFile::write(a.at(1), PartsList::priceListLines(h, c.rows, c.total), error))
        throw Error{error};
    return a.at(1);
}

// Each entry gives name, usage, and minimum and maximum argument counts; only Requisition accepts
// a range, 3 or 4.
const Registrar reg{{
    {QStringLiteral("Requisition"), QStringLiteral("SERVICE PRODUCT QTY [SERIAL]"), 3, 4,
     requisition},
    {QStringLiteral("ReturnToStock"), QStringLiteral("SERVICE PRODUCT"), 2, 2, returnToStock},
    {QStringLiteral("ReturnAllToStock"), QStringLiteral("SERVICE"), 1, 1, returnAllToStock},
    {QStringLiteral("PartsTotal"), QStringLiteral("SERVICE"), 1, 1, partsTotal},
    {QStringLiteral("PartsPriceList"), QStringLiteral("SERVICE FILE"), 2, 2, partsPriceList},
}};

} // namespace
