#include "catalogue/core/PriceListReport.h"

using Report::Control;

ActiveReport1::ActiveReport1()
{
    Report::Definition& r = m_report;
    // Letter paper, an inch of margin all round; the printed width is 9000 twips.
    r.page = Report::PageSetup();

    r.pageHeader.height = 500;
    r.pageHeader.controls = {
        Control::label(QStringLiteral("lblHeader"), {0, 0, 9000, 300}, {}, Report::font(12, true))};

    Report::Group g;
    g.header.name = QStringLiteral("GroupHeader1");
    g.header.height = 450;
    g.header.groupField = QStringLiteral("Grupa");
    g.header.controls = {Control::field(QStringLiteral("txtGrupa"), {0, 100, 9000, 240},
                                        QStringLiteral("Grupa"), Report::font(8.5, true))};
    g.footer.name = QStringLiteral("GroupFooter1");
    g.footer.height = 0;
    r.groups = {g};

    r.detail.height = 240;
    Control field1 = Control::field(QStringLiteral("Field1"), {240, 0, 1000, 240},
                                    QStringLiteral("Proizvodjac"));
    Control field2 =
        Control::field(QStringLiteral("Field2"), {1250, 0, 1700, 240}, QStringLiteral("Naziv"));
    Control field3 =
        Control::field(QStringLiteral("Field3"), {2976, 0, 4678, 240}, QStringLiteral("Opis"));
    // Long names and descriptions wrap rather than being cut off.
    field1.canGrow = field2.canGrow = field3.canGrow = true;
    // A maker's name is mostly one word, often wider than its narrow column: it prints
    // smaller and whole ("KOMPJUTERKO"), wrapping only between its words; only a word
    // too wide even at 6 pt is broken.
    field1.smallestPoints = 6;
    Control cena = Control::field(QStringLiteral("txtCena"), {7800, 0, 1200, 240},
                                  QStringLiteral("Cena1"), Report::font(8.5), Qt::AlignRight);
    r.detail.controls = {field1, field2, field3, cena,
                         Control::lineFrom(QStringLiteral("Line1"), {0, 240}, {9000, 240})};

    r.pageFooter.height = 480;
    Control footer = Control::label(QStringLiteral("txtFooter"), {0, 240, 9000, 240}, {},
                                    Report::font(8.5), Qt::AlignHCenter);
    // The firm data footer has up to three lines: the band grows to show them.
    footer.canGrow = true;
    r.pageFooter.controls = {Control::lineFrom(QStringLiteral("Line2"), {0, 142}, {9000, 142}),
                             footer};

    r.pageStart = [this](Report::Run&) { ActiveReport_PageStart(); };
    r.groupHeaderFormat = [this](Report::Run& run, int) { GroupHeader1_Format(run); };
    ActiveReport_Initialize();
}

void ActiveReport1::ActiveReport_Initialize()
{
    ReportHeader.clear();
    ReportFooter.clear();
    PriceRoundUp = 2;
}

void ActiveReport1::ActiveReport_PageStart()
{
    Control& header = m_report.control(QStringLiteral("lblHeader"));
    header.visible = !ReportHeader.isEmpty();
    if (header.visible)
        header.text = ReportHeader;
    // An empty footer prints the rule alone.
    Control& footer = m_report.control(QStringLiteral("txtFooter"));
    footer.visible = !ReportFooter.isEmpty();
    if (footer.visible)
        footer.text = ReportFooter;
    Control& price = m_report.control(QStringLiteral("txtCena"));
    switch (PriceRoundUp) {
    case 0:
        price.outputFormat = QStringLiteral("#,##0");
        break;
    case 1:
        price.outputFormat = QStringLiteral("#,##0.0");
        break;
    case 2:
        price.outputFormat = QStringLiteral("#,##0.00");
        break;
    default:
        break;
    }
}

void ActiveReport1::GroupHeader1_Format(Report::Run& run)
{
    run.addTocEntry(m_report.control(QStringLiteral("txtGrupa")).shownText());
}

Report::Layout ActiveReport1::layOut(const Report::Rows& rows, const Report::Progress& progress)
{
    return Report::layOut(m_report, rows, progress);
}
