#include "documents/core/InvoiceReport.h"

#include "documents/core/InvoiceTotals.h"
#include "files/PlainFile.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>

namespace {

using Report::Control;
using Report::Section;

QFont font10(bool bold = true)
{
    return Report::font(10, bold);
}

/// The amounts' form stays with the process: a document run with no valid rounding
/// shows the form of the last one that had it.
QString& lastOutputFormat()
{
    static QString f;
    return f;
}

/// What one run of the document keeps between its handlers.
struct RunState
{
    InvoiceDocument doc;
    InvoiceTotals::Rates rates;
    InvoiceTotals::Sums sums;
    int rowNumber = 1;
};

/// The smallest type a figure prints in when it is wider than its box: it prints
/// smaller, whole and on its neighbours' baseline, rather than over them.
constexpr double smallestFigurePoints = 5;

/// A figure's box: one line that prints smaller when its figure is wider.
Control figureBox(Control c)
{
    c.canGrow = true;
    c.smallestPoints = smallestFigurePoints;
    return c;
}

Control rightLabel(const QString& name, const QRectF& r, const QString& text, bool bold = false)
{
    return Control::label(name, r, text, Report::font(8.5, bold), Qt::AlignRight);
}

Control plain(const QString& name, const QRectF& r, const QString& text = {})
{
    return Control::label(name, r, text);
}

/// Runs a handler; an error is shown with the handler's message and the document goes on.
template <typename F> void guarded(int messageId, const char* handler, F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        msgBox(LoadResStringEx(messageId) + QStringLiteral("\r\n\r\nDetalji greske:\r\n\r\n") +
                   QStringLiteral("[5] %1 in procedure %2 of Designer ActiveReport2")
                       .arg(QString::fromUtf8(e.what()), QString::fromLatin1(handler)),
               MsgIcon::Exclamation);
    }
}

// The customer's address block: five centred lines in a frame.
constexpr QRectF customerFrame(4535, 1720, 4819, 1559);
constexpr double customerLeft = 4705, customerTop = 1875, customerWidth = 4485, customerPitch = 255;
constexpr std::array<const char*, 5> customerLines = {
    "lblKupacIme", "lblKupacAdresa", "lblKupacGrad", "lblKupacPIB", "lblKupacOstalo"};

/// The customer's lines where they are designed when each fits on its line. Otherwise
/// a line too long wraps and the block moves up within the frame; when the wrapped
/// lines do not fit the frame, all of them print smaller until they do, so that the
/// name and address are read whole.
void fitCustomer(Report::Definition& def)
{
    std::array<Control*, customerLines.size()> lines{};
    bool designed = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Control& c = def.control(QString::fromLatin1(customerLines[i]));
        c.font = font10();
        c.rect = QRectF(customerLeft, customerTop + customerPitch * double(i), customerWidth,
                        customerPitch);
        c.canGrow = false;
        designed = designed && !c.text.contains(u'\n') &&
                   QFontMetricsF(c.font).horizontalAdvance(c.text) <= customerWidth;
        lines[i] = &c;
    }
    if (designed)
        return;
    constexpr double margin = 45;
    const double room = customerFrame.height() - 2 * margin;
    // Empty lines after the last text take no room from it.
    std::size_t used = lines.size();
    while (used > 0 && lines[used - 1]->text.isEmpty())
        --used;
    double points = 10;
    std::array<double, customerLines.size()> heights{};
    double total = 0;
    for (;;) {
        // Each line keeps at least its designed share of the height, to the same scale.
        const QFont f = Report::font(points, true);
        const double pitch = customerPitch * points / 10;
        total = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            heights[i] = std::max(pitch, Report::wrapText(lines[i]->text, f, customerWidth).height);
            if (i < used)
                total += heights[i];
        }
        if (total <= room || points <= 1)
            break;
        points -= 0.25;
    }
    double top = std::max(customerFrame.top() + margin,
                          std::min(customerTop, customerFrame.bottom() - margin - total));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Control& c = *lines[i];
        c.font = Report::font(points, true);
        // Each box is as tall as its wrapped lines: it wraps without growing the header.
        c.rect = QRectF(customerLeft, top, customerWidth, heights[i]);
        c.canGrow = true;
        top += heights[i];
    }
}

