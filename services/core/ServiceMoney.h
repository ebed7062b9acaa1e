#pragma once

#include <QString>

#include <compare>
#include <optional>

/// The amount still owed for a service: the price less the discount percentage, plus
/// the tax percentage, less the amount paid. The program works it out in four places,
/// each in its own number type and rounding; they are kept apart here on purpose, one
/// function each, so that the differences stay visible and nothing else differs.
namespace ServiceMoney {

/// The largest price or amount paid a service may have, either side of 0. With a tax
/// below 100 % the amount owed worked out from it stays well inside the money type,
/// whose ends (about ±9.2 × 10^14) no amount a person enters may reach.
constexpr double LargestAmount = 1e14;

/// A value of the money type the services compute in: fixed point with four
/// decimals, held as a whole number of ten-thousandths, so that sums, differences and
/// ties are exact.
struct Money
{
    qint64 units = 0; ///< ten-thousandths

    /// The nearest value to a number read as its decimal (its first 15 significant
    /// digits, the digits a double holds faithfully); a tie goes to the even unit.
    static Money of(double value);
    /// value × factor, both read as their decimals, rounded once as of() rounds.
    static Money product(double value, double factor);

    double toDouble() const { return double(units) / 10000.0; }
    /// Rounded to whole cents, half away from zero, as the currency text shows it.
    Money cents() const;

    /// Kept at the type's ends (± the largest qint64) rather than wrapped.
    Money operator-(Money other) const;
    auto operator<=>(const Money&) const = default;
};

/// A stored euro amount as the services list shows it: in the money type, times rate
/// (read as its shortest decimal, as typed) when dinars are shown.
Money shown(double stored, bool dinars, float rate);

/// The amount owed and whether the service counts as paid.
struct Owed
{
    double amount = 0; ///< settled: in whole cents, 0 when below 0.1
    bool paid = false;
    Money remainder; ///< the amount owed before it was settled
};

/// An amount owed as the lists show it: rounded to two decimals (half away from zero),
/// and anything below 0.1, negative amounts included, counting as nothing owed.
double settleOwed(double amount);

/// The services list (every row of a fill). price and paid are the stored euro
/// amounts, shown in dinars (shown()) when dinars is set. Every step is in the money
/// type: the discount amount, the amount with tax, and the remainder less what was
/// paid, which is then settled in whole cents. Paid: nothing owed and a price above 0
/// in the display currency.
Owed listRow(double price, float discount, float gst, double paid, bool dinars, float rate);

/// Adding or editing a service: the dialog's amounts (display currency), computed in
/// single precision and then settled into the money type. Paid: nothing owed and a
/// price above 0.
Owed detailsResult(float price, float discount, float gst, float paid);

/// Taking the parts list's total as the price: the total (display currency) with the
/// row's discount, tax and paid amount, in single precision and then settled into the
/// money type. Paid: nothing owed and a total above 0.
Owed priceUpdate(float total, float discount, float gst, float paid);

/// The euro price to store when the parts list closes with total (display currency):
/// nullopt when the stored price already shows that total (shown(), in whole cents), so
/// that a list closed without a change leaves the price as it is; otherwise the total,
/// divided by rate when dinars are shown, in the shortest decimal form that shows the
/// total again (never narrowed to a Single).
std::optional<double> priceFromPartsTotal(double storedPrice, double total, bool dinars,
                                          float rate);

/// The dialog's live "for payment" total from the four boxes' texts, worked out from
/// the numbers OK stores for them (DetailsValidation::amount and money): a blank box
/// counts as 0, the tax box too, and so does a text that is no number or an amount OK
/// refuses as beyond LargestAmount. Single precision, no
/// settling: negative and small amounts stay as they are.
float liveTotal(const QString& price, const QString& discount, const QString& gst,
                const QString& paid);

} // namespace ServiceMoney
