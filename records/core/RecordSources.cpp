/*
 * Builds the SQL record sources for the computers and services tabs and the picker lists. The
 * query names carry a numeric suffix. Sort settings are checked against a fixed list of column
 * keys and the two orders before they are put into an ORDER BY clause. Picker entries, a key with
 * its display text, are loaded either by a query built from a binding's source or from an open
 * recordset's rows. In both cases they are sorted once, after every entry has been appended.
 */
#include "records/core/RecordSources.h"

#include "data/Database.h"
#include "shell/core/SettingsStore.h"

#include <QRegularExpression>

namespace Records {

// Built once on first use. These are the only names servicesRecordSource will put into an ORDER
// BY, and settings naming anything else are rejected.
const QStringList& servicesColumnKeys()
{
    static const QStringList keys{
        QStringLiteral("ServiceStarted"),
        QStringLiteral("ServiceToBeFinished"),
        QStringLiteral("ServiceFinished"),
        QStringLiteral("Price"),
        QStringLiteral("Discount"),
        QStringLiteral("GST"),
        QStringLiteral("Paid"),
    };
    return keys;
}

bool isServicesColumnKey(const QString& field)
{
    return servicesColumnKeys().contains(field);
}

bool isSortOrder(const QString& order)
{
    return order == QLatin1String("ASC") || order == QLatin1String("DESC");
}

ServicesSort SortStateFromSettings(const QString& sorted, const QString& field,
                                   const QString& order, QStringList* rejected)
{
    ServicesSort s;
    // Appends entries such as "LVWSortField: Foo" when the caller passed a list; with a null
    // pointer, rejected values are simply dropped.
    auto reject = [rejected](const char* key, const QString& value) {
        if (rejected)
            rejected->append(QStringLiteral("%1: %2").arg(QLatin1String(key), value));
    };
    // A null text means the setting is absent, so the matching member keeps its default, and
    // nothing is rejected.
    if (!sorted.isNull()) {
        // Read twice with opposite defaults: a text that is no Boolean gives each default.
        const bool asTrue = SettingsStore::textToBool(sorted, true);
        if (asTrue == SettingsStore::textToBool(sorted, false))
            s.sorted = asTrue;
        else
            reject("LVWSorted", sorted);
    }
    if (!field.isNull()) {
        if (isServicesColumnKey(field))
            s.field = field;
        else
            reject("LVWSortField", field);
    }
    if (!order.isNull()) {
        if (isSortOrder(order))
            s.order = order;
        else
            reject("LVWSortOrder", order);
    }
    return s;
}

QString customersQueryName(int suffix)
{
    return QStringLiteral("QDCustomers") + QString::number(suffix);
}

QString computersQueryName(int suffix)
{
    return QStringLiteral("QDComputers") + QString::number(suffix);
}

QString servicesQueryName(int suffix)
{
    return QStringLiteral("QDServices") + QString::number(suffix);
}

QString wholeQuerySource(const QString& queryName)
{
    return QStringLiteral("SELECT * FROM ") + queryName;
}

QString customersRecordSource(int suffix)
{
    return wholeQuerySource(customersQueryName(suffix));
}

QString computersRecordSource(int suffix, int custKey)
{
    return QStringLiteral("SELECT * FROM %1 WHERE CustID=%2")
        .arg(computersQueryName(suffix), QString::number(custKey));
}

QString servicesRecordSource(int suffix, int machineKey, const ServicesSort& sort)
{
    QString s = QStringLiteral("SELECT * FROM %1 WHERE MachineID=%2")
                    .arg(servicesQueryName(suffix), QString::number(machineKey));
    // The sort values are spliced into the SQL as text, so all three conditions are checked again
    // here. For example, sorted with "Price" and "DESC" on machine 7 gives "... WHERE MachineID=7
    // ORDER BY Price DESC"; any other combination gives no ORDER BY clause at all.
    if (sort.sorted && isServicesColumnKey(sort.field) && isSortOrder(sort.order))
        s += QStringLiteral(" ORDER BY %1 %2").arg(sort.field, sort.order);
    return s;
}

QString recordSourceFor(int tab, int suffix, int key, const ServicesSort& sort)
{
    // Only tabs 2 and 3 have a record source here; any other tab number gives an empty string.
    switch (tab) {
    case 2:
        return computersRecordSource(suffix, key);
    case 3:
        return servicesRecordSource(suffix, key, sort);
    default:
        return {};
    }
}

QString pickerQuery(RecordKind kind, const QString& recordSource)
{
    // The display text in SQL, the same rule as customerDisplayText (trim() trims
    // spaces only, as trimBlanks does); the tests hold the two together.
    const QString text =
        kind == RecordKind::Customer
            ? QStringLiteral(
                  "CASE WHEN ifnull(FirmAddress, 0) <> 0 AND trim(ifnull(FirmName, '')) <> '' "
                  "THEN trim(FirmName) ELSE ifnull(Surname, '') || ', ' || ifnull(GivenName, '') "
                  "|| CASE WHEN ifnull(NickName, '') <> '' THEN ' - ' || NickName ELSE '' END END")
            : QStringLiteral("ifnull(MachineName, '')");
    // A binding's source may also be a table's or a saved query's bare name.
    static const QRegularExpression bareName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // "QDCustomers3" is used directly as "FROM QDCustomers3", while a full statement such as
    // "SELECT * FROM QDComputers3 WHERE CustID=5" is wrapped in parentheses as a subquery.
    const QString from = bareName.match(recordSource.trimmed()).hasMatch()
                             ? recordSource.trimmed()
                             : QLatin1Char('(') + recordSource + QLatin1Char(')');
    // The key comes first and the text second, because loadPickerEntries reads them by position 0
    // and 1.
    return QStringLiteral("SELECT %1, %2 AS PickerText FROM %3").arg(keyField(kind), text, from);
}

PickerEntries loadPickerEntries(Database& db, RecordKind kind, const QString& recordSource)
{
    // Read straight into the entries: a shop's whole customer list is held once.
    PickerEntries out;
    db.forEachRow(pickerQuery(kind, recordSource), {}, [&out](const QVariantList& row) {
        out.append(row.at(0).toInt(), row.at(1).toString());
    });
    out.sort();
    return out;
}

bool customerExists(Database& db, qint64 key)
{
    // The record exists when the lookup gives a non-null value.
    return !db.scalar(QStringLiteral("SELECT CustID FROM Customers WHERE CustID=?"), {key})
                .isNull();
}

bool computerExists(Database& db, qint64 key)
{
    return !db.scalar(QStringLiteral("SELECT MachineID FROM Computers WHERE MachineID=?"), {key})
                .isNull();
}

PickerEntries pickerEntriesOfRows(RecordKind kind, Recordset rows)
{
    PickerEntries out;
    // A recordset that is both at bof and at eof has no rows, so moveFirst is never called on it.
    if (rows.bof() && rows.eof())
        return out;
    const QString key = keyField(kind);
    rows.moveFirst();
    while (!rows.eof()) {
        // Either field read may fail for a row deleted meanwhile. Only that error skips the row;
        // any other error ends the load.
        try {
            const QString text =
                displayText(kind, [&rows](const QString& f) { return rows.field(f); });
            out.append(rows.field(key).toInt(), text);
        } catch (const DbException& e) {
            // A row another workstation deleted since the rows were read is not listed:
            // the picker shows the records as they are.
            if (e.number() != DbErrorNumber::RecordDeleted)
                throw;
        }
        // The move stays outside the try, so the loop goes on past a skipped row.
        rows.moveNext();
    }
    out.sort();
    return out;
}

} // namespace Records