void buildReportHeader(Section& s)
{
    s.height = 4215;
    s.controls << Control::image(QStringLiteral("Image1"), {300, 0, 2302, 1020},
                                 InvoiceReport::logo(1));
    s.controls << Control::image(QStringLiteral("Image2"), {3118, 425, 6378, 709},
                                 InvoiceReport::logo(2));
    s.controls << Control::lineFrom(QStringLiteral("Line1"), {0, 1050}, {9500, 1050});
    const char* captions[] = {
        "Maticni broj:", "Registarski broj:", "Sifra delatnosti:", "PIB:", "PDV:", "Racun broj:"};
    const char* names[] = {"lblFrmMatBr", "lblFrmRegBr", "lblFrmSifDel",
                           "lblFrmPIB",   "lblFrmPDV",   "lblFrmRacunBr"};
    for (int i = 0; i < 6; ++i) {
        const double top = 1875 + 240 * i;
        const QString name = QString::fromLatin1(names[i]);
        s.controls << rightLabel(name + QStringLiteral("Txt"), {200, top, 1250, 240},
                                 QString::fromLatin1(captions[i]));
        s.controls << plain(name, {1550, top, i == 5 ? 2500.0 : 2000.0, 240});
    }
    s.controls << Control::box(QStringLiteral("Shape1"), customerFrame);
    for (std::size_t i = 0; i < customerLines.size(); ++i)
        s.controls << Control::label(
            QString::fromLatin1(customerLines[i]),
            {customerLeft, customerTop + customerPitch * double(i), customerWidth, customerPitch},
            {}, font10(), Qt::AlignHCenter);
    s.controls << Control::label(QStringLiteral("lblPredRacun"), {255, 3617, 1485, 250}, {},
                                 font10(), Qt::AlignRight);
    s.controls << rightLabel(QStringLiteral("lblOtpremnica"), {330, 3850, 1410, 240},
                             QStringLiteral("OTPREMNICA"));
    s.controls << Control::label(QStringLiteral("lblBrojDokumenta"), {1870, 3617, 1905, 250}, {},
                                 font10());
    s.controls << Control::label(QStringLiteral("lblDatumDokumenta"), {6145, 3615, 3060, 255}, {},
                                 font10(false));
}

/// The columns of the rows, the heading above each in the box of its figures. A shop in
/// dinars has figures up to 99.999.999,99 in every amount column: each amount box holds
/// one at the rows' type size, and a gap parts every two boxes. The name column takes
/// what is left; a long name wraps.
struct Column
{
    const char* heading;
    const char* caption;
    const char* field;
    const char* dataField;
    double left;
    double width;
    Qt::Alignment alignment;
    bool figure; ///< a quantity or an amount, and its heading: smaller rather than past its box
};
constexpr double amountWidth = 1150, columnGap = 80;
constexpr double amountLeft(int fromRight)
{
    return 9500 - amountWidth - (amountWidth + columnGap) * fromRight;
}
constexpr double quantityWidth = 680, unitWidth = 640;
constexpr double quantityLeft = amountLeft(3) - columnGap - quantityWidth;
constexpr double unitLeft = quantityLeft - columnGap - unitWidth;
constexpr double nameLeft = 650, nameWidth = unitLeft - columnGap - nameLeft;
constexpr Column columns[] = {
    {"Label1", "R. br.", "txtRedniBr", "", 0, 567, Qt::AlignRight, false},
    {"Label2", "Naziv", "txtNaziv", "XXX", nameLeft, nameWidth, Qt::AlignLeft, false},
    {"Label14", "J/M", "Field2", "JM", unitLeft, unitWidth, Qt::AlignHCenter, false},
    {"Label4", "Kolicina", "txtStanje", "Stanje", quantityLeft, quantityWidth, Qt::AlignRight,
     true},
    {"Label5", "Jed. cena", "txtCena", "Cena1", amountLeft(3), amountWidth, Qt::AlignRight, true},
    {"lblPDVHeader", "", "txtPDV", "PDV", amountLeft(2), amountWidth, Qt::AlignRight, true},
    {"Label15", "Cena+PDV", "txtPDVPrice", "PDVPrice", amountLeft(1), amountWidth, Qt::AlignRight,
     true},
    {"Label6", "Ukupno", "txtMedjuTotal", "MedjuTotal", amountLeft(0), amountWidth, Qt::AlignRight,
     true},
};

