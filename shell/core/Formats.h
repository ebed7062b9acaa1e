#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

/// Numbers, money and dates as the program shows and reads them. Separators are the
/// user's (QLocale()); rounding is done here, never left to the locale.
namespace Formats {

/// A number as the decimal its first 15 significant digits give (the digits a double
/// always holds faithfully): digits × 10^-scale, trailing zeros dropped. 0 for 0 and
/// for a value that is not finite. The one reading of a double as a decimal: rounding,
/// the money type and the stock's arithmetic all start from it.
struct Decimal
{
    qint64 digits = 0; ///< at most 15 of them, with the number's sign
    int scale = 0;
};
Decimal decimal(double value);

/// Rounds half away from zero to the given number of decimals (2 for money).
double round(double value, int decimals = 2);

/// a + b worked out on their decimals and kept to 15 significant digits: the sum a
/// person writes down (10 - 0.1 - 9.9 is 0, 100000 - 0.005 is 99999.995), so that a
/// stock and what was taken from it always add up to where it started.
double decimalSum(double a, double b);

/// "#,##0.00": group separators and two decimals, e.g. 1.234,50 in a Serbian locale.
QString money(double value);
/// A number rounded to decimals, with or without group separators ("#,##0.0" is
/// number(v, 1, true)).
QString number(double value, int decimals, bool groupSeparators);
/// The shortest text of a Single as shown in boxes (up to 7 significant digits, the
/// user's decimal separator, no group separators).
QString single(float value);
/// A Single as the database keeps it: the shortest decimal that reads back as the same
/// Single (up to 9 significant digits), so that 1234.57 is stored as 1234.57 and not as
/// the Single's binary neighbour 1234.56994628906, and 123456.79 stays 123456.79.
double storedSingle(float value);
/// A stored quantity as the decimal it stands for. Rows stored before quantities were
/// kept as typed hold a Single's binary value (0.699999988079071 for 0.7, to 15 digits
/// or more): such a value is taken as that Single's shortest decimal (storedSingle);
/// any other as it is.
double storedQuantity(double stored);
/// A computed amount as the database keeps it: the number of its shortest text of up
/// to 15 significant digits, so that 20510.04 / 80 is stored as 256.3755 and not as
/// the double's neighbour a division leaves.
double storedDouble(double value);

/// A quantity as documents and lists show it: the shortest text that reads back as the
/// same Single (3.93 for a stored 3.9300000667572), the user's decimal separator, no
/// group separators and no exponent.
QString quantity(double value);

/// Reads a number typed with the user's decimal separator (a "." is taken too) and
/// optional group separators. Returns false for anything that is not a number.
bool parseNumber(const QString& text, double& value);

/// A date with a four-digit year in the user's short form ("14.12.2026."); the
/// never-set date (before 1900) and an invalid one give "".
QString date(const QDateTime& value);
QString date(const QVariant& value);
/// The short date format of the user's locale with the year always in four digits.
QString dateFormat();
/// A date in that format, whatever its year ("" for an invalid date).
QString dateText(const QDate& value);
/// A time of day as "HH:mm", or "HH:mm:ss" with seconds, in the user's digits.
QString clock(const QTime& value, bool seconds);

} // namespace Formats
