/*
 * Builds the catalogue's SQL statements and runs them on a Database: the queries that fill the
 * group, manufacturer and product panes, and the writes that add, rename and delete rows. Each
 * write that touches many rows, or must read and write together, runs inside one Transaction, so a
 * throw before commit leaves nothing written. After each write DbEngine::idle() is called. Product
 * stock is written through stockAfterEdit, so a change made elsewhere between the dialog's read
 * and its save is kept.
 */
#include "catalogue/core/CatalogueStore.h"

#include "money/ShownPrice.h"

namespace CatalogueStore {

namespace {

// Maps a product sort field to its ORDER BY expression; an unknown field gives an empty text,
// which productQuery takes as "no sort field".
QString orderExpression(const QString& field)
{
    if (field == QLatin1String("Proizvodjac"))
        return QStringLiteral("Proizvodjaci.Proizvodjac COLLATE UNOCASE");
    if (field == QLatin1String("Naziv") || field == QLatin1String("Opis"))
        return QStringLiteral("Oprema.%1 COLLATE UNOCASE").arg(field);
    // The placeholder is bound to the price factor, so the order follows the shown price;
    // productQuery appends that factor last because this expression is the statement's last
    // placeholder.
    if (field == QLatin1String("Cena1"))
        return QStringLiteral("Oprema.Cena*?");
    if (field == QLatin1String("Stanje"))
        return QStringLiteral("Oprema.Stanje");
    return {};
}

QString direction(const SortTag::State& sort)
{
    // Any value other than exactly "DESC", including an empty one, sorts ascending.
    return sort.how == QLatin1String("DESC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
}

QString text(const QVariant& v)
{
    // A NULL field becomes QString() instead of whatever the variant's conversion would give.
    return v.isNull() ? QString() : v.toString();
}

} // namespace

QString tableName(Pane pane)
{
    return pane == Pane::Groups ? QStringLiteral("Grupe") : QStringLiteral("Proizvodjaci");
}

QString nameField(Pane pane)
{
    return pane == Pane::Groups ? QStringLiteral("Grupa") : QStringLiteral("Proizvodjac");
}

Query listQuery(Pane pane, const SortTag::State& sort)
{
    Query q{QStringLiteral("SELECT ID, %1 FROM %2").arg(nameField(pane), tableName(pane)), {}};
    // Unsorted lists get no ORDER BY and come in the engine's order; sorted ones add ID as a
    // tie-breaker so equal names keep a fixed order.
    if (sort.sorted)
        q.sql += QStringLiteral(" ORDER BY %1 COLLATE UNOCASE %2, ID")
                     .arg(nameField(pane), direction(sort));
    return q;
}

Query productQuery(const ProductFilter& f)
{
    Query q;
    q.sql = QStringLiteral(
        "SELECT Oprema.ID, Proizvodjaci.Proizvodjac, Oprema.Naziv, Oprema.Opis, Oprema.Stanje, "
        "Oprema.Cena, Oprema.Napomena, Oprema.JM FROM Oprema INNER JOIN Proizvodjaci "
        "ON Proizvodjaci.ID = Oprema.IDProizvodjaca WHERE Oprema.IDGrupe = ?");
    q.params = {f.groupId};
    // The manufacturer filters only when one is selected and allManufacturers is off.
    if (f.manufacturerId && !f.allManufacturers) {
        q.sql += QStringLiteral(" AND Oprema.IDProizvodjaca = ?");
        q.params.append(*f.manufacturerId);
    }
    if (f.stockOnly)
        q.sql += QStringLiteral(" AND Oprema.Stanje > 0");
    // An unsorted filter, or a field orderExpression does not know, falls back to ordering by ID.
    // For example field "Cena1" DESC with factor 2 gives "ORDER BY Oprema.Cena*? DESC, Oprema.ID"
    // and params {group, manufacturer if filtered, 2}.
    const QString order = f.sort.sorted ? orderExpression(f.sort.field) : QString();
    if (!order.isEmpty()) {
        q.sql += QStringLiteral(" ORDER BY %1 %2, Oprema.ID").arg(order, direction(f.sort));
        if (f.sort.field == QLatin1String("Cena1"))
            q.params.append(f.priceFactor);
    } else {
        q.sql += QStringLiteral(" ORDER BY Oprema.ID");
    }
    return q;
}

std::vector<NamedRow> loadList(Database& db, Pane pane, const SortTag::State& sort)
{
    const Query q = listQuery(pane, sort);
    Recordset rs = db.openRecordset(q.sql, RecordsetType::Snapshot, q.params);
    std::vector<NamedRow> rows;
    // BOF and EOF together mean an empty result.
    if (rs.bof() && rs.eof())
        return rows;
    // Moves to the last row so recordCount covers the whole snapshot before reserving, then starts
    // again from the first row.
    rs.moveLast();
    rows.reserve(size_t(rs.recordCount()));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        rows.push_back({rs.field(0).toLongLong(), text(rs.field(1))});
    return rows;
}

std::vector<ProductRow> loadProducts(Database& db, const ProductFilter& filter)
{
    const Query q = productQuery(filter);
    Recordset rs = db.openRecordset(q.sql, RecordsetType::Snapshot, q.params);
    std::vector<ProductRow> rows;
    if (rs.bof() && rs.eof())
        return rows;
    rs.moveLast();
    rows.reserve(size_t(rs.recordCount()));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ProductRow r;
        r.id = rs.field(0).toLongLong();
        r.proizvodjac = text(rs.field(1));
        r.naziv = text(rs.field(2));
        r.opis = text(rs.field(3));
        r.stanje = rs.field(4).toDouble();
        // The price is shown as stored times the factor, rounded to 2 decimals; the stock stays as
        // stored.
        r.cena1 = Money::shownPrice(rs.field(5).toDouble(), filter.priceFactor, 2).toDouble();
        r.napomena = text(rs.field(6));
        r.jm = text(rs.field(7));
        rows.push_back(std::move(r));
    }
    return rows;
}

bool nameExists(Database& db, Pane pane, const QString& name)
{
    // The scalar is null only when no row matches; LIMIT 1 stops at the first match.
    return !db.scalar(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ? COLLATE UNOCASE LIMIT 1")
                          .arg(tableName(pane), nameField(pane)),
                      {name})
                .isNull();
}

qint64 addName(Database& db, Pane pane, const QString& name)
{
    Transaction tr(db);
    db.execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(tableName(pane), nameField(pane)),
        {name});
    // Read inside the transaction, on the same connection, before commit, so it is the ID of this
    // insert.
    const qint64 id = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    tr.commit();
    DbEngine::idle();
    return id;
}