void buildHeadings(Section& s)
{
    s.height = 300;
    s.controls << Control::lineFrom(QStringLiteral("Line10"), {0, 0}, {9500, 0});
    for (const Column& c : columns) {
        Control heading =
            Control::label(QString::fromLatin1(c.heading), {c.left, 0, c.width, 240},
                           QString::fromLatin1(c.caption), Report::font(8.5, true), c.alignment);
        // The VAT heading with decimals ("PDV-20.51%") fits its column as its figures do.
        s.controls << (c.figure ? figureBox(heading) : heading);
    }
    s.controls << Control::lineFrom(QStringLiteral("Line2"), {0, 280}, {9500, 280});
}

void buildDetail(Section& s)
{
    s.height = 480;
    for (const Column& c : columns) {
        Control field =
            Control::field(QString::fromLatin1(c.field), {c.left, 0, c.width, 240},
                           QString::fromLatin1(c.dataField), Report::font(8.5), c.alignment);
        // What was sold is read whole: a long name wraps and the row grows under it.
        if (field.name == QLatin1String("txtNaziv"))
            field.canGrow = true;
        s.controls << (c.figure ? figureBox(field) : field);
    }
    s.controls << plain(QStringLiteral("lblSNtext"), {650, 240, 1100, 240},
                        QStringLiteral("Serijski broj:"));
    // A row without serial numbers is only as tall as its name: no empty band under it.
    Control serials =
        Control::field(QStringLiteral("txtSN"), {1750, 240, 2780, 240}, QStringLiteral("SN"));
    serials.canShrink = true;
    s.controls << serials;
    s.controls << Control::lineFrom(QStringLiteral("Line3"), {0, 480}, {9500, 480});
}

void buildTotals(Section& s)
{
    s.height = 4000;
    const auto pair = [&](const char* caption, const char* captionText, const char* value,
                          double top, bool bold = false) {
        s.controls << rightLabel(QString::fromLatin1(caption), {5350, top, 2700, 240},
                                 QString::fromLatin1(captionText), bold);
        s.controls << figureBox(
            rightLabel(QString::fromLatin1(value), {8050, top, 1440, 240}, {}, bold));
    };
    pair("Label7", "Ukupno bez PDV-a:", "lblSumBezPDV", 150);
    pair("lblRabatText", "", "lblRabat", 390);
    s.controls << Control::lineFrom(QStringLiteral("Line4"), {8050, 630}, {9490, 630});
    pair("Label9", "Ukupno sa rabatom:", "lblRabatMedjutotal", 630);
    pair("lblOstaloText", "", "lblOstalo", 870);
    s.controls << Control::lineFrom(QStringLiteral("Line5"), {8050, 1110}, {9490, 1110});
    pair("lblSumSaOstaloText", "Ukupno sa ostalim troskovima:", "lblSumSaOstalo", 1110);
    pair("lblSumPDVText", "Ukupan PDV:", "lblSumPDV", 1350, true);
    s.controls << Control::lineFrom(QStringLiteral("Line6"), {8050, 1590}, {9490, 1590});
    pair("Label12", "TOTAL za uplatu:", "lblTotal", 1590, true);
    s.controls << Control::lineFrom(QStringLiteral("Line7"), {8050, 1843}, {9490, 1843});
    s.controls << Control::lineFrom(QStringLiteral("Line8"), {8050, 1873}, {9490, 1873});
    s.controls << plain(QStringLiteral("lblSlovima"), {200, 1980, 8800, 240});
    const char* terms[] = {"lblNacinPlacanja", "lblRokPlacanja", "lblRokIsporuke", "lblIsporuka"};
    for (int i = 0; i < 4; ++i) {
        const double top = 2415 + 240 * i;
        s.controls << rightLabel(QString::fromLatin1(terms[i]) + QStringLiteral("Txt"),
                                 {200, top, 1250, 240}, {});
        s.controls << plain(QString::fromLatin1(terms[i]), {1550, top, 7460, 240});
    }
    s.controls << rightLabel(QStringLiteral("lblNapomenaTxt"), {195, 3570, 1245, 240}, {});
    s.controls << plain(QStringLiteral("lblNapomena"), {1545, 3570, 7455, 240});
}

