#pragma once

// The record sources of the master-detail chain (customers, the computers of the
// selected customer, the services of the selected computer), the services list's sort
// state as read from the settings, and the picker fills.

#include "records/core/Records.h"
#include "shell/core/PickerEntries.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;
class Recordset;

namespace Records {

/// The services list's sort state (LVWSorted, LVWSortField, LVWSortOrder).
struct ServicesSort
{
    bool sorted = false;
    QString field = QStringLiteral("ServiceStarted");
    QString order = QStringLiteral("ASC");
    bool operator==(const ServicesSort&) const = default;
};

/// The seven column keys of the services list, which are also Services fields, in
/// column order.
const QStringList& servicesColumnKeys();
bool isServicesColumnKey(const QString& field);
/// "ASC" or "DESC", exactly.
bool isSortOrder(const QString& order);

/// The sort state from the three stored texts (a null QString for a key not stored):
/// LVWSorted must read as a Boolean, LVWSortField must be one of the seven column keys
/// and LVWSortOrder "ASC" or "DESC". A value that is not accepted leaves its default
/// (false, "ServiceStarted", "ASC") and is named in *rejected (one line per value,
/// "KEY: value"), for the caller's message 1041. Nothing else ever reaches SQL.
ServicesSort SortStateFromSettings(const QString& sorted, const QString& field,
                                   const QString& order, QStringList* rejected = nullptr);

/// The instance's saved queries: "QDCustomers", "QDComputers", "QDServices" and the
/// suffix.
QString customersQueryName(int suffix);
QString computersQueryName(int suffix);
QString servicesQueryName(int suffix);

/// "SELECT * FROM <queryName>": every row of a saved query.
QString wholeQuerySource(const QString& queryName);
/// "SELECT * FROM QDCustomers<n>": the customers binding's source.
QString customersRecordSource(int suffix);
/// "SELECT * FROM QDComputers<n> WHERE CustID=<k>"; custKey is NoKey (-1) when no
/// customer is selected.
QString computersRecordSource(int suffix, int custKey);
/// "SELECT * FROM QDServices<n> WHERE MachineID=<k>", followed by " ORDER BY <field>
/// <order>" when sort.sorted. A sort state that did not pass SortStateFromSettings's
/// rules gives no ORDER BY.
QString servicesRecordSource(int suffix, int machineKey, const ServicesSort& sort);
/// The source the tab handler gives the binding of tab 2 (computers of key) or tab 3
/// (services of key); "" for another tab.
QString recordSourceFor(int tab, int suffix, int key, const ServicesSort& sort);

/// The statement that reads the picker entries of the rows of a binding's record
/// source (one of the sources above, never a text from outside): key and display
/// text, in the source's order.
QString pickerQuery(RecordKind kind, const QString& recordSource);
/// Reads the picker entries of recordSource in the picker's order: by the text without
/// regard to letter case (Serbian letters after their base letter), equal texts by key
/// (PickerEntries::sort, which sorts far quicker than the engine's collation would).
/// Throws DbException.
PickerEntries loadPickerEntries(Database& db, RecordKind kind, const QString& recordSource);
/// The same entries, in the same order, built from the rows of a binding: every row of
/// rows (a copy of a binding's recordset; its own position does not move) but those
/// that another workstation has deleted since they were read. Throws DbException when
/// a field is missing or a row cannot be read.
PickerEntries pickerEntriesOfRows(RecordKind kind, Recordset rows);
/// Whether the customer of key is still in the file (another workstation may have
/// deleted it). Throws DbException.
bool customerExists(Database& db, qint64 key);
/// Whether the computer of key is still in the file (deleted elsewhere, itself or with
/// its customer, it is not). Throws DbException.
bool computerExists(Database& db, qint64 key);

} // namespace Records
