#pragma once

#include <QString>

/// The arithmetic of the invoice: the running sums over its rows and the totals block
/// under them. Sums, differences and read-backs are kept in double, so that every line
/// of the totals block is exactly what the rounded figures shown above it give, at any
/// size, and the printed block adds up as a person checks it by hand.
namespace InvoiceTotals {

/// The output format of the amounts for a rounding-list position: 0 "#,##0", 1
/// "#,##0.0", 2 "#,##0.00"; any other value keeps previous ("" is the general format).
QString outputFormat(int priceRoundUp, const QString& previous);
/// A number as an output format rounds it (the general format "" keeps it whole).
double shown(double value, const QString& outputFormat);
/// A number in an output format, in the user's locale (rounded half away from zero).
QString format(double value, const QString& outputFormat);
/// A shown amount read back in the user's locale (group separators allowed); 0 when it
/// is no number.
double readBack(const QString& shown);

/// The document's percentages, as single-precision numbers. They count as typed (18,
/// 8.5), never as their Singles' binary neighbours.
struct Rates
{
    float discount = 0; ///< CalcRabat
    float vat = 0;      ///< CalcPDV
    float other = 0;    ///< CalcRest
};

/// The figures of one row, each worked out from the unit price as it prints, so that the
/// row's price and tax add up to its price with tax, and a row alone gives the total the
/// totals block prints for it.
struct Row
{
    double price = 0;        ///< unit price without tax, as printed
    double vat = 0;          ///< tax per unit
    double priceWithVat = 0; ///< unit price with tax: price plus the tax as printed
    double total = 0;        ///< quantity times price, as printed, plus its tax as printed
};
Row row(double q, double unitPrice, const Rates& rates, const QString& outputFormat);

/// The three running sums over the rows formatted so far.
struct Sums
{
    double net = 0, discount = 0, other = 0;

    /// Adds one row of quantity q and unit price c: its amount, its discount and the
    /// other costs on its amount after the discount.
    void add(double q, double c, const Rates& rates);
};

/// The texts of the totals block.
struct Block
{
    QString sumBezPDV, rabatText, rabat, rabatMedjutotal, ostaloText, ostalo, sumSaOstalo, sumPDV,
        total, slovima;
};

/// The totals block; slovima is "" unless inWords (then "Slovima: " and the words).
/// The VAT is the rate applied to the amount after the discount with the other costs
/// (the line "Ukupno sa ostalim troskovima"), and the total is that line plus the VAT.
Block block(const Sums& sums, const Rates& rates, const QString& outputFormat, bool inWords,
            bool dinars);

} // namespace InvoiceTotals
