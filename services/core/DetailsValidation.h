#pragma once

#include "money/Decimal.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

/// The check that one press of OK in the service details dialog runs over its boxes.
namespace DetailsValidation {

/// What the dialog's boxes and check list hold.
struct Boxes
{
    QString start;    ///< Text1(0)
    QString due;      ///< Text1(1)
    QString finished; ///< Text1(2)
    QString comments; ///< Text1(4)
    QString price;    ///< Text1(5)
    QString discount; ///< Text1(6)
    QString paid;     ///< Text1(7)
    QString gst;      ///< Text1(8)
    /// The rows of the type list, ticked or not (row i is type i + 1).
    QList<bool> checked;
    /// The display currency the amounts are typed in: dinars at rate, or euros.
    bool dinars = false;
    float rate = 1;
};

struct Result
{
    bool ok = true;
    /// Index of the first failing box (its Text1 index), -1 when none failed.
    int fieldIndex = -1;
    /// The string numbers of the messages, in the order of the checks.
    QList<int> messages;
    /// The messages joined by CR LF, as the message box shows them.
    QString errorText;
    /// The properties written, in order, as (name, value): every box that passed,
    /// then ServiceTypes and Comments, which are written whether the checks passed
    /// or not.
    QList<std::pair<QString, QString>> written;

    /// The value written for a property ("" when it was not written).
    QString value(const QString& property) const;
    bool wrote(const QString& property) const;
};

/// The percent OK stores for the discount's or the tax's text (before their upper
/// bounds are checked): 0 for a blank box, nullopt for a text that is no number or no
/// Single holds (OK then reports it).
std::optional<float> amount(const QString& text);
/// An amount of money the boxes may hold (price or paid), exactly as typed: a number no
/// farther from 0 than ServiceMoney::LargestAmount on every digit typed; 0 for a blank
/// box. nullopt for a text that is no number or lies beyond that.
std::optional<Money::Typed> money(const QString& text);
/// Whether two texts of an amount box stand for the same number, exactly as typed
/// (1.234,50 and 1234,5 do); two texts that are no number are the same when equal.
bool sameNumber(const QString& a, const QString& b);

/// Runs the seven checks in order, then builds ServiceTypes and takes Comments.
/// Dates are read in the user's short date order and written back in the short date
/// format with a four-digit year (a time of day is kept); numbers are read with the
/// user's separators (group separators accepted). Price and paid are written back as
/// the decimals typed (no group separators), and only when the amount stored for them
/// (Money::stored, in the display currency given) shows as typed again; the
/// discount (at most 100) and the tax (below 100) as Single texts.
Result validate(const Boxes& boxes);

} // namespace DetailsValidation
