#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

/// Numbers, money and dates as the program shows and reads them. Separators are the
/// user's (QLocale()); rounding is done here, never left to the locale.
namespace Formats {

/// A form of writing that depends on the user's locale, taken apart once and again when
/// the locale changes. Form has a QLocale locale, a bool ready and a build() that reads
/// the locale and sets ready.
template <typename Form> Form& perLocale()
{
    thread_local Form form;
    const QLocale now;
    if (!form.ready || !(form.locale == now)) {
        form.locale = now;
        form.build();
    }
    return form;
}

/// A decimal number: digits × 10^-scale, trailing zeros dropped.
struct Decimal
{
    qint64 digits = 0; ///< at most 18 of them (15 from decimal()), with the number's sign
    int scale = 0;
    bool operator==(const Decimal&) const = default;
};
/// A number as the decimal its first 15 significant digits give (the digits a double
/// always holds faithfully). 0 for 0 and for a value that is not finite. The reading
/// rounding and the stock's arithmetic start from: what a computation left past the
/// fifteenth digit does not count.
Decimal decimal(double value);
/// The shortest decimal that reads back as the same double (up to 17 significant
/// digits): a double at its full precision, as the money type reads it. A typed decimal
/// a double holds comes back as typed; unlike decimal(), no digit of the double is lost.
Decimal shortest(double value);
/// The double nearest to a decimal.
double toDouble(const Decimal& value);

/// value as a Single; nothing beyond a Single's range (nor NaN), where converting a
/// double to a Single is undefined. The one narrowing of a double to a Single.
std::optional<float> asSingle(double value);

/// Rounds half away from zero to the given number of decimals (2 for money).
double round(double value, int decimals = 2);

/// a + b worked out on their decimals and kept to 15 significant digits: the sum a
/// person writes down (10 - 0.1 - 9.9 is 0, 100000 - 0.005 is 99999.995), so that a
/// stock and what was taken from it always add up to where it started.
double decimalSum(double a, double b);

/// "#,##0.00": group separators and two decimals, e.g. 1.234,50 in a Serbian locale.
QString money(double value);
/// The same of an exact decimal, rounded half away from zero to the cent on its digits,
/// never through a double: 99411164733880.8 is 99.411.164.733.880,80.
QString money(const Decimal& exact);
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

/// A number read from a text exactly as typed, not through a double: its first 18
/// significant digits, and whether more (not all zeros) followed.
struct Typed
{
    Decimal value;
    bool cut = false; ///< digits beyond the 18 were dropped
};
/// Reads what parseNumber reads (the same texts), exactly. nullopt where parseNumber
/// gives false.
std::optional<Typed> parseTyped(const QString& text);
/// A decimal as a box shows a number: every digit, the user's decimal separator, no
/// group separators and no exponent ("1234,5", "-0,001").
QString plain(const Decimal& value);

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
