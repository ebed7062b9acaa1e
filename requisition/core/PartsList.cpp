/*
 * Builds the parts list of a service from its InvoiceData rows: the SELECT with an optional sort,
 * each record turned into display texts, and a money total. Two fills can be compared through
 * their texts and their Parts, which hold the raw product, quantity and price values sorted by
 * product, so display order does not affect them. priceService reuses load inside a transaction to
 * decide whether the service's stored price should follow the list's total. The price list file
 * and its heading are built from the same rows.
 */
#include "requisition/core/PartsList.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "money/RowNet.h"
#include "money/ShownPrice.h"
#include "records/core/Records.h"
#include "resources/StringTable.h"
#include "services/core/ServiceMoney.h"
#include "shell/core/Formats.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace PartsList {

namespace {

// Null fields read as empty text.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// A number field; false when it holds no number.
bool number(const QVariant& v, double& out)
{
    // Null, non-numeric, infinite and NaN values all count as no number; out is left untouched
    // then.
    if (v.isNull())
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

} // namespace

QStringList columnKeys()
{
    return {QStringLiteral("Proizvodjac"), QStringLiteral("Grupa"),     QStringLiteral("Naziv"),
            QStringLiteral("Opis"),        QStringLiteral("SN"),        QStringLiteral("Cena"),
            QStringLiteral("Stanje"),      QStringLiteral("Medjutotal")};
}

bool sortableColumn(const QString& key)
{
    return key != QLatin1String("Medjutotal") && columnKeys().contains(key);
}

QString selectStatement(const SortState& state)
{
    QString sql = QStringLiteral("SELECT * FROM InvoiceData WHERE ServiceID=?");
    // The field reaches the SQL text only after sortableColumn confirms it is one of the fixed
    // column keys. Cena and Stanje sort as numbers, the rest through the collation: a descending
    // sort by Naziv appends " ORDER BY Naziv COLLATE UNOCASE DESC", and any how other than DESC
    // gives ASC.
    if (state.sorted && sortableColumn(state.field)) {
        // Texts sort as the person reads them, Serbian letters included.
        const bool isText =
            state.field != QLatin1String("Cena") && state.field != QLatin1String("Stanje");
        sql +=
            QStringLiteral(" ORDER BY ") + state.field +
            (isText ? QStringLiteral(" COLLATE UNOCASE") : QString()) +
            (state.how == QLatin1String("DESC") ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return sql;
}

double readBack(const QString& text)
{
    double v = 0;
    // Text that cannot be parsed gives 0.0.
    return Formats::parseNumber(text, v) ? v : 0.0;
}

Contents fill(Recordset& rs, bool dinars, float rate)
{
    Contents c;
    QList<Row> inQueryOrder;
    // The total as the invoice sums its net: the rows' subtotals as printed, so that
    // they add up to it.
    Money::Net net;
    const double factor = Money::shownFactor(dinars, rate);
    // Keeps only the first error text, but marks the contents failed on every failure.
    auto note = [&c](const QString& error) {
        if (c.ok)
            c.error = error;
        c.ok = false;
    };
    // An empty recordset skips the loop and yields no rows and a zero total.
    if (!(rs.bof() && rs.eof())) {
        // Each field's position is looked up once; a field the statement lacks is read
        // by name in every row, and fails there.
        const QStringList names = rs.fieldNames();
        const auto column = [&names](const char* name) {
            const QString n = QString::fromLatin1(name);
            for (qsizetype i = 0; i < names.size(); ++i)
                if (names.at(i).compare(n, Qt::CaseInsensitive) == 0)
                    return std::pair{n, int(i)};
            return std::pair{n, -1};
        };
        const auto fOpremaID = column("OpremaID"), fProizvodjac = column("Proizvodjac"),
                   fJM = column("JM"), fGrupa = column("Grupa"), fNaziv = column("Naziv"),
                   fOpis = column("Opis"), fSN = column("SN"), fCena = column("Cena"),
                   fStanje = column("Stanje");
        const auto field = [&rs](const std::pair<QString, int>& f) {
            return f.second >= 0 ? rs.field(f.second) : rs.field(f.first);
        };
        inQueryOrder.reserve(rs.recordCount());
        rs.moveFirst();
        while (!rs.eof()) {
            Row r;
            try {
                r.productId = field(fOpremaID).toLongLong();
                r.key = QLatin1Char('K') + QString::number(r.productId);
                r.manufacturer = text(field(fProizvodjac));
                r.unit = text(field(fJM));
                r.group = text(field(fGrupa));
                r.name = text(field(fNaziv));
                r.description = text(field(fOpis));
                r.serial = text(field(fSN));
                const QVariant cenaField = field(fCena), stanjeField = field(fStanje);
                // Raw values are recorded before parsing, so an unreadable number still shows up
                // in Parts and in comparisons.
                c.parts.rows.append({r.productId, stanjeField, cenaField});
                double cena = 0, stanje = 0;
                const bool priceOk = number(cenaField, cena);
                const bool quantityOk = number(stanjeField, stanje);
                // An unparsed price stays 0 and shows as zero. The subtotal uses the rounded
                // price, not the raw one, and an unreadable quantity counts as 0.
                const Money::Amount price = Money::shownPrice(cena, factor, 2);
                r.price = price.text();
                if (quantityOk)
                    r.quantity = Formats::quantity(stanje);
                const Money::Amount subtotal = Money::rowNet(stanje, price);
                r.subtotal = subtotal.text();
                net.add(subtotal);
                // When both numbers fail, the message names Cena.
                if (!priceOk || !quantityOk)
                    note(QStringLiteral("[13] Type mismatch (%1)")
                             .arg(priceOk ? QStringLiteral("Stanje") : QStringLiteral("Cena")));
            } catch (const DbException& e) {
                note(QStringLiteral("[%1] %2").arg(e.number()).arg(e.description()));
            }
            // The row is kept even after an exception, with whatever fields were read before it.
            inQueryOrder.append(std::move(r));
            rs.moveNext();
        }
    }
    // Shown in the reverse of the query's order.
    std::reverse(inQueryOrder.begin(), inQueryOrder.end());
    c.rows = std::move(inQueryOrder);
    c.totalMoney = net.total();
    c.total = c.totalMoney.text();
    c.totalForPayment = c.totalMoney.toDouble();
    // Parts is ordered by product ID, so comparing it does not depend on the sort state.
    std::sort(c.parts.rows.begin(), c.parts.rows.end(),
              [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    return c;
}

Contents load(Database& db, qint64 serviceId, const SortState& state, bool dinars, float rate)
{
    Recordset rs = db.openRecordset(selectStatement(state), RecordsetType::Snapshot, {serviceId});
    return fill(rs, dinars, rate);
}

bool sameRows(const Contents& a, const Contents& b)
{
    // Row texts are compared field by field and in order; the error text is not compared.
    const auto same = [](const Row& x, const Row& y) {
        return x.key == y.key && x.manufacturer == y.manufacturer && x.group == y.group &&
               x.name == y.name && x.description == y.description && x.serial == y.serial &&
               x.unit == y.unit && x.price == y.price && x.quantity == y.quantity &&
               x.subtotal == y.subtotal;
    };
    return a.total == b.total && a.ok == b.ok && a.parts == b.parts &&
           std::equal(a.rows.begin(), a.rows.end(), b.rows.begin(), b.rows.end(), same);
}

Pricing priceService(Database& db, qint64 serviceId, const Parts& opened, bool dinars, float rate)
{
    Pricing p;
    // Reading the price, reading the rows and writing the new price all happen inside this
    // transaction; the early returns below leave without commit.
    Transaction t(db);
    const QVariant stored =
        db.scalar(QStringLiteral("SELECT ifnull(Price, 0) FROM Services WHERE ID=?"), {serviceId});
    // ifnull keeps an existing service's empty price from reading as null, so null here is taken
    // as no such service.
    if (stored.isNull())
        return p;
    p.found = true;
    // The default sort state is used because the order affects neither the total nor Parts.
    const Contents rows = load(db, serviceId, SortState{}, dinars, rate);
    if (!rows.ok) {
        p.error = rows.error;
        return p;
    }
    p.ok = true;
    p.total = rows.totalForPayment;
    // Unchanged parts return before commit and leave the stored price as typed.
    p.changed = !(rows.parts == opened);
    if (!p.changed)
        return p;
    // No value from priceFromPartsTotal means the price is kept; the transaction is still
    // committed.
    if (const std::optional<double> price =
            ServiceMoney::priceFromPartsTotal(stored.toDouble(), rows.totalMoney, dinars, rate)) {
        db.execute(QStringLiteral("UPDATE Services SET Price = ? WHERE ID=?"), {*price, serviceId});
        p.written = true;
    }
    t.commit();
    DbEngine::idle();
    return p;
}

QStringList priceListLines(const Heading& heading, const QList<Row>& rows, const QString& total)
{
    QStringList lines;
    // The "*" row counts a line break as the file holds it: CR LF, two characters.
    const QString line1 = TextFile::crlf(heading.customer + QLatin1Char('/') + heading.computer +
                                         StringTable::text(53110));
    const QString line2 = TextFile::crlf(StringTable::text(53111) + heading.service +
                                         QStringLiteral(" ~ ") + heading.comment);
    // The star row is as long as the longer heading line, with any CR LF in it counted as two
    // characters.
    lines << line1 << line2 << QString(std::max(line1.size(), line2.size()), QLatin1Char('*'))
          << QString() << QString();
    const QChar tab(u'\t');
    for (const Row& r : rows) {
        lines << r.manufacturer + QStringLiteral(", ") + r.group;
        // Subtotals are right-aligned to the total's width: with total "1.234,50" (8 characters)
        // and subtotal "12,00" (5), three spaces go before it, and a longer subtotal gets none.
        const qsizetype blanks = total.size() - r.subtotal.size();
        lines << tab + r.name + tab + tab + r.quantity + QLatin1Char('x') + tab + r.price + tab +
                     QString(std::max<qsizetype>(blanks, 0), QLatin1Char(' ')) + r.subtotal;
        lines << QString();
    }
    lines << StringTable::text(53112) + total;
    return lines;
}

bool headingOf(Database& db, qint64 serviceId, Heading& heading)
{
    // The LEFT JOINs keep a service that has no computer or customer; their fields then read as
    // null.
    Recordset rs = db.openRecordset(
        QStringLiteral("SELECT Services.ServiceStarted, Services.Comments, Computers.MachineName, "
                       "Customers.* FROM Services LEFT JOIN Computers ON Computers.MachineID = "
                       "Services.MachineID LEFT JOIN Customers ON Customers.CustID = "
                       "Computers.CustID WHERE Services.ID=?"),
        RecordsetType::Snapshot, {serviceId});
    // No row means the service does not exist; heading is left untouched then.
    if (rs.eof())
        return false;
    // Customer fields the row lacks are passed as null variants rather than read by name.
    heading.customer = Records::customerDisplayText(
        [&rs](const QString& f) { return rs.hasField(f) ? rs.field(f) : QVariant(); });
    heading.computer = Records::computerDisplayText(rs.field(QStringLiteral("MachineName")));
    heading.service = Formats::date(rs.field(QStringLiteral("ServiceStarted")));
    heading.comment = text(rs.field(QStringLiteral("Comments")));
    return true;
}

} // namespace PartsList
