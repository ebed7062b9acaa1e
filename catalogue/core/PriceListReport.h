#pragma once

#include "printing/core/Report.h"

/// The printed price list of the catalogue: products grouped by their group (column
/// Grupa), each row the manufacturer, name, description and price (Cena1, already in
/// the shown currency), under a page header text and above a page footer text, with
/// one table-of-contents entry per group.
///
/// The caller sets the three properties, then lays the report out over the rows of the
/// price-list query (catalogue/core/PriceList.h) and shows the layout.
class ActiveReport1
{
public:
    ActiveReport1();

    /// Decimals of the price column: 0, 1 or 2; any other value leaves the price in
    /// the format it had (none at first: the general number form).
    int PriceRoundUp = 2;
    QString ReportHeader;
    /// May hold line breaks; the footer grows to show every line.
    QString ReportFooter;
    /// The preview shows the table of contents beside the pages.
    bool TOCVisible = true;

    /// Lays the report out over rows (columns Grupa, Proizvodjac, Naziv, Opis, Cena1).
    Report::Layout layOut(const Report::Rows& rows, const Report::Progress& progress = {});

    Report::Definition& definition() { return m_report; }

private:
    void ActiveReport_Initialize();
    void ActiveReport_PageStart();
    void GroupHeader1_Format(Report::Run& run);

    Report::Definition m_report;
};
