/*
 * Converts dates and times to and from the stored text form "yyyy-MM-dd HH:mm:ss", and tells which
 * values count as empty. Invalid inputs store as a null QVariant. Reading falls back from the
 * stored form to a bare date, then to ISO text.
 */
#include "data/DbDate.h"

namespace DbDate {

namespace {
// Any date before this counts as empty, so neverSet() (1899-12-31) does too.
const QDate firstRealDay(1900, 1, 1);
}

QDateTime neverSet()
{
    return QDateTime(QDate(1899, 12, 31), QTime(0, 0, 0));
}

QString neverSetText()
{
    return QStringLiteral("1899-12-31 00:00:00");
}

QString toStoredText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    return value.toString(QLatin1String(StoredFormat));
}

QVariant toStored(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    return toStoredText(value);
}

QVariant toStored(const QDate& value)
{
    if (!value.isValid())
        return {};
    return toStoredText(QDateTime(value, QTime(0, 0, 0)));
}

QDateTime fromStored(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0, 0));
    default:
        break;
    }
    // Text input tries the stored form first, then a bare date read as midnight, then ISO.
    const QString text = value.toString().trimmed();
    QDateTime dt = QDateTime::fromString(text, QLatin1String(StoredFormat));
    if (dt.isValid())
        return dt;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        return QDateTime(d, QTime(0, 0, 0));
    // Last fallback: text that is none of these forms gives an invalid QDateTime.
    return QDateTime::fromString(text, Qt::ISODate);
}

bool isEmpty(const QDateTime& value)
{
    // An invalid value, from null or unreadable input, is empty as well.
    return !value.isValid() || value.date() < firstRealDay;
}

bool isEmpty(const QVariant& value)
{
    return isEmpty(fromStored(value));
}

} // namespace DbDate
