/*
 * Builds the SQL behind the five quick filters over services and keeps the saved queries they
 * rewrite. filterCondition gives each filter's condition on Services. fillKeyTables runs that
 * condition once into a temporary services key table, then narrows computers and customers to what
 * it found. filteredSql then gives each saved query a text that reads its own key table.
 * makeQueryTemporary has to run before a saved query takes that text, since a view kept in the
 * file cannot read the connection's temp tables. savedQueries and restoreQueries take and put back
 * the three queries' SQL in AllKinds order, so a failed filter can be undone.
 */
#include "reports/core/QuickFilterRules.h"

#include "data/Database.h"
#include "shell/core/modMain.h"

#include <optional>

namespace QuickFilterRules {

namespace {

// The amount still owed, on the stored euro amounts, compared unrounded.
const char* const Owed = "(((1-Services.Discount/100.0)*Services.Price*(1+Services.GST/100.0))"
                         "-Services.Paid)";
// A finish date never set is stored before 1900 (or left Null).
const char* const NotFinished =
    "(Services.ServiceFinished IS NULL OR Services.ServiceFinished<'1900-01-01')";
// A NULL finish date compares as unknown here, so a date never set fails this test and only
// NotFinished takes it.
const char* const Finished = "(Services.ServiceFinished>='1900-01-01')";
// The single "?" takes the exclusive end date from filterParams; a due date stored before 1900
// counts as none set and never matches.
const char* const DueWithin =
    "(Services.ServiceToBeFinished>='1900-01-01' AND Services.ServiceToBeFinished<?)";

// Filters 3 and 4 are the only ones whose condition holds DueWithin, so only they take a
// parameter.
bool dueFilter(int index)
{
    return index == 3 || index == 4;
}

} // namespace

QString filterKey(int index)
{
    static const char* const keys[] = {"FNP", "NFNP", "NFP", "NFNPDD", "NFPDD"};
    // Any index outside 0 to 4, negatives included, gives an empty string instead of reading past
    // the table; keys and captions follow the index order of filterCondition.
    return index >= 0 && index < FilterCount ? QString::fromLatin1(keys[index]) : QString();
}

QString filterCaption(int index)
{
    static const char* const captions[] = {
        "FILTER: Finished but not paid services", "FILTER: Not finished and not paid services",
        "FILTER: Not finished but paid services",
        "FILTER: Not finished and not paid services with due date",
        "FILTER: Not finished but paid services with due date"};
    return index >= 0 && index < FilterCount ? QString::fromLatin1(captions[index]) : QString();
}

namespace {

/// The condition on Services of filter index ("" outside 0 to 4).
QString filterCondition(int index)
{
    const QString owed = QString::fromLatin1(Owed);
    // Owing more than 0.1 counts as unpaid. Example: Price 100, Discount 10, GST 20, Paid 100
    // gives 0.9*100*1.2-100 = 8, so the service is unpaid. Owing at most 0.1, overpaid included,
    // counts as paid only when there is a price.
    const QString notPaid = owed + QStringLiteral(">0.1");
    const QString paid = owed + QStringLiteral("<=0.1 AND Services.Price>0");
    const QString finished = QString::fromLatin1(Finished);
    const QString notFinished = QString::fromLatin1(NotFinished);
    const QString due = QString::fromLatin1(DueWithin);
    switch (index) {
    case 0:
        return finished + QStringLiteral(" AND ") + notPaid;
    case 1:
        return notFinished + QStringLiteral(" AND ") + notPaid;
    case 2:
        return notFinished + QStringLiteral(" AND ") + paid;
    case 3:
        return due + QStringLiteral(" AND ") + notFinished + QStringLiteral(" AND ") + notPaid;
    case 4:
        return due + QStringLiteral(" AND ") + notFinished + QStringLiteral(" AND ") + paid;
    default:
        return {};
    }
}

const char* const KeyFields[] = {"CustID", "MachineID", "ID"};

QString keyField(Kind kind)
{
    return QString::fromLatin1(KeyFields[int(kind)]);
}

QString tableName(Kind kind)
{
    static const char* const tables[] = {"Customers", "Computers", "Services"};
    return QString::fromLatin1(tables[int(kind)]);
}

} // namespace

QString filterStatement(int index)
{
    // An unknown index yields an empty statement, not a select without WHERE, so no caller can run
    // an unfiltered select by mistake.
    const QString where = filterCondition(index);
    if (where.isEmpty())
        return {};
    return QStringLiteral("SELECT Customers.CustID, Computers.MachineID, Services.ID FROM "
                          "Customers JOIN Computers ON Customers.CustID = Computers.CustID "
                          "JOIN Services ON Computers.MachineID = Services.MachineID WHERE ") +
           where + QStringLiteral(" ORDER BY Customers.CustID, Computers.MachineID, Services.ID");
}

// The bound is compared as text like the '1900-01-01' bounds. Example: dueDays 7 gives today plus
// 8, so due dates from today through today plus 7 match. The qint64 keeps dueDays+1 from
// overflowing an int.
QVariantList filterParams(int index, int dueDays, const QDate& today)
{
    if (!dueFilter(index))
        return {};
    // Due within dueDays calendar days: before the start of the day after the last one.
    return {today.addDays(qint64(dueDays) + 1).toString(QStringLiteral("yyyy-MM-dd"))};
}

// kind indexes the name table directly, so it must be one of the three enumerators.
QString queryName(Kind kind, int n)
{
    static const char* const names[] = {"QDCustomers", "QDComputers", "QDServices"};
    return QString::fromLatin1(names[int(kind)]) + QString::number(n);
}

QString wholeTableSql(Kind kind)
{
    static const char* const sql[] = {"SELECT * FROM Customers", "SELECT * FROM Computers",
                                      "SELECT * FROM Services"};
    return QString::fromLatin1(sql[int(kind)]);
}

// Example: n 2, set 1 and Kind::Computers give "QDComputers2Keys1", so the two sets of an instance
// never share a table.
QString KeyTables::name(Kind kind) const
{
    return queryName(kind, n) + QStringLiteral("Keys") + QString::number(set);
}

FilterCounts fillKeyTables(Database& db, const KeyTables& t, int index, int dueDays,
                           const QDate& today)
{
    const QString condition = filterCondition(index);
    if (condition.isEmpty())
        return {};
    // Every statement reads one state of the file: another workstation's save waits
    // until the keys are taken, so the customers found own the computers found. A
    // transaction the caller holds already keeps that state.
    std::optional<ReadTransaction> read;
    if (!db.inTransaction())
        read.emplace(db);
    // Dropping first lets a set be refilled; since each drop uses IF EXISTS, a first fill simply
    // finds nothing to drop.
    dropKeyTables(db, t);
    const QString services = QStringLiteral("temp.") + t.name(Kind::Services);
    const QString computers = QStringLiteral("temp.") + t.name(Kind::Computers);
    const QString customers = QStringLiteral("temp.") + t.name(Kind::Customers);
    // One pass over Services for the condition, then the computers and customers of
    // what it found, looked up by key in key order: no join walks the whole file.
    db.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, MachineID INTEGER)")
                   .arg(services));
    // The condition's "?" is bound from filterParams; the other filters pass an empty list,
    // because their condition has no mark.
    db.execute(QStringLiteral("INSERT INTO %1 (ID, MachineID) SELECT ID, MachineID FROM Services "
                              "WHERE ")
                       .arg(services) +
                   condition,
               filterParams(index, dueDays, today));
    db.execute(QStringLiteral("CREATE TABLE %1 (MachineID INTEGER PRIMARY KEY, CustID INTEGER)")
                   .arg(computers));
    // Computers are taken only by the machines of the matched services, and customers below only
    // by those computers, so neither table is scanned against the filter itself.
    db.execute(QStringLiteral("INSERT INTO %1 (MachineID, CustID) SELECT MachineID, CustID FROM "
                              "Computers WHERE MachineID IN (SELECT MachineID FROM %2)")
                   .arg(computers, services));
    db.execute(QStringLiteral("CREATE TABLE %1 (CustID INTEGER PRIMARY KEY)").arg(customers));
    db.execute(QStringLiteral("INSERT INTO %1 (CustID) SELECT CustID FROM Customers WHERE CustID "
                              "IN (SELECT CustID FROM %2)")
                   .arg(customers, computers));
    // As the join: a computer without its customer, or a service without its computer,
    // is no match.
    db.execute(QStringLiteral("DELETE FROM %1 WHERE CustID IS NULL OR CustID NOT IN (SELECT "
                              "CustID FROM %2)")
                   .arg(computers, customers));
    // Computers are pruned against customers first and services against the pruned computers
    // second. That way a service whose computer lost its customer goes too; the other order would
    // keep it.
    db.execute(QStringLiteral("DELETE FROM %1 WHERE MachineID IS NULL OR MachineID NOT IN "
                              "(SELECT MachineID FROM %2)")
                   .arg(services, computers));
    // Counting after the pruning makes the counts agree with the join filterStatement describes;
    // FilterCounts::empty looks only at services.
    FilterCounts c;
    c.customers = db.scalar(QStringLiteral("SELECT count(*) FROM ") + customers).toInt();
    c.computers = db.scalar(QStringLiteral("SELECT count(*) FROM ") + computers).toInt();
    c.services = db.scalar(QStringLiteral("SELECT count(*) FROM ") + services).toInt();
    return c;
}

