#include "requisition/core/Requisition.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "money/ShownPrice.h"
#include "money/StoredAmount.h"
#include "resources/StringTable.h"
#include "services/core/ServiceRules.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <cmath>
#include <optional>

namespace Requisition {

namespace {

void (*afterStockWrite)(Database&) = nullptr;

/// A stock as the catalogue shows it.
QString stockText(double v)
{
    return Formats::single(Money::asSingle(v).value_or(0.0f));
}

/// The product's stock now, as stored, or nothing when the product is gone.
std::optional<double> stockOf(Database& db, qint64 id)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT Stanje FROM Oprema WHERE ID=?"), {id});
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

/// A stock or a requisitioned quantity moved by a quantity, as a person works it out
/// on the stored decimals (10 - 0.1 - 9.9 is 0, 100000 - 0.005 is 99999.995) and
/// stored as that decimal, never narrowed to a Single: stock and quantities taken
/// always add up to where the stock started.
double moved(double figure, double by)
{
    return Money::decimalSum(figure, by);
}

/// The quantity a dialog gave: its Single as the decimal typed (3.93, not 3.930000067).
double typedQuantity(const Answer& answer)
{
    return Money::storedSingle(answer.quantity);
}

/// The product's own euro price as stored now, or nothing when it has none.
std::optional<double> ownPrice(Database& db, qint64 id)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT Cena FROM Oprema WHERE ID=?"), {id});
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

void writeStock(Database& db, qint64 id, double stock)
{
    db.execute(QStringLiteral("UPDATE Oprema SET Stanje = ? WHERE ID=?"), {stock, id});
}

void message6(const DbException& e)
{
    DbEngine::setErrors(e.entries());
    msgBox(LoadResStringEx(53006, {{QStringLiteral("|1"), GetDAOErrors()}}), MsgIcon::Exclamation);
}

// The message when the stock checked differs from the stock now; the catalogue then
// shows the stock now.
void stockChanged(Host& host, const Product& p, double before, double now)
{
    msgBox(LoadResStringEx(53003, {{QStringLiteral("|1"), stockText(before)},
                                   {QStringLiteral("|2"), stockText(now)}}),
           MsgIcon::Exclamation);
    host.reloadCatalogue(p.key);
}

enum class Fit
{
    Take,  ///< go on with the quantity (perhaps lowered to the stock)
    Again, ///< ask a new quantity
    Stop   ///< stop, nothing written
};

// The quantity against the stock: a stock of 0 or less stops (message 1); more than
// the stock asks message 4.
Fit fitQuantity(double& quantity, double stock, Result& result)
{
    if (stock <= 0) {
        msgBox(StringTable::text(53001), MsgIcon::Information);
        result.outcome = Outcome::NoStock;
        return Fit::Stop;
    }
    if (quantity <= stock)
        return Fit::Take;
    switch (msgBox(LoadResStringEx(53004, {{QStringLiteral("|1"), stockText(stock)}}),
                   MsgIcon::Exclamation, MsgButtons::YesNoCancel, MsgResult::Yes)) {
    case MsgResult::Yes:
        quantity = stock;
        return Fit::Take;
    case MsgResult::No:
        return Fit::Again;
    default:
        return Fit::Stop;
    }
}

} // namespace

bool productAsShown(Database& db, qint64 id, Product& p)
{
    Recordset rs = db.openRecordset(
        QStringLiteral("SELECT Oprema.*, Grupe.Grupa, Proizvodjaci.Proizvodjac FROM Oprema "
                       "LEFT JOIN Grupe ON Grupe.ID = Oprema.IDGrupe LEFT JOIN Proizvodjaci ON "
                       "Proizvodjaci.ID = Oprema.IDProizvodjaca WHERE Oprema.ID=?"),
        RecordsetType::Snapshot, {id});
    if (rs.eof())
        return false;
    auto text = [&rs](const char* f) {
        const QVariant v = rs.field(QString::fromLatin1(f));
        return v.isNull() ? QString() : v.toString();
    };
    p.id = id;
    p.key = QLatin1Char('K') + QString::number(id);
    p.manufacturer = text("Proizvodjac");
    p.group = text("Grupa");
    p.name = text("Naziv");
    p.description = text("Opis");
    p.unit = text("JM");
    // As the catalogue's list shows it.
    p.shownPrice = Money::shownPrice(rs.field(QStringLiteral("Cena")).toDouble(),
                                     Money::shownFactor(CeneDinarske, KursKupovni), 2)
                       .toDouble();
    p.shownStock = rs.field(QStringLiteral("Stanje")).toDouble();
    return true;
}

void setAfterStockWrite(void (*hook)(Database&))
{
    afterStockWrite = hook;
}

QString mergeSerial(const QString& old, const QString& entered, bool append)
{
    if (old.isEmpty())
        return entered;
    if (append)
        return old + QStringLiteral(", ") + entered;
    return entered;
}

Result execute(Database& db, qint64 serviceId, const Product& p, Host& host)
{
    Result result;
    if (p.key.isEmpty())
        return result;
    if (p.shownStock <= 0) {
        msgBox(StringTable::text(53001), MsgIcon::Information);
        result.outcome = Outcome::NoStock;
        return result;
    }
    // The price is checked before anything is asked: with dinar prices and no rate
    // above 0 it cannot be stored in euros.
    if (CeneDinarske && !(KursKupovni > 0)) {
        msgBox(LoadResStringEx(53008, {{QStringLiteral("|1"), stockText(KursKupovni)}}),
               MsgIcon::Exclamation);
        result.outcome = Outcome::BadRate;
        return result;
    }
    const std::optional<double> price = Money::storedPrice(p.shownPrice, CeneDinarske, KursKupovni);
    if (!price) {
        msgBox(LoadResStringEx(53009, {{QStringLiteral("|1"), Formats::money(p.shownPrice)}}),
               MsgIcon::Exclamation);
        result.outcome = Outcome::BadPrice;
        return result;
    }

    Answer answer;
    double quantity = 0;
    double checked = 0; // the stock the quantity was checked against
    try {
        for (;;) {
            answer = host.askQuantity();
            if (answer.cancelled)
                return result;
            quantity = typedQuantity(answer);
            const std::optional<double> stock = stockOf(db, p.id);
            if (!stock) {
                msgBox(StringTable::text(53002), MsgIcon::Exclamation);
                host.reloadCatalogue(QString());
                result.outcome = Outcome::ProductMissing;
                return result;
            }
            checked = *stock;
            if (checked != p.shownStock)
                stockChanged(host, p, p.shownStock, checked);
            if (!(quantity > 0)) {
                // A confirmed dialog never gives this; nothing of 0 or less is booked.
                msgBox(StringTable::text(53001), MsgIcon::Information);
                result.outcome = Outcome::NoStock;
                return result;
            }
            const Fit fit = fitQuantity(quantity, checked, result);
            if (fit == Fit::Stop)
                return result;
            if (fit == Fit::Take)
                break;
        }
    } catch (const DbException& e) {
        message6(e);
        result.outcome = Outcome::Failed;
        host.refreshParts();
        host.reloadCatalogue(p.key);
        return result;
    }

    bool merge = false;
    if (host.listed(p.key)) {
        if (msgBox(StringTable::text(53005), MsgIcon::Question, MsgButtons::YesNo,
                   MsgResult::Yes) != MsgResult::Yes)
            return result;
        merge = true;
    }

    bool rowWasMissing = false;
    try {
        for (;;) {
            Transaction t(db);
            if (!serviceExists(db, serviceId)) {
                // Deleted at another workstation: said once, here; the stock stays as it is.
                t.rollback();
                msgBox(StringTable::text(53010), MsgIcon::Exclamation);
                result.outcome = Outcome::ServiceMissing;
                break;
            }
            const std::optional<double> now = stockOf(db, p.id);
            if (!now) {
                t.rollback();
                msgBox(StringTable::text(53002), MsgIcon::Exclamation);
                host.reloadCatalogue(QString());
                result.outcome = Outcome::ProductMissing;
                return result;
            }
            if (*now != checked) {
                // Another workstation changed the stock since it was checked: check
                // again against the stock now, with no lock held while asking.
                t.rollback();
                stockChanged(host, p, checked, *now);
                checked = *now;
                Fit fit = fitQuantity(quantity, checked, result);
                while (fit == Fit::Again) {
                    answer = host.askQuantity();
                    if (answer.cancelled)
                        return result;
                    quantity = typedQuantity(answer);
                    if (!(quantity > 0)) {
                        msgBox(StringTable::text(53001), MsgIcon::Information);
                        result.outcome = Outcome::NoStock;
                        return result;
                    }
                    fit = fitQuantity(quantity, checked, result);
                }
                if (fit == Fit::Stop)
                    return result;
                continue;
            }
            writeStock(db, p.id, moved(*now, -quantity));
            if (afterStockWrite)
                afterStockWrite(db);
            Recordset row = db.openRecordset(
                QStringLiteral("SELECT SN, Stanje FROM InvoiceData WHERE ServiceID=? AND "
                               "OpremaID=?"),
                RecordsetType::Snapshot, {serviceId, p.id});
            if (!row.eof()) {
                const QVariant old = row.field(QStringLiteral("SN"));
                const QString sn = mergeSerial(old.isNull() ? QString() : old.toString(),
                                               answer.serial, answer.append);
                const double merged =
                    moved(row.field(QStringLiteral("Stanje")).toDouble(), quantity);
                db.execute(QStringLiteral("UPDATE InvoiceData SET Stanje = ?, SN = ?, JM = ? WHERE "
                                          "ServiceID=? AND OpremaID=?"),
                           {merged, sn, p.unit, serviceId, p.id});
                result.outcome = Outcome::Merged;
            } else {
                // Quantity and price as typed: 3.93 and 0.35, not their Singles. In
                // dinars the product's own price where it shows as the price shown.
                const double cena =
                    Money::storedPrice(p.shownPrice, CeneDinarske, KursKupovni, ownPrice(db, p.id))
                        .value_or(*price);
                db.execute(QStringLiteral("INSERT INTO InvoiceData (ServiceID, OpremaID, JM, SN, "
                                          "Proizvodjac, Grupa, Naziv, Opis, Stanje, Cena) VALUES "
                                          "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {serviceId, p.id, p.unit, answer.serial, p.manufacturer, p.group, p.name,
                            p.description, quantity, cena});
                result.outcome = Outcome::Inserted;
                rowWasMissing = merge;
            }
            t.commit();
            result.quantity = quantity;
            break;
        }
    } catch (const DbException& e) {
        message6(e);
        result.outcome = Outcome::Failed;
    }
    DbEngine::idle();
    // Told after the commit, so that no lock is held while the message waits.
    if (rowWasMissing)
        msgBox(StringTable::text(53007), MsgIcon::Information);
    host.refreshParts();
    host.reloadCatalogue(p.key);
    return result;
}

ReturnResult returnToStock(Database& db, qint64 serviceId, qint64 productId)
{
    ReturnResult r;
    try {
        Transaction t(db);
        const QVariant q =
            db.scalar(QStringLiteral("SELECT Stanje FROM InvoiceData WHERE ServiceID=? AND "
                                     "OpremaID=?"),
                      {serviceId, productId});
        // A row that is there always has a quantity (the field is required).
        if (q.isNull()) {
            t.rollback();
            r.outcome = ReturnOutcome::RowMissing;
            return r;
        }
        r.quantity = q.toDouble();
        db.execute(QStringLiteral("DELETE FROM InvoiceData WHERE ServiceID=? AND OpremaID=?"),
                   {serviceId, productId});
        const std::optional<double> stock = stockOf(db, productId);
        if (stock)
            writeStock(db, productId, moved(*stock, r.quantity));
        t.commit();
        r.outcome = stock ? ReturnOutcome::Returned : ReturnOutcome::ProductMissing;
    } catch (const DbException& e) {
        DbEngine::setErrors(e.entries());
        r.outcome = ReturnOutcome::Failed;
        r.error = GetDAOErrors();
    }
    DbEngine::idle();
    return r;
}

namespace {

qint64 idOf(const QString& key)
{
    return key.mid(1).toLongLong();
}

void reportFailure(const ReturnResult& r)
{
    msgBox(LoadResStringEx(53015, {{QStringLiteral("|1"), r.error}}), MsgIcon::Exclamation);
}

} // namespace

bool deleteOne(Database& db, qint64 serviceId, const ListedRow& row)
{
    if (row.key.isEmpty() || row.key == QLatin1String("total"))
        return false;
    if (AskBeforeDelete && msgBox(StringTable::text(53011), MsgIcon::Exclamation, MsgButtons::YesNo,
                                  MsgResult::Yes) != MsgResult::Yes)
        return false;
    const ReturnResult r = returnToStock(db, serviceId, idOf(row.key));
    switch (r.outcome) {
    case ReturnOutcome::Returned:
        break;
    case ReturnOutcome::RowMissing:
        msgBox(StringTable::text(53012), MsgIcon::Exclamation);
        break;
    case ReturnOutcome::ProductMissing:
        msgBox(StringTable::text(53013), MsgIcon::Information);
        break;
    case ReturnOutcome::Failed:
        reportFailure(r);
        break;
    }
    return true;
}

QList<FailedItem> deleteAll(Database& db, qint64 serviceId, const QList<ListedRow>& rows,
                            bool* stopped)
{
    QList<FailedItem> failed;
    if (stopped)
        *stopped = false;
    bool any = false;
    for (const ListedRow& row : rows)
        any = any || (row.key != QLatin1String("total") && !row.key.isEmpty());
    if (!any)
        return failed;
    if (AskBeforeDelete && msgBox(StringTable::text(53014), MsgIcon::Exclamation, MsgButtons::YesNo,
                                  MsgResult::Yes) != MsgResult::Yes) {
        if (stopped)
            *stopped = true;
        return failed;
    }
    for (const ListedRow& row : rows) {
        if (row.key.isEmpty() || row.key == QLatin1String("total"))
            continue;
        const ReturnResult r = returnToStock(db, serviceId, idOf(row.key));
        if (r.outcome == ReturnOutcome::RowMissing)
            failed.append({row, 0});
        else if (r.outcome == ReturnOutcome::ProductMissing)
            failed.append({row, 1});
        else if (r.outcome == ReturnOutcome::Failed)
            reportFailure(r);
    }
    return failed;
}

} // namespace Requisition
