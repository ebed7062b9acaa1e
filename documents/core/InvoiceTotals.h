#pragma once

#include "money/Amount.h"

#include <QList>
#include <QString>

#include <utility>

/// The arithmetic of the invoice: its rows' figures, the net over its rows and the
/// totals block under them, in the money type: every line of the block is worked out by
/// the one routine that also says what a service owes (Money::totalsBlock), from the
/// printed line above it, so that the printed block adds up as a person checks it by
/// hand and its total is what the service dialog and the report say.
namespace InvoiceTotals {

/// The output format of the amounts for a rounding-list position: 0 "#,##0", 1
/// "#,##0.0", 2 "#,##0.00"; any other value keeps previous ("" is the general format).
QString outputFormat(int priceRoundUp, const QString& previous);
/// The decimals the money type rounds the amounts of an output format to: the general
/// format ("") keeps the type's own four.
int decimals(const QString& outputFormat);
/// A number in an output format, in the user's locale (rounded half away from zero).
QString format(double value, const QString& outputFormat);
QString format(Money::Amount value, const QString& outputFormat);
/// The document's percentages, as single-precision numbers. They count as typed (18,
/// 8.5), never as their Singles' binary neighbours.
struct Rates
{
    float discount = 0; ///< CalcRabat
    float vat = 0;      ///< CalcPDV
    float other = 0;    ///< CalcRest
};

/// The figures of one row as it prints them (the item query's Cena1, PDV, PDVPrice and
/// MedjuTotal), each worked out exactly and rounded once to decimals, from the unit
/// price as it prints, so that the row's price and tax add up to its price with tax, and
/// a row alone gives the total the totals block prints for it.
struct Row
{
    double price = 0;        ///< unit price without tax, as printed
    double vat = 0;          ///< tax per unit
    double priceWithVat = 0; ///< unit price with tax: price plus the tax as printed
    double total = 0;        ///< quantity times price, as printed, plus its tax as printed
};
/// The row of quantity q at the stored euro price times factor (the shown currency's),
/// with vatPercent of tax.
Row row(double q, double stored, double factor, float vatPercent, int decimals);

/// The rows formatted so far, for their net.
class Sums
{
public:
    /// Adds one row of quantity q and unit price c as printed.
    void add(double q, double c);
    /// The net: each row's quantity times its unit price, rounded once to decimals, summed,
    /// so that the rows printed add up to it.
    Money::Amount net(int decimals) const;

private:
    QList<std::pair<double, Money::Amount>> m_rows;
};

/// The texts of the totals block.
struct Block
{
    QString sumBezPDV, rabatText, rabat, rabatMedjutotal, ostaloText, ostalo, sumSaOstalo, sumPDV,
        total, slovima;
};

/// The totals block; slovima is "" unless inWords (then "Slovima: " and the words).
/// Each line as Money::totalsBlock gives it at the format's decimals: the discount of
/// the net, the other costs of the amount after the discount, the VAT of the amount
/// with them (the line "Ukupno sa ostalim troskovima"), and the total that line plus the
/// VAT.
Block block(const Sums& sums, const Rates& rates, const QString& outputFormat, bool inWords,
            bool dinars);

} // namespace InvoiceTotals
