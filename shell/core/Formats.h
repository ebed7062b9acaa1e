#pragma once

#include "money/MoneyText.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

/// Numbers, money and dates as the program shows and reads them. Separators are the
/// user's (QLocale()); rounding is done here, never left to the locale.
namespace Formats {

/// Rounds half away from zero to the given number of decimals (2 for money).
double round(double value, int decimals = 2);

/// "#,##0.00": group separators and two decimals, e.g. 1.234,50 in a Serbian locale.
QString money(double value);
/// The same of an exact decimal, rounded half away from zero to the cent on its digits,
/// never through a double: 99411164733880.8 is 99.411.164.733.880,80.
QString money(const Money::Decimal& exact);
/// A number rounded to decimals, with or without group separators ("#,##0.0" is
/// number(v, 1, true)).
QString number(double value, int decimals, bool groupSeparators);
/// The shortest text of a Single as shown in boxes (up to 7 significant digits, the
/// user's decimal separator, no group separators).
QString single(float value);
/// A quantity as documents and lists show it: the shortest text that reads back as the
/// same Single (3.93 for a stored 3.9300000667572), the user's decimal separator, no
/// group separators and no exponent.
QString quantity(double value);

/// Reads a number typed with the user's decimal separator (a "." is taken too) and
/// optional group separators. Returns false for anything that is not a number.
bool parseNumber(const QString& text, double& value);

/// Reads what parseNumber reads (the same texts), exactly. nullopt where parseNumber
/// gives false.
std::optional<Money::Typed> parseTyped(const QString& text);
/// A decimal as a box shows a number: every digit, the user's decimal separator, no
/// group separators and no exponent ("1234,5", "-0,001").
QString plain(const Money::Decimal& value);

/// A date with a four-digit year in the user's short form ("14.12.2026."); the
/// never-set date (before 1900) and an invalid one give "".
QString date(const QDateTime& value);
QString date(const QVariant& value);
/// The short date format of the user's locale with the year always in four digits.
QString dateFormat();
/// A date in that format, whatever its year ("" for an invalid date).
QString dateText(const QDate& value);
/// Reads a date as dateText writes it or as a person types it: day, month and year in
/// the order of the user's short form, with blanks, ".", "/", ",", "-" or the form's
/// own marks between them; the month as a number or by its name in the user's
/// language, short or long, in any letter case ("20 Jun 1985", "20 june 1985" and
/// "20.6.1985" where the form is "d MMM yyyy"); a two-digit year is one of 1930 to
/// 2029. A null QDate for an empty text, nullopt for a text that is no date.
std::optional<QDate> parseDate(const QString& text);
/// A time of day as "HH:mm", or "HH:mm:ss" with seconds, in the user's digits.
QString clock(const QTime& value, bool seconds);

} // namespace Formats
