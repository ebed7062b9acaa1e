#pragma once

#include <QString>

/// The amount still owed for a service: the price less the discount percentage, plus
/// the tax percentage, less the amount paid. The program works it out in four places,
/// each in its own number type and rounding; they are kept apart here on purpose, one
/// function each, so that the differences stay visible and nothing else differs.
namespace ServiceMoney {

/// The amount owed and whether the service counts as paid.
struct Owed
{
    double amount = 0;
    bool paid = false;
};

/// An amount owed as the lists show it: rounded to two decimals (half away from zero),
/// and anything below 0.1, negative amounts included, counting as nothing owed.
double settleOwed(double amount);

/// A value in the fixed-point money type of the services list: four decimals, the
/// conversion rounding to the nearest and ties to even.
double toMoney(double value);

/// The services list (every row of a fill). price and paid are the stored euro
/// amounts; with dinars shown they are first multiplied by rate. The steps round to
/// the money type; the amount owed is then settled (settleOwed). Paid: nothing owed
/// and a price above 0 in the display currency.
Owed listRow(double price, float discount, float gst, double paid, bool dinars, float rate);

/// Adding or editing a service: the dialog's amounts (display currency), computed in
/// single precision and then settled. Paid: nothing owed and a price above 0.
Owed detailsResult(float price, float discount, float gst, float paid);

/// Taking the parts list's total as the price: the total (display currency) with the
/// row's discount, tax and paid amount, in single precision and then settled. Paid:
/// nothing owed and a total above 0.
Owed priceUpdate(float total, float discount, float gst, float paid);

/// The dialog's live "for payment" total from the four boxes' texts, worked out from
/// the numbers OK stores for them (DetailsValidation::amount): a blank box counts as 0,
/// the tax box too, and so does a text that is no number. Single precision, no
/// settling: negative and small amounts stay as they are.
float liveTotal(const QString& price, const QString& discount, const QString& gst,
                const QString& paid);

} // namespace ServiceMoney