void buildPageFooter(Section& s)
{
    s.height = 2431;
    s.controls << Control::label(QStringLiteral("lblRobuIzdao"), {450, 0, 2505, 930}, {},
                                 Report::font(8.5), Qt::AlignHCenter);
    s.controls << Control::label(QStringLiteral("lblMP"), {4315, 396, 945, 285},
                                 QStringLiteral("M.P."), Report::font(8.5), Qt::AlignHCenter);
    s.controls << Control::label(QStringLiteral("lblRobuPrimio"), {6620, 0, 2505, 930}, {},
                                 Report::font(8.5), Qt::AlignHCenter);
    s.controls << Control::label(QStringLiteral("lblPecat"), {0, 1901, 9500, 240}, {},
                                 Report::font(8.5), Qt::AlignHCenter);
    s.controls << Control::lineFrom(QStringLiteral("Line9"), {0, 2160}, {9500, 2160});
    Control footer = Control::field(QStringLiteral("txtFooter"), {0, 2191, 9500, 240}, {},
                                    Report::font(8.5), Qt::AlignHCenter);
    // Up to three lines of firm data: the field grows to show them.
    footer.canGrow = true;
    s.controls << footer;
}

void pageStart(Report::Definition& def, RunState& st)
{
    const InvoiceDocument& d = st.doc;
    st.rowNumber = 1;
    lastOutputFormat() = InvoiceTotals::outputFormat(d.PriceRoundUp, lastOutputFormat());
    for (const char* f : {"txtCena", "txtMedjuTotal", "txtPDV", "txtPDVPrice"})
        def.control(QString::fromLatin1(f)).outputFormat = lastOutputFormat();
    def.control(QStringLiteral("lblPDVHeader")).text =
        QStringLiteral("PDV-") + Formats::single(d.CalcPDV) + QStringLiteral("%");
    const std::pair<const char*, const QString*> firm[] = {
        {"lblFrmMatBr", &d.FirmaMatBr},     {"lblFrmRegBr", &d.FirmaRegBr},
        {"lblFrmSifDel", &d.FirmaSifraDel}, {"lblFrmPIB", &d.FirmaPIB},
        {"lblFrmPDV", &d.FirmaPDV},         {"lblFrmRacunBr", &d.FirmaRacunBr}};
    for (const auto& [name, value] : firm) {
        Control& c = def.control(QString::fromLatin1(name));
        c.text = *value;
        c.visible = !value->isEmpty();
    }
    def.control(QStringLiteral("lblKupacIme")).text = d.KupacNaziv;
    def.control(QStringLiteral("lblKupacAdresa")).text = d.KupacAdresa;
    def.control(QStringLiteral("lblKupacGrad")).text = d.KupacGrad;
    def.control(QStringLiteral("lblKupacPIB")).text =
        d.KupacPIB.isEmpty() ? QString() : QStringLiteral("PIB: ") + d.KupacPIB;
    def.control(QStringLiteral("lblKupacOstalo")).text = d.KupacOstalo;
    fitCustomer(def);
    const bool invoice = d.DokumentTip != 0;
    def.control(QStringLiteral("lblPredRacun")).text =
        invoice ? QStringLiteral("Racun") : QStringLiteral("PREDRACUN");
    def.control(QStringLiteral("lblOtpremnica")).visible = invoice;
    QString date = Formats::date(QDateTime(d.DokumentDatum, QTime(0, 0)));
    if (!date.endsWith(u'.'))
        date += u'.';
    def.control(QStringLiteral("lblDatumDokumenta")).text = QStringLiteral("U Brelovu, ") + date;
    def.control(QStringLiteral("lblBrojDokumenta")).text = QStringLiteral("Br. ") + d.DokumentBroj;
    const std::tuple<const char*, const QString*, const QString*> terms[] = {
        {"lblNacinPlacanja", &d.OptNacinPlacanja, &d.OptNacinPlacanja2},
        {"lblRokPlacanja", &d.OptRokPlacanja, &d.OptRokPlacanja2},
        {"lblRokIsporuke", &d.OptRokIsporuke, &d.OptRokIsporuke2},
        {"lblIsporuka", &d.OptIsporuka, &d.OptIsporuka2},
        {"lblNapomena", &d.OptNapomena, &d.OptNapomena2}};
    for (const auto& [name, caption, value] : terms) {
        const bool shown = !caption->isEmpty() && !value->isEmpty();
        Control& c = def.control(QString::fromLatin1(name) + QStringLiteral("Txt"));
        Control& v = def.control(QString::fromLatin1(name));
        c.text = *caption;
        v.text = *value;
        c.visible = v.visible = shown;
    }
    const QString rule(25, u'_');
    def.control(QStringLiteral("lblRobuIzdao")).text = QStringLiteral("Robu izdao:\n\n\n") + rule;
    def.control(QStringLiteral("lblRobuPrimio")).text =
        QStringLiteral("Robu primio u ispravnom stanju:\n\n\n") + rule;
    for (const char* n : {"lblRobuIzdao", "lblRobuPrimio", "lblMP"})
        def.control(QString::fromLatin1(n)).visible = invoice;
    def.control(QStringLiteral("lblPecat")).text = d.OptPecatSpor;
    def.control(QStringLiteral("txtFooter")).value =
        QString(d.OptFooter).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    def.control(QStringLiteral("Line9")).visible =
        !d.OptPecatSpor.isEmpty() || !d.OptFooter.isEmpty();
}