bool renameRow(Database& db, Pane pane, qint64 id, const QString& newName)
{
    const int n = db.execute(
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(tableName(pane), nameField(pane)),
        {newName, id});
    DbEngine::idle();
    // No row changed means the ID is gone.
    return n > 0;
}

int renameInRequisitions(Database& db, Pane pane, const QString& oldName, const QString& newName)
{
    Transaction tr(db);
    // InvoiceData holds its own copy of the name in a field of the same name; every copy equal to
    // oldName, case ignored, is rewritten.
    const int n =
        db.execute(QStringLiteral("UPDATE InvoiceData SET %1 = ? WHERE %1 = ? COLLATE UNOCASE")
                       .arg(nameField(pane)),
                   {newName, oldName});
    tr.commit();
    DbEngine::idle();
    return n;
}

bool deleteRow(Database& db, Pane pane, qint64 id)
{
    const int n =
        db.execute(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(tableName(pane)), {id});
    DbEngine::idle();
    return n > 0;
}

int deleteAll(Database& db, Pane pane)
{
    Transaction tr(db);
    const int n = db.execute(QStringLiteral("DELETE FROM %1").arg(tableName(pane)));
    tr.commit();
    DbEngine::idle();
    return n;
}

bool productNameExists(Database& db, const QString& naziv, qint64 exceptId)
{
    // With the default exceptId of -1 any product counts; an edit passes its own ID so that the
    // product does not match itself.
    return !db.scalar(
                  QStringLiteral(
                      "SELECT ID FROM Oprema WHERE Naziv = ? COLLATE UNOCASE AND ID <> ? LIMIT 1"),
                  {naziv, exceptId})
                .isNull();
}

std::optional<Pane> missingOwner(Database& db, qint64 groupId, qint64 manufacturerId)
{
    // The group is checked first, so when both are gone Groups is returned.
    for (const auto& [pane, id] :
         {std::pair{Pane::Groups, groupId}, std::pair{Pane::Manufacturers, manufacturerId}})
        if (db.scalar(QStringLiteral("SELECT ID FROM %1 WHERE ID = ?").arg(tableName(pane)), {id})
                .isNull())
            return pane;
    return std::nullopt;
}

