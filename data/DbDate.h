#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

/// The one storage form of dates in the database: sortable text
/// "yyyy-MM-dd HH:mm:ss" in local time. The date that was never set is
/// 31 December 1899 (day 1 of the old date serial numbers); any date before
/// 1 January 1900 counts as empty.
namespace DbDate {

inline constexpr const char* StoredFormat = "yyyy-MM-dd HH:mm:ss";

/// 1899-12-31 00:00:00.
QDateTime neverSet();
/// "1899-12-31 00:00:00".
QString neverSetText();

/// The stored text of a date and time; an invalid value gives a null QVariant.
QVariant toStored(const QDateTime& value);
QVariant toStored(const QDate& value);
QString toStoredText(const QDateTime& value);

/// Reads a field value (a QDateTime, a QDate, or the stored text; also a bare
/// "yyyy-MM-dd"). Null or unreadable values give an invalid QDateTime.
QDateTime fromStored(const QVariant& value);

/// True for null, unreadable and never-set dates (anything before 1900-01-01).
bool isEmpty(const QVariant& value);
bool isEmpty(const QDateTime& value);

} // namespace DbDate