void dropKeyTables(Database& db, const KeyTables& t)
{
    // All three kinds are dropped whether or not a fill got that far, which IF EXISTS allows.
    for (Kind k : AllKinds)
        db.execute(QStringLiteral("DROP TABLE IF EXISTS temp.") + t.name(k));
}

QString filteredSql(Kind kind, const KeyTables& t)
{
    // Services match on their own ID, computers on MachineID and customers on CustID, the primary
    // keys of the three key tables.
    const QString key = keyField(kind);
    return QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %2 FROM temp.%3)")
        .arg(tableName(kind), key, t.name(kind));
}

void makeQueryTemporary(Database& db, Kind kind, int n)
{
    const QString name = queryName(kind, n);
    // Looks only in the connection's temp schema, case-insensitively, for a view of that name; if
    // one is found, the query is already temporary and nothing is redone.
    const bool own = db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE "
                                              "type='view' AND name=? COLLATE NOCASE"),
                               {name})
                         .toInt() > 0;
    if (own)
        return;
    // The SQL is read before the delete, so the query is recreated with the same text.
    const QString sql = db.queryDefSql(name);
    db.deleteQueryDef(name);
    db.createQueryDef(name, sql, true);
}

QString statisticsText(const FilterCounts& counts)
{
    // The resource text's %1, %2 and %3 take the customer, computer and service counts.
    return LoadResStringEx(8003, {{QStringLiteral("%1"), counts.customers},
                                  {QStringLiteral("%2"), counts.computers},
                                  {QStringLiteral("%3"), counts.services}});
}