qint64 addProduct(Database& db, qint64 groupId, qint64 manufacturerId, const ProductValues& v)
{
    Transaction tr(db);
    // Looked up inside the write, so that no delete elsewhere comes between.
    if (missingOwner(db, groupId, manufacturerId)) {
        tr.rollback();
        return 0;
    }
    db.execute(
        QStringLiteral("INSERT INTO Oprema (Naziv, Opis, Stanje, Cena, Napomena, JM, IDGrupe, "
                       "IDProizvodjaca) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {v.naziv, v.opis, Money::storedSingle(v.stanje), Money::storedSingle(v.cena), v.napomena,
         v.jm, groupId, manufacturerId});
    const qint64 id = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    tr.commit();
    DbEngine::idle();
    return id;
}

namespace {

/// What the person changed in the dialog: the stock typed less the stock it showed.
double typedChange(double read, float typed)
{
    // The figure the dialog showed is the read stock as a Single, converted back to a decimal. For
    // example read 10 and typed 7 give a change of -3.
    const double shown = Money::storedSingle(Money::asSingle(read).value_or(0.0f));
    return Money::decimalSum(Money::storedSingle(typed), -shown);
}

} // namespace

double stockAfterEdit(double read, double stored, float typed)
{
    // Nobody changed the stock since it was read, so the typed figure is stored as it is.
    if (stored == read)
        return Money::storedSingle(typed);
    // Someone changed it meanwhile, so only the person's change is applied. For example read 10,
    // stored 8, typed 7: 8 + (-3) = 5.
    return Money::decimalSum(stored, typedChange(read, typed));
}

EditResult editProduct(Database& db, qint64 id, const ProductValues& v,
                       std::optional<double> stockRead, bool writePrice)
{
    EditResult result;
    Transaction tr(db);
    // The stock as stored now, read inside the write: no requisition elsewhere comes
    // between this reading and the update.
    const QVariant now =
        db.scalar(QStringLiteral("SELECT coalesce(Stanje, 0) FROM Oprema WHERE ID = ?"), {id});
    if (now.isNull()) {
        tr.rollback();
        return result;
    }
    result.found = true;
    result.storedStock = now.toDouble();
    // Without a stock edit the result reports the stored stock unchanged.
    result.stock = result.storedStock;
    QVariantList params{v.naziv, v.opis};
    // Each optional part ends in ", " and the fixed tail closes the list; params must be appended
    // in the same order as the placeholders.
    QString sql = QStringLiteral("UPDATE Oprema SET Naziv = ?, Opis = ?, ");
    if (stockRead) {
        result.stock = stockAfterEdit(*stockRead, result.storedStock, v.stanje);
        result.change = typedChange(*stockRead, v.stanje);
        result.movedMeanwhile = result.storedStock != *stockRead;
        sql += QStringLiteral("Stanje = ?, ");
        params.append(result.stock);
    }
    if (writePrice) {
        sql += QStringLiteral("Cena = ?, ");
        params.append(Money::storedSingle(v.cena));
    }
    sql += QStringLiteral("Napomena = ?, JM = ? WHERE ID = ?");
    params << v.napomena << v.jm << id;
    db.execute(sql, params);
    tr.commit();
    DbEngine::idle();
    return result;
}

int renameProductInRequisitions(Database& db, const QString& oldNaziv, const QString& oldOpis,
                                const QString& newNaziv, const QString& newOpis)
{
    Transaction tr(db);
    // coalesce makes a missing name or description match an empty old one; both fields must match,
    // case ignored.
    const int n = db.execute(QStringLiteral("UPDATE InvoiceData SET Naziv = ?, Opis = ? WHERE "
                                            "coalesce(Naziv, '') = ? COLLATE UNOCASE AND "
                                            "coalesce(Opis, '') = ? COLLATE UNOCASE"),
                             {newNaziv, newOpis, oldNaziv, oldOpis});
    tr.commit();
    DbEngine::idle();
    return n;
}

bool deleteProduct(Database& db, qint64 id)
{
    const int n = db.execute(QStringLiteral("DELETE FROM Oprema WHERE ID = ?"), {id});
    DbEngine::idle();
    // False when no row with this ID was there.
    return n > 0;
}

int deleteAllProducts(Database& db, std::optional<std::pair<qint64, qint64>> groupAndManufacturer)
{
    Transaction tr(db);
    // Without a group and manufacturer pair, every product in the table is deleted.
    const int n =
        groupAndManufacturer
            ? db.execute(
                  QStringLiteral("DELETE FROM Oprema WHERE IDGrupe = ? AND IDProizvodjaca = ?"),
                  {groupAndManufacturer->first, groupAndManufacturer->second})
            : db.execute(QStringLiteral("DELETE FROM Oprema"));
    tr.commit();
    DbEngine::idle();
    return n;
}

} // namespace CatalogueStore
