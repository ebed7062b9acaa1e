#pragma once

#include <QString>
#include <QStringList>

class Database;

/// The names of the kinds of work, the one list that the services list, the service
/// details dialog and the text report all read: element k names type number
/// k (the position of a row of table ServiceTypes in table order, 1 for the first);
/// element 0 exists and is empty.
namespace ServiceTypeList {

/// Reads table ServiceTypes of db. Never throws: a table that cannot be opened or
/// counted gives element 0 only, a name that cannot be read an empty element; the
/// database errors are cleared afterwards.
QStringList load(Database& db);

/// The name of type number k, or nullptr when names has no such type.
const QString* name(const QStringList& names, int k);

} // namespace ServiceTypeList
