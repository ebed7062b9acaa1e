#include "reports/core/QuickFilterRules.h"

#include "data/Database.h"
#include "shell/core/modMain.h"

#include <algorithm>

namespace QuickFilterRules {

namespace {

// The amount still owed, on the stored euro amounts, compared unrounded.
const char* const Owed = "(((1-Services.Discount/100.0)*Services.Price*(1+Services.GST/100.0))"
                         "-Services.Paid)";
// A finish date never set is stored before 1900 (or left Null).
const char* const NotFinished =
    "(Services.ServiceFinished IS NULL OR Services.ServiceFinished<'1900-01-01')";
const char* const Finished = "(Services.ServiceFinished>='1900-01-01')";
const char* const DueWithin =
    "(Services.ServiceToBeFinished>='1900-01-01' AND Services.ServiceToBeFinished<?)";

bool dueFilter(int index)
{
    return index == 3 || index == 4;
}

} // namespace

QString filterKey(int index)
{
    static const char* const keys[] = {"FNP", "NFNP", "NFP", "NFNPDD", "NFPDD"};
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

QString filterStatement(int index)
{
    const QString owed = QString::fromLatin1(Owed);
    const QString notPaid = owed + QStringLiteral(">0.1");
    const QString paid = owed + QStringLiteral("<=0.1 AND Services.Price>0");
    const QString finished = QString::fromLatin1(Finished);
    const QString notFinished = QString::fromLatin1(NotFinished);
    const QString due = QString::fromLatin1(DueWithin);
    QString where;
    switch (index) {
    case 0:
        where = finished + QStringLiteral(" AND ") + notPaid;
        break;
    case 1:
        where = notFinished + QStringLiteral(" AND ") + notPaid;
        break;
    case 2:
        where = notFinished + QStringLiteral(" AND ") + paid;
        break;
    case 3:
        where = due + QStringLiteral(" AND ") + notFinished + QStringLiteral(" AND ") + notPaid;
        break;
    case 4:
        where = due + QStringLiteral(" AND ") + notFinished + QStringLiteral(" AND ") + paid;
        break;
    default:
        return {};
    }
    return QStringLiteral("SELECT Customers.CustID, Computers.MachineID, Services.ID FROM "
                          "Customers JOIN Computers ON Customers.CustID = Computers.CustID "
                          "JOIN Services ON Computers.MachineID = Services.MachineID WHERE ") +
           where + QStringLiteral(" ORDER BY Customers.CustID, Computers.MachineID, Services.ID");
}

QVariantList filterParams(int index, int dueDays, const QDate& today)
{
    if (!dueFilter(index))
        return {};
    // Due within dueDays calendar days: before the start of the day after the last one.
    return {today.addDays(qint64(dueDays) + 1).toString(QStringLiteral("yyyy-MM-dd"))};
}

FilterKeys runFilter(Database& db, int index, int dueDays, const QDate& today)
{
    FilterKeys k;
    Recordset rs = db.openRecordset(filterStatement(index), RecordsetType::Snapshot,
                                    filterParams(index, dueDays, today));
    qint64 prev[3] = {-1, -1, -1};
    QList<qint64>* lists[3] = {&k.customers, &k.computers, &k.services};
    int* counts[3] = {&k.customerCount, &k.computerCount, &k.serviceCount};
    if (!rs.bof() || !rs.eof()) {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            for (int i = 0; i < 3; ++i) {
                const qint64 v = rs.field(i).toLongLong();
                if (v != prev[i]) {
                    lists[i]->append(v);
                    ++*counts[i];
                    prev[i] = v;
                }
            }
        }
    }
    rs.close();
    for (QList<qint64>* l : lists) {
        std::sort(l->begin(), l->end());
        l->erase(std::unique(l->begin(), l->end()), l->end());
    }
    return k;
}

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

QString filteredSql(Kind kind, const QList<qint64>& keys)
{
    static const char* const fields[] = {"CustID", "MachineID", "ID"};
    QString sql = wholeTableSql(kind) + QStringLiteral(" WHERE ") +
                  QString::fromLatin1(fields[int(kind)]) + QStringLiteral(" IN (");
    sql.reserve(sql.size() + keys.size() * 8);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i)
            sql += QLatin1Char(',');
        sql += QString::number(keys.at(i));
    }
    return sql + QStringLiteral(");");
}

QString statisticsText(const FilterKeys& keys)
{
    return LoadResStringEx(8003, {{QStringLiteral("%1"), keys.customerCount},
                                  {QStringLiteral("%2"), keys.computerCount},
                                  {QStringLiteral("%3"), keys.serviceCount}});
}

QString customersSource(int n)
{
    return QStringLiteral("SELECT * FROM ") + queryName(Kind::Customers, n);
}

QString computersSource(int n, qint64 customerId)
{
    QString s = QStringLiteral("SELECT * FROM ") + queryName(Kind::Computers, n);
    if (customerId != -1)
        s += QStringLiteral(" WHERE CustID=") + QString::number(customerId);
    return s;
}

QString servicesSource(int n, qint64 computerId, const QString& orderBy)
{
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
    for (Kind k : AllKinds)
        db.setQueryDefSql(queryName(k, n), sql.value(i++));
}

} // namespace QuickFilterRules
