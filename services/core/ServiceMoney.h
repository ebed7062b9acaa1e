#pragma once

#include "shell/core/Formats.h"

#include <QString>

#include <compare>
#include <optional>

/// What a service owes, worked out line by line as an invoice prints it: the net, the
/// discount, the amount after it, the other costs, the tax and the total, each rounded
/// once to the document's decimals; less the amount paid. The services list, the service
/// details dialog (its live total and its result), the text report and the invoice all
/// work it out here, in one money type, so that they give one figure. The unit prices
/// and the net of a parts list are worked out here too, as the invoice prints them.
namespace ServiceMoney {

/// The largest price or amount paid a service may have, either side of 0, in the
/// display currency: a typed amount past it is refused, to the last digit typed.
constexpr double LargestAmount = 1e14;

__extension__ typedef __int128 Units;

/// A value of the money type the services compute in: fixed point with four
/// decimals, held as a whole number of ten-thousandths, so that sums, differences and
/// ties are exact. Its ends (± 10^30) lie far beyond any amount the program writes,
/// even a largest amount in euros shown in dinars; a figure beyond them is kept there.
struct Money
{
    Units units = 0; ///< ten-thousandths

    /// The nearest value to a double read as its shortest decimal (the decimal typed,
    /// at the double's full precision); a tie goes to the even unit.
    static Money of(double value);
    /// The nearest value to an exact decimal, ties to the even unit.
    static Money of(const Formats::Decimal& exact);
    /// value × factor, both read as their shortest decimals, rounded once as of() rounds.
    static Money product(double value, double factor);

    double toDouble() const;
    /// The exact decimal (for a value beyond 9 × 10^14, the nearest double's).
    Formats::Decimal decimal() const;
    /// "#,##0.00", to the cent from the exact value.
    QString text() const;
    /// Rounded to whole cents, half away from zero, as the currency text shows it.
    Money cents() const;
    /// Rounded to decimals (0 to 4), half away from zero, as a document prints it.
    Money rounded(int decimals) const;
    /// At one of the type's ends: a figure beyond them, not known exactly.
    bool atEnd() const;

    /// Kept at the type's ends rather than wrapped.
    Money operator-(Money other) const;
    Money operator+(Money other) const;
    auto operator<=>(const Money&) const = default;
};

/// A stored euro amount as the services list shows it: in the money type, times rate
/// (read as its shortest decimal, as typed) when dinars are shown.
Money shown(double stored, bool dinars, float rate);

/// An amount in the display currency (dinars when dinars is set) in euros: divided by
/// rate (read as its shortest decimal, as typed) and rounded once to the cent, half away
/// from zero; in euros the amount to the cent.
Money inEuros(Money amount, bool dinars, float rate);

/// A unit price as a document prints it: the stored euro price times factor (1, or the
/// rate of dinars, each read as its shortest decimal), rounded once to decimals.
Money unitPrice(double stored, double factor, int decimals = 2);

/// A row's quantity (as stored: Formats::storedQuantity reads it) times its unit price,
/// rounded once to decimals: the row's net as a document or the parts list prints it.
Money rowAmount(double quantity, Money unitPrice, int decimals = 2);

/// The net of a list of rows: the sum of their row nets (rowAmount), each rounded
/// before it is added, so that the rows printed add up to it: the parts list's total and
/// the invoice's "Ukupno bez PDV-a".
class Net
{
public:
    void add(Money rowNet);
    Money total() const;

private:
    Money m_sum;
    int m_beyond = 0; ///< past the type's ends: the side, 1 or -1
};

/// The lines of a document's totals block, each as printed.
struct Lines
{
    Money net;           ///< "Ukupno bez PDV-a"
    Money discount;      ///< "Ukupan rabat": the discount percentage of the net, rounded
    Money afterDiscount; ///< "Ukupno sa rabatom": the net less the discount
    Money other;         ///< "Ukupni ostali troskovi": their percentage of the line above
    Money withOther;     ///< "Ukupno sa ostalim troskovima"
    Money vat;           ///< "Ukupan PDV": the tax percentage of the line above, rounded
    Money total;         ///< the line above plus the tax
};
/// The totals block of net (rounded to decimals first), each percentage read as typed
/// (its Single's shortest decimal). decimals is 0, 1 or 2 (4 leaves the money type's).
Lines lines(Money net, float discount, float vat, float other, int decimals = 2);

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
/// amounts, shown in dinars (shown()) when dinars is set. The total is lines() of the
/// price (without other costs), and the remainder less what was paid is then settled in
/// whole cents. Paid: nothing owed and a price above 0
/// in the display currency. When the amount with tax and the amount paid both lie
/// beyond the money type's ends on one side, what is owed is not known: not paid.
Owed listRow(double price, float discount, float gst, double paid, bool dinars, float rate);

/// Adding or editing a service: the dialog's amounts (display currency, each read as
/// its shortest decimal), worked out and settled as listRow does. Paid: nothing owed
/// and a price above 0.
Owed detailsResult(double price, float discount, float gst, double paid);

/// Taking the parts list's total as the price: the total (display currency) with the
/// row's discount, tax and paid amount, worked out and settled as listRow does. Paid:
/// nothing owed and a total above 0.
Owed priceUpdate(double total, float discount, float gst, double paid);

/// Whether a typed amount lies within LargestAmount either side of 0, on every digit
/// typed.
bool withinLargest(const Formats::Typed& typed);

/// The euro amount to store for an amount typed in the display currency: in euros the
/// typed decimal itself; in dinars the euro value at a double's full precision that
/// shows (shown(), at rate) as the typed amount again, to the cent. nullopt when a
/// double cannot keep it so: more digits than a double holds, or (in dinars, far up) no
/// euro double that shows it.
std::optional<double> stored(const Formats::Typed& typed, bool dinars, float rate);

/// The euro amount to store for an amount in the display currency, in whole cents: in
/// dinars divided by rate, at a double's full precision that shows the amount again
/// (never narrowed to a Single). nullopt for a rate of 0.
std::optional<double> euroAmount(Money amount, bool dinars, float rate);

/// The euro price to store when the parts list gives total (display currency, in whole
/// cents): nullopt when the stored price already shows that total (shown(), in whole
/// cents); otherwise euroAmount() of the total.
std::optional<double> priceFromPartsTotal(double storedPrice, Money total, bool dinars, float rate);

/// The dialog's live "for payment" total from the four boxes' texts (typed in dinars at
/// rate, or euros): what listRow works out of the amounts OK stores for them
/// (DetailsValidation::money and amount, stored()), before it settles it: the total as
/// the invoice prints it, less what was paid. A blank box
/// counts as 0, the tax box too, and so does a text that is no number or an amount OK
/// refuses. Not settled: negative and small amounts stay as they are.
Money liveTotal(const QString& price, const QString& discount, const QString& gst,
                const QString& paid, bool dinars, float rate);

} // namespace ServiceMoney
