#pragma once

// The rules of the price-list print dialog (frmKonfigPrint): its stored choices, the
// footer, the price-list query and one print run up to the laid-out report.

#include "catalogue/core/PriceListReport.h"

#include <QString>
#include <QVariantList>

namespace PriceList {

/// The choices of the print dialog, as stored in settings section "frmKonfigPrint".
struct Options
{
    int OptionRangeIndex = 0; ///< 0 all, 1 the group, 2 the manufacturer, 3 both
    int OptionStateIndex = 0; ///< 0 any stock, 1 stock above 0, 2 stock 0
    int PriceRoundUp = 0;     ///< 0, 1 or 2 decimals
    QString PageHeader;
    QString PageFooter;
    bool UseFirmsData = true;
    bool TOCVisible = true;
    int IDGrupe = -1;        ///< the group selected in the catalogue
    int IDProizvodjaca = -1; ///< the manufacturer selected in the catalogue

    /// The stored choices (IDGrupe and IDProizvodjaca stay -1). Values that do not
    /// read as numbers keep their defaults; the indices are not range-checked here.
    static Options load();
    /// Writes PageHeader, PageFooter, UseFirmsData, TOCVisible, PriceRoundUp,
    /// OptionRangeIndex, OptionStateIndex in this order.
    void save() const;
    /// Applies "KEY=VALUE" overrides (the keys above, IDGrupe and IDProizvodjaca);
    /// false with the reason in error for an unknown key or a value that is no number.
    bool apply(const QString& key, const QString& value, QString& error);
};

inline const QString Section = QStringLiteral("frmKonfigPrint");

/// The footer: the firm data (address line, phone and fax, e-mail and web, joined by
/// CR LF) when useFirmsData, else pageFooter unchanged.
QString footer(bool useFirmsData, const QString& pageFooter);

/// The price-list statement and its parameters: the products of OpremaGrupe with
/// their manufacturer (empty when none matches), the stored euro price as Cena1
/// (showPrices() turns it into the price printed), filtered by range and stock,
/// ordered by group and manufacturer.
struct Query
{
    QString sql;
    QVariantList params;
};
Query query(const Options& options);
/// Cena1 of every row as the list prints it: the stored euro price times factor (the
/// exchange rate when prices are shown in dinars, else 1), worked out exactly and
/// rounded once to the decimals priceRoundUp prints (0 to 2; any other value, the
/// money type's four), so that the list shows the price the catalogue, the parts list
/// and the invoice show.
void showPrices(Report::Rows& rows, double factor, int priceRoundUp);
/// The factor of the process-wide settings: KursKupovni as the Options dialog shows
/// it (so 117,3 is exactly 117.3) while CeneDinarske, else 1.
double priceFactor();

/// What one print run produced.
struct Result
{
    bool ok = true; ///< false: errorText holds the error lines
    bool noData = false;
    QString errorText;
    Report::Layout layout;
};

/// Builds the footer and the query, reads the rows from the database of DatabasePath
/// (SettingsStore::databasePassword()) and, when there are any, lays the price list
/// out on report. The report's header, footer, rounding and table-of-contents switch
/// are set from options. Errors come back as "[n] description Prog. linija: L;
/// frmKonfigPrint -> DoPrintDataReport procedure." lines.
Result run(const Options& options, ActiveReport1& report, const Report::Progress& progress = {});

/// The one price-list report object of the program, made at its first use.
ActiveReport1& report();

} // namespace PriceList