void detailFormat(Report::Definition& def, Report::Run& run, RunState& st)
{
    def.control(QStringLiteral("txtRedniBr")).value = st.rowNumber++;
    const double q = run.value(QStringLiteral("Stanje")).toDouble();
    // A quantity prints as typed, never with its Single's binary tail.
    def.control(QStringLiteral("txtStanje")).value = Formats::quantity(q);
    // The row's figures are the item query's; the net under them follows its unit price
    // as printed.
    st.sums.add(q, run.value(QStringLiteral("Cena1")).toDouble());
    const bool serials = !run.value(QStringLiteral("SN")).toString().isEmpty();
    def.control(QStringLiteral("txtSN")).visible = serials;
    def.control(QStringLiteral("lblSNtext")).visible = serials;
    const Control& under =
        def.control(serials ? QStringLiteral("txtSN") : QStringLiteral("txtNaziv"));
    const double y = under.rect.top() + under.rect.height();
    Control& line = def.control(QStringLiteral("Line3"));
    line.line = QLineF(0, y, 9500, y);
}

void totals(Report::Definition& def, RunState& st)
{
    const InvoiceTotals::Block b = InvoiceTotals::block(st.sums, st.rates, lastOutputFormat(),
                                                        st.doc.SlovimaTotal, st.doc.CeneDinarske);
    def.control(QStringLiteral("lblSumBezPDV")).text = b.sumBezPDV;
    def.control(QStringLiteral("lblRabatText")).text = b.rabatText;
    def.control(QStringLiteral("lblRabat")).text = b.rabat;
    def.control(QStringLiteral("lblRabatMedjutotal")).text = b.rabatMedjutotal;
    def.control(QStringLiteral("lblOstaloText")).text = b.ostaloText;
    def.control(QStringLiteral("lblOstalo")).text = b.ostalo;
    def.control(QStringLiteral("lblSumSaOstalo")).text = b.sumSaOstalo;
    def.control(QStringLiteral("lblSumPDV")).text = b.sumPDV;
    def.control(QStringLiteral("lblTotal")).text = b.total;
    Control& words = def.control(QStringLiteral("lblSlovima"));
    words.visible = st.doc.SlovimaTotal;
    words.text = b.slovima;
}

} // namespace