QString customersSource(int n)
{
    return QStringLiteral("SELECT * FROM ") + queryName(Kind::Customers, n);
}

QString computersSource(int n, qint64 customerId)
{
    QString s = QStringLiteral("SELECT * FROM ") + queryName(Kind::Computers, n);
    // Ids are written into the text as numbers rather than bound; -1 leaves every computer of the
    // saved query.
    if (customerId != -1)
        s += QStringLiteral(" WHERE CustID=") + QString::number(customerId);
    return s;
}

QString servicesSource(int n, qint64 computerId, const QString& orderBy)
{
    // Example: n 0, computerId 5 and orderBy " ORDER BY Price DESC" give "Select * FROM
    // QDServices0 Where MachineID=5 ORDER BY Price DESC".
    return QStringLiteral("Select * FROM ") + queryName(Kind::Services, n) +
           QStringLiteral(" Where MachineID=") + QString::number(computerId) + orderBy;
}

QString servicesOrderBy(bool sorted, const QString& field, const QString& order)
{
    static const QStringList fields{QStringLiteral("ID"),
                                    QStringLiteral("MachineID"),
                                    QStringLiteral("ServiceStarted"),
                                    QStringLiteral("ServiceToBeFinished"),
                                    QStringLiteral("ServiceFinished"),
                                    QStringLiteral("Price"),
                                    QStringLiteral("Discount"),
                                    QStringLiteral("GST"),
                                    QStringLiteral("Paid"),
                                    QStringLiteral("ServiceTypes"),
                                    QStringLiteral("Comments")};
    // field and order are pasted into SQL, so only listed column names and the exact words ASC or
    // DESC get through. Anything else, lower-case "asc" included, gives no ORDER BY.
    if (!sorted || !fields.contains(field) ||
        (order != QLatin1String("ASC") && order != QLatin1String("DESC")))
        return {};
    return QStringLiteral(" ORDER BY ") + field + QLatin1Char(' ') + order;
}

QStringList savedQueries(Database& db, int n)
{
    QStringList sql;
    for (Kind k : AllKinds)
        sql << db.queryDefSql(queryName(k, n));
    return sql;
}

void restoreQueries(Database& db, int n, const QStringList& sql)
{
    int i = 0;
    // An entry missing from a short list is read as an empty string.
    for (Kind k : AllKinds)
        db.setQueryDefSql(queryName(k, n), sql.value(i++));
}

} // namespace QuickFilterRules