namespace InvoiceReport {

QImage logo(int which)
{
    // The shop's own picture, whatever its format (a JPEG under the name logo1.png
    // too); the program's plain one when the shop has none or it cannot be read.
    // Read once through the checked open: a FIFO or a device under the name would
    // otherwise hold the document up for good.
    QByteArray bytes;
    QString why;
    if (Files::readPlainFile(programFile(QStringLiteral("logo%1.png").arg(which)), bytes, why)) {
        const QImage own = QImage::fromData(bytes);
        if (!own.isNull())
            return own;
    }
    return QImage(QStringLiteral(":/pictures/invoice-logo%1.png").arg(which));
}

Report::Definition definition()
{
    Report::Definition def;
    // A4, the document's 9500 twips centred across it.
    def.page.paperWidth = 11906;
    def.page.paperHeight = 16838;
    def.page.left = 1203;
    def.page.right = 1203;
    def.page.top = 720;
    def.page.bottom = 720;
    buildReportHeader(def.reportHeader);
    def.pageHeader.height = 0;
    Report::Group g;
    g.header.name = QStringLiteral("GroupHeader1");
    g.footer.name = QStringLiteral("GroupFooter1");
    buildHeadings(g.header);
    buildTotals(g.footer);
    def.groups << g;
    buildDetail(def.detail);
    buildPageFooter(def.pageFooter);
    def.reportFooter.height = 0;
    return def;
}

Report::Rows rows(const QList<InvoiceRow>& list)
{
    Report::Rows r(QStringList{QStringLiteral("XXX"), QStringLiteral("SN"), QStringLiteral("JM"),
                               QStringLiteral("Stanje"), QStringLiteral("Cena1"),
                               QStringLiteral("PDV"), QStringLiteral("PDVPrice"),
                               QStringLiteral("MedjuTotal")});
    for (const InvoiceRow& x : list)
        r.append({x.XXX, x.SN, x.JM, x.Stanje, x.Cena1, x.PDV, x.PDVPrice, x.MedjuTotal});
    return r;
}

int decimals(qint32 priceRoundUp)
{
    return InvoiceTotals::decimals(InvoiceTotals::outputFormat(priceRoundUp, lastOutputFormat()));
}

Report::Layout layOut(const InvoiceDocument& document, const QList<InvoiceRow>& list,
                      const Report::Progress& progress)
{
    Report::Definition def = definition();
    auto st = std::make_shared<RunState>();
    st->doc = document;
    st->rates = {document.CalcRabat, document.CalcPDV, document.CalcRest};
    // The handlers change the controls of this definition, which outlives the run.
    def.reportStart = [st](Report::Run&) { st->sums = {}; };
    def.pageStart = [&def, st](Report::Run&) {
        guarded(57200, "ActiveReport_PageStart", [&] { pageStart(def, *st); });
    };
    def.detailFormat = [&def, st](Report::Run& run) {
        guarded(57201, "Detail_Format", [&] { detailFormat(def, run, *st); });
    };
    def.groupFooterFormat = [&def, st](Report::Run&, int) {
        guarded(57202, "GroupFooter1_BeforePrint", [&] { totals(def, *st); });
    };
    return Report::layOut(def, rows(list), progress);
}

} // namespace InvoiceReport
