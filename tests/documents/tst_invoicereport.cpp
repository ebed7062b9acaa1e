/*
 * Checks the invoice layout engine. Each test builds an `InvoiceDocument` and its rows, calls
 * `InvoiceReport::layOut`, and inspects the placed items: their texts, page, rectangle, font,
 * section and picture. `document()` gives one fixed document that tests change field by field.
 * `row()` fills a row's figures from `InvoiceTotals::row` at 18 % VAT, so the totals the tests
 * expect follow from those figures. `printed` and `placed` look items up by control name, and
 * `cutOrOverlapping` combines the `ReportChecks` fit and overlap checks. Some tests also set a
 * locale with `ScopedLocale`, write the layout to a PDF read back with `PdfText`, or put a logo
 * file in the program folder and remove it afterwards.
 */
#include "documents/core/InvoiceReport.h"
#include "documents/core/InvoiceTotals.h"
#include "shell/core/modMain.h"
#include "tests/support/PdfText.h"
#include "tests/support/ReportChecks.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The fixed document behind every test. The type goes to `DokumentTip`: the data rows pass 0 for
// the pro-forma (`PREDRACUN`) and 1 for the invoice (`Racun`, `OTPREMNICA`, `M.P.`). Tests copy it
// and overwrite single fields, so a change here moves the expected texts of several tests.
InvoiceDocument document(qint32 type)
{
    InvoiceDocument d;
    d.DokumentTip = type;
    d.DokumentBroj = u"41/2026"_s;
    d.DokumentDatum = QDate(2026, 3, 9);
    d.FirmaPIB = u"100200300"_s;
    d.KupacNaziv = u"Petrović Marko"_s;
    // Printed with its caption as "PIB: 123", as `documentTexts` and
    // `customerLinesStayInTheirFrame` expect.
    d.KupacPIB = u"123"_s;
    // With the two rows of `documentTexts` (600 x 1 + 200 x 2 = 1.000,00 net), the 10 % discount
    // gives 100,00 and 900,00, and 18 % VAT of 900 gives 162,00, for a total of =1.062,00. These
    // are the texts in its `common` list.
    d.CalcRabat = 10;
    d.CalcPDV = 18;
    // The decimals of printed amounts. `everyTextFitsItsBox` sets 0 for whole numbers, and
    // `noRowsGiveZeros` sets it to 0 to get the bare "=0".
    d.PriceRoundUp = 2;
    // Turns on the total in words, the "Slovima: ..." text the tests look for.
    d.SlovimaTotal = true;
    d.CeneDinarske = true;
    d.OptNacinPlacanja = u"Nacin placanja:"_s;
    d.OptNacinPlacanja2 = u"100% avans."_s;
    d.OptNapomena = u"Napomena:"_s; // without a value: not printed
    d.OptPecatSpor = u"Bez pecata."_s;
    d.OptFooter = u"Ulica 1, 11000 Brelovo, Srbija i Crna Gora\r\n011/123"_s;
    return d;
}

/// A row as the item query gives it: its figures at 18 % VAT, to the cent.
InvoiceRow row(const QString& name, double qty, double price, const QString& sn = {})
{
    InvoiceRow r;
    r.XXX = name;
    r.SN = sn;
    r.JM = u"kom"_s;
    r.Stanje = qty;
    // The price, VAT, price with VAT and total come from `InvoiceTotals::row` with VAT 18 and 2
    // decimals. Tests that need wider figures than a real row would give overwrite these fields
    // afterwards, as `everyTextFitsItsBox` does.
    const InvoiceTotals::Row figures = InvoiceTotals::row(qty, price, 1.0, 18.0f, 2);
    r.Cena1 = figures.price;
    r.PDV = figures.vat;
    r.PDVPrice = figures.priceWithVat;
    r.MedjuTotal = figures.total;
    return r;
}

/// The texts a control printed, page after page.
QStringList printed(const Report::Layout& l, const QString& control)
{
    // Collects in page order and then in item order within a page. It returns an empty list when
    // no item carries that control, so a comparison against one expected text fails rather than
    // crashes.
    QStringList out;
    for (const Report::Page& p : l.pages)
        for (const Report::Item& it : p.items)
            if (it.control == control)
                out << it.text;
    return out;
}

/// The items a control placed, with the 0-based page of each.
QList<std::pair<int, const Report::Item*>> placed(const Report::Layout& l, const QString& control)
{
    // The pointers point into `l.pages`, so they stay valid only while the layout they came from
    // lives. Every caller keeps the layout in a local for as long as it uses them.
    QList<std::pair<int, const Report::Item*>> out;
    for (int p = 0; p < l.pages.size(); ++p)
        for (const Report::Item& it : l.pages.at(p).items)
            if (it.control == control)
                out.append({p, &it});
    return out;
}

/// A wrapped text as it was before: the engine only adds line breaks.
QString unwrapped(const Report::Item* it)
{
    // A name that itself held a line break would not compare equal after this. Every name the
    // tests pass is on one line.
    return QString(it->text).remove(u'\n');
}

/// The texts that run out of their boxes, over another text or under a rule.
QStringList cutOrOverlapping(const Report::Layout& l)
{
    // The layout passes when this list is empty. The tests print it joined by newlines as the
    // failure message.
    return ReportChecks::textsOutsideTheirBoxes(l) + ReportChecks::overlaps(l);
}

// Wraps to four lines in the name column (see `namesWrapWholeAndTheRowGrows_data`). `longerName`
// wraps to seven.
const QString longName = u"ČVRSTI DISKOVI, WESTERN DIGITAL, WD Blue SN580 NVMe SSD 2TB PCIe "
                         "Gen4 M.2 2280"_s;
const QString longerName =
    u"MATIČNE PLOČE, ASUS, ROG STRIX Z790-E GAMING WIFI II DDR5 LGA1700 ATX sa "
    "dodatnim hladnjakom za M.2 diskove, Wi-Fi 7 antenom i kablovima za sve prednje "
    "prikljucke kucista"_s;

// Joins each page's texts with '|' and the pages with newlines. A substring search then finds a
// text such as the grand total on whichever page the totals land.
QString all(const Report::Layout& l)
{
    QStringList pages;
    for (int i = 0; i < l.pages.size(); ++i)
        pages << l.pageTexts(i).join(u'|');
    return pages.join(u"\n"_s);
}

} // namespace

// Each private slot runs as a QtTest case. A slot ending in `_data` supplies the rows of the slot
// with the same name, and `QFETCH` reads them column by column.
class TestInvoiceReport : public QObject
{
    Q_OBJECT

private slots:
    // For each document type, `shown` lists texts that must be printed and `hidden` lists texts
    // that must not be.
    void documentTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        const QStringList common{u"Br. 41/2026"_s,
                                 u"U Brelovu, 9.3.2026."_s,
                                 u"PIB: 123"_s,
                                 u"100200300"_s,
                                 u"PDV-18%"_s,
                                 u"1.000,00"_s,
                                 u"Ukupan rabat (10%):"_s,
                                 u"100,00"_s,
                                 u"900,00"_s,
                                 u"162,00"_s,
                                 u"=1.062,00"_s,
                                 u"Slovima: jednahiljada\u0161ezdesetdvadin. i 0/100"_s,
                                 u"Nacin placanja:"_s,
                                 u"Bez pecata."_s,
                                 u"Serijski broj:"_s,
                                 u"SN-1"_s};
        // `Napomena:` stays hidden in both rows because `document()` gives it no second part.
        // `OTPREMNICA` and `M.P.` print only for the invoice.
        QTest::newRow("pro-forma") << 0 << (QStringList(common) << u"PREDRACUN"_s)
                                   << QStringList{u"OTPREMNICA"_s, u"M.P."_s, u"Napomena:"_s};
        QTest::newRow("invoice") << 1
                                 << (QStringList(common)
                                     << u"Racun"_s << u"OTPREMNICA"_s << u"M.P."_s)
                                 << QStringList{u"PREDRACUN"_s, u"Napomena:"_s};
    }
    // `pageTexts` is compared element by element, so each expected text must be the whole text of
    // one printed item, not part of one.
    void documentTexts()
    {
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        const Report::Layout l = InvoiceReport::layOut(
            document(type), {row(u"A, B, Disk"_s, 1, 600, u"SN-1"_s), row(u"A, B, RAM"_s, 2, 200)});
        // Two short rows must fit on one page. Otherwise `pageTexts(0)` would miss the totals.
        QCOMPARE(l.pages.size(), 1);
        const QStringList texts = l.pageTexts(0);
        for (const QString& t : shown)
            QVERIFY2(texts.contains(t), qPrintable(t + u" missing from: "_s + texts.join(u'|')));
        for (const QString& t : hidden)
            QVERIFY2(!texts.contains(t), qPrintable(t));
        // An empty firm value hides its value, never its caption.
        QVERIFY(texts.contains(u"Maticni broj:"_s));
    }

    // 60 rows of 10 at 18 % come to 600,00 net, less 10 % discount 540,00, plus 97,20 VAT: the
    // =637,20 looked for at the end, on whatever page the totals fall.
    void rowNumbersRestartOnEveryPage()
    {
        QList<InvoiceRow> rows;
        // The names are padded to two digits, so each one is a distinct exact text that `contains`
        // can find whole.
        for (int i = 0; i < 60; ++i)
            rows << row(u"Proizvod %1"_s.arg(i, 2, 10, QLatin1Char('0')), 1, 10);
        const Report::Layout l = InvoiceReport::layOut(document(1), rows);
        QVERIFY(l.pages.size() >= 2);
        const QStringList second = l.pageTexts(1);
        // The first "1" on the second page is taken as that page's first row number. The check
        // below relies on the row's name being the text that follows its number in `pageTexts`
        // order.
        const int first = int(second.indexOf(u"1"_s));
        QVERIFY2(first >= 0, qPrintable(second.join(u'|')));
        // The first row of the second page is numbered 1 and is the next product.
        const QStringList one = l.pageTexts(0);
        // Finds the highest product index printed on the first page. The second page must then
        // start with the next one, so no row is lost or repeated at the break.
        int lastOnFirst = 0;
        for (int i = 0; i < 60; ++i)
            if (one.contains(u"Proizvod %1"_s.arg(i, 2, 10, QLatin1Char('0'))))
                lastOnFirst = i;
        QCOMPARE(second.at(first + 1),
                 u"Proizvod %1"_s.arg(lastOnFirst + 1, 2, 10, QLatin1Char('0')));
        QVERIFY(all(l).contains(u"=637,20"_s));
    }

    // Decimals 0 tries the narrowest amounts with the same labels. The millions row tries the
    // widest amounts a real row reaches.
    void everyTextFitsItsBox_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("millions");
        QTest::newRow("invoice") << 1 << 2 << false;
        QTest::newRow("pro-forma") << 0 << 2 << false;
        QTest::newRow("whole numbers") << 1 << 0 << false;
        // A workstation of 12.345,67 EUR at 117,5 dinars, twelve and a half of them.
        QTest::newRow("millions of dinars") << 1 << 2 << true;
    }
    // Fills every optional firm, customer and terms field, so each caption and value is present.
    // The fit and overlap check then covers the fullest page the layout can make.
    void everyTextFitsItsBox()
    {
        QFETCH(int, type);
        QFETCH(int, decimals);
        QFETCH(bool, millions);
        // A full document in dinars: every firm value, terms, footer and the widest
        // amounts a row and the totals of a shop's invoice come to.
        InvoiceDocument d = document(type);
        d.PriceRoundUp = decimals;
        d.FirmaMatBr = u"20123456"_s;
        d.FirmaRegBr = u"BD 12345/2026"_s;
        d.FirmaSifraDel = u"4741"_s;
        d.FirmaPDV = u"134567890"_s;
        d.FirmaRacunBr = u"160-0000000123456-78"_s;
        d.KupacNaziv = u"Kompjuter Servis d.o.o."_s;
        d.KupacAdresa = u"Bulevar kralja Aleksandra 123"_s;
        d.KupacGrad = u"Beograd, 11000"_s;
        d.KupacOstalo = u"Tel. 011/123-4567"_s;
        d.DokumentBroj = u"1234/2026"_s;
        d.DokumentDatum = QDate(2026, 12, 28);
        d.CalcRest = 10;
        d.OptRokPlacanja = u"Rok za uplatu:"_s;
        d.OptRokPlacanja2 = u"Tri dana od datuma dokumenta."_s;
        d.OptRokIsporuke = u"Rok isporuke:"_s;
        d.OptRokIsporuke2 = u"Odmah nakon uplate."_s;
        d.OptIsporuka = u"Isporuka:"_s;
        d.OptIsporuka2 = u"FCO prostorije firme."_s;
        d.OptNapomena2 = u"Roba se ne vraca."_s;
        d.OptPecatSpor = u"Dokument je uradjen na racunaru i vazi bez pecata i potpisa. U "
                         "slucaju spora, nadlezan je privredni sud u Brelovu."_s;
        // The figures are set by hand after `row()`, so these rows carry chosen wide amounts (up
        // to 999.999,99) rather than what the totals code would give.
        InvoiceRow wide = row(u"Procesori, Intel, Core i7-12700"_s, 6, 2108.16, u"SN-1"_s);
        wide.PDV = 421.63;
        wide.PDVPrice = 2529.79;
        wide.MedjuTotal = 12648.94;
        InvoiceRow big = row(u"Monitori, Dell, UltraSharp U3224KB"_s, 12.5, 98765.43);
        big.PDV = 19753.09;
        big.PDVPrice = 99999.99;
        big.MedjuTotal = 999999.99;
        QList<InvoiceRow> rows{wide, big};
        if (millions) {
            // The row's tax and totals follow its unit price as printed (1.450.616,23).
            rows << row(u"Racunari, Dell, Precision 7960"_s, 12.5, 1450616.225);
        }
        const Report::Layout l = InvoiceReport::layOut(d, rows);
        const QStringList texts = l.pageTexts(0);
        if (millions) {
            // 1.450.616,23 with 18 % VAT is 1.711.727,15. The row total is the net 12,5 x
            // 1.450.616,23 = 18.132.702,88 plus its VAT 3.263.886,52, which is 21.396.589,40.
            // Multiplying 12,5 x 1.711.727,15 would give 21.396.589,38 instead.
            QVERIFY(texts.contains(u"1.711.727,15"_s));
            QVERIFY(texts.contains(u"21.396.589,40"_s));
        }
        // The headings and the firm captions must still print as whole texts after the widest
        // values are filled in.
        for (const char* t : {"Kolicina", "Cena+PDV", "Registarski broj:", "Sifra delatnosti:"})
            QVERIFY2(texts.contains(QString::fromLatin1(t)), t);
        const QStringList wrong = cutOrOverlapping(l);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        // Arial or a font of the same widths, so a text fits on every machine as here.
        QVERIFY2(Report::fontFamilies().contains(ReportChecks::usedFamily()),
                 qPrintable(u"The documents print in "_s + ReportChecks::usedFamily() +
                            u", which is wider than Arial (install fonts-liberation)"_s));
    }

    // A shop in dinars: the figures of a row, up to 99.999.999,99 in every amount column,
    // print at the rows' type size, each apart from its neighbours; the VAT heading with
    // decimals stands apart in its column too. Read back from the PDF as printed.
    void dinarFiguresStandApartInThePdf_data()
    {
        // The locale picks the separators: sr_RS prints 234.500,00 and en_US 1,234,569.81. The VAT
        // heading shows a rate with decimals in the locale's own decimal sign (PDV-20.51% against
        // PDV-19,99%).
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("price");
        QTest::addColumn<float>("vat");
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<QString>("heading");
        QTest::newRow("234.500,00 at 20%")
            << u"sr_RS"_s << 234500.0 << 20.f << u"234.500,00"_s << u"PDV-20%"_s;
        QTest::newRow("a million at 20%")
            << u"sr_RS"_s << 1234569.81 << 20.f << u"1.234.569,81"_s << u"PDV-20%"_s;
        // 16.666.666,66 of tax, 99.999.999,98 with it: every amount at its widest.
        QTest::newRow("every amount at its widest")
            << u"sr_RS"_s << 83333333.32 << 20.f << u"83.333.333,32"_s << u"PDV-20%"_s;
        QTest::newRow("tax with decimals")
            << u"en_US"_s << 1234569.81 << 20.51f << u"1,234,569.81"_s << u"PDV-20.51%"_s;
        QTest::newRow("tax with decimals, comma")
            << u"sr_RS"_s << 83333333.32 << 19.99f << u"83.333.333,32"_s << u"PDV-19,99%"_s;
    }
    void dinarFiguresStandApartInThePdf()
    {
        QFETCH(QString, locale);
        QFETCH(double, price);
        QFETCH(float, vat);
        QFETCH(QString, priceText);
        QFETCH(QString, heading);
        // The locale holds until the end of the test, so both the layout's number formatting and
        // the expected texts follow it.
        const ScopedLocale scoped(locale);
        InvoiceDocument d = document(1);
        d.CalcPDV = vat;
        // With no discount, the row's printed figures are exactly those of `row()` for the given
        // price and VAT.
        d.CalcRabat = 0;
        const Report::Layout l =
            InvoiceReport::layOut(d, {row(u"Monitori, Dell, U3224KB"_s, 1, price)});
        // The price must print exactly as the row's `priceText` before the PDF is checked, so the
        // line search below can find it.
        QCOMPARE(printed(l, u"txtCena"_s), QStringList{priceText});
        QTemporaryDir out;
        const QString file = out.filePath(u"racun.pdf"_s);
        QString error;
        QVERIFY2(Report::writePdf(l, file, error), qPrintable(error));
        // Gives one list of words per page, or no value with `error` set. A missing value or a
        // second page fails the test with that message.
        const std::optional<QList<QList<PdfText::Word>>> pages = PdfText::words(file, error);
        QVERIFY2(pages && pages->size() == 1, qPrintable(error));
        const QList<PdfText::Word>& words = pages->at(0);
        // The words printed on the line of a word's first print, left to right.
        const auto line = [&words](const QString& text) {
            QList<PdfText::Word> on;
            const auto first =
                std::find_if(words.begin(), words.end(),
                             [&text](const PdfText::Word& w) { return w.text == text; });
            if (first != words.end())
                for (const PdfText::Word& o : words)
                    if (std::abs(o.box.top() - first->box.top()) < 1)
                        on << o;
            std::sort(on.begin(), on.end(), [](const PdfText::Word& a, const PdfText::Word& b) {
                return a.box.left() < b.box.left();
            });
            return on;
        };
        const auto texts = [](const QList<PdfText::Word>& on) {
            QStringList t;
            for (const PdfText::Word& w : on)
                t << w.text;
            return t;
        };
        // Apart: a space of the rows' type at least (to the PDF's rounding) between
        // every two words.
        const double space =
            0.9 * QFontMetricsF(Report::font(8.5)).horizontalAdvance(u' ') / Report::TwipsPerPoint;
        // Reports each pair of neighbours whose gap is narrower than that space. The PDF splits
        // text at spaces, so "R. br." and "Jed. cena" count as two words each, and those gaps are
        // checked as well.
        const auto apart = [space](const QList<PdfText::Word>& on) {
            QStringList touching;
            for (qsizetype i = 1; i < on.size(); ++i)
                if (on.at(i).box.left() - on.at(i - 1).box.right() < space)
                    touching << on.at(i - 1).text + u" / "_s + on.at(i).text;
            return touching;
        };
        const QList<PdfText::Word> headings = line(u"Kolicina"_s);
        QCOMPARE(texts(headings),
                 (QStringList{u"R."_s, u"br."_s, u"Naziv"_s, u"J/M"_s, u"Kolicina"_s, u"Jed."_s,
                              u"cena"_s, heading, u"Cena+PDV"_s, u"Ukupno"_s}));
        QVERIFY2(apart(headings).isEmpty(), qPrintable(apart(headings).join(u", "_s)));
        // The row's line is found by its price. Its words are the row number 1, the name's three
        // words, the unit, then the five amount controls' texts in column order.
        const QList<PdfText::Word> figures = line(priceText);
        QStringList expected{u"1"_s, u"Monitori,"_s, u"Dell,"_s, u"U3224KB"_s, u"kom"_s};
        for (const char* f : {"txtStanje", "txtCena", "txtPDV", "txtPDVPrice", "txtMedjuTotal"})
            expected << printed(l, QString::fromLatin1(f));
        QCOMPARE(texts(figures), expected);
        QVERIFY2(apart(figures).isEmpty(), qPrintable(apart(figures).join(u", "_s)));
        // One type size: every word of the row as tall as the row's name, and every
        // heading as tall as the first.
        for (const PdfText::Word& w : figures)
            QVERIFY2(std::abs(w.box.height() - figures.at(1).box.height()) < 0.05,
                     qPrintable(u"%1 is %2 pt high, the name %3"_s.arg(w.text)
                                    .arg(w.box.height())
                                    .arg(figures.at(1).box.height())));
        for (const PdfText::Word& w : headings)
            QVERIFY2(std::abs(w.box.height() - headings.at(0).box.height()) < 0.05,
                     qPrintable(w.text));
        // Besides the PDF reading, the layout itself must keep every text in its box and clear of
        // its neighbours.
        const QStringList wrong = cutOrOverlapping(l);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // A figure beyond what the columns are made for (hundreds of millions) prints
    // smaller, on its neighbours' baseline and in its column: the page's texts read it
    // in its place among the row's figures.
    void aFigureTooWideForItsColumnReadsInItsPlace()
    {
        // The price of 123.456.789,01 is wider than the columns are made for (up to
        // 99.999.999,99), at 20 % VAT and 2 units.
        InvoiceDocument d = document(1);
        d.CalcPDV = 20;
        const Report::Layout l =
            InvoiceReport::layOut(d, {row(u"Serveri, Dell, R760"_s, 2, 123456789.01)});
        const QStringList wrong = cutOrOverlapping(l);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        const auto price = placed(l, u"txtCena"_s);
        QCOMPARE(price.size(), 1);
        QCOMPARE(price.at(0).second->text, u"123.456.789,01"_s);
        // The oversized figure is shown in a smaller font than the rows' 8.5 type, and it must
        // still fit its box according to the check above.
        QVERIFY(price.at(0).second->font.pixelSize() < Report::font(8.5).pixelSize());
        QStringList figures{u"Serveri, Dell, R760"_s, u"kom"_s};
        for (const char* f : {"txtStanje", "txtCena", "txtPDV", "txtPDVPrice", "txtMedjuTotal"})
            figures << printed(l, QString::fromLatin1(f));
        const QStringList texts = l.pageTexts(0);
        // `at > 0` because the row number precedes the name. Reading from `at - 1` must give "1",
        // the name, the unit and the five figures in order, so the smaller figure has not moved
        // out of its place in the row.
        const qsizetype at = texts.indexOf(figures.first());
        QVERIFY2(at > 0, qPrintable(texts.join(u'|')));
        QCOMPARE(texts.mid(at - 1, figures.size() + 1), QStringList{u"1"_s} + figures);
    }

    // The JPEG row is saved under a .png name. The red pixel checked below shows that the picture
    // was read all the same.
    void logosFromTheProgramFolderElseTheProgramsOwn_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("PNG") << QByteArray("PNG");
        QTest::newRow("JPEG under the name logo1.png") << QByteArray("JPEG");
    }
    void logosFromTheProgramFolderElseTheProgramsOwn()
    {
        QFETCH(QByteArray, format);
        // The file is removed before the layout and right after it, so a picture left by another
        // data row cannot change what this row lays out.
        const QString path = programFile(u"logo1.png"_s);
        QFile::remove(path);
        // A tall picture in the wide box: its height fills the box, its width keeps the
        // proportions, and it stands in the middle.
        QImage own(100, 200, QImage::Format_RGB32);
        own.fill(Qt::red);
        if (!format.isEmpty())
            QVERIFY(own.save(path, format.constData()));
        // No rows are needed: the logos belong to the page whatever the rows.
        const Report::Layout l = InvoiceReport::layOut(document(1), {});
        QFile::remove(path);
        QList<const Report::Item*> pictures;
        for (const Report::Item& it : l.pages.at(0).items)
            if (it.kind == Report::Item::Kind::Picture)
                pictures << &it;
        // Exactly two pictures: `Image1`, from the program folder or the program's own, and
        // `Image2`.
        QCOMPARE(pictures.size(), 2);
        const Report::Item& first = *pictures.at(0);
        const Report::Item& second = *pictures.at(1);
        QCOMPARE(first.control, u"Image1"_s);
        QCOMPARE(second.control, u"Image2"_s);
        // The boxes in twips, with the same 1203, 720 offset added to designed positions that
        // `customerLinesStayInTheirFrame` uses.
        const QRectF box1(1203 + 300, 720, 2302, 1020);
        const QRectF box2(1203 + 3118, 720 + 425, 6378, 709);
        // Shrinking each rectangle by half a unit per side lets a picture touch its box's edge
        // within rounding.
        QVERIFY(box1.contains(first.rect.adjusted(0.5, 0.5, -0.5, -0.5)));
        QVERIFY(box2.contains(second.rect.adjusted(0.5, 0.5, -0.5, -0.5)));
        // `Image2` is always the program's own second logo, whatever file lies in the program
        // folder.
        QCOMPARE(second.picture, InvoiceReport::logo(2));
        QVERIFY(!second.picture.isNull());
        if (format.isEmpty()) {
            QVERIFY(!first.picture.isNull());
            // Without a file, `Image1` falls back to the built-in resource picture.
            QCOMPARE(first.picture, QImage(u":/pictures/invoice-logo1.png"_s));
            // The program's own pictures are made for the boxes: they fill them.
            QVERIFY(std::abs(first.rect.width() - box1.width()) < 30);
            QVERIFY(std::abs(second.rect.width() - box2.width()) < 30);
        } else {
            QCOMPARE(first.picture.size(), QSize(100, 200));
            QCOMPARE(first.picture.pixelColor(50, 100).red() > 200, true);
            // The tall picture fills the box's height of 1020, takes half of that (510) as its
            // width, and is centred in the 2302-wide box.
            QCOMPARE(first.rect.height(), box1.height());
            QCOMPARE(first.rect.width(), box1.height() / 2);
            QCOMPARE(first.rect.center(), box1.center());
        }
    }

    // A quantity prints as typed, whether the file holds it as typed or as the Single
    // left it (3.9300000667572).
    void quantitiesAsTyped_data()
    {
        // Each quantity is expected in the locale's form: 3,93 under sr_RS and 3.93 under en_US.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        for (const QString& locale : {u"sr_RS"_s, u"en_US"_s}) {
            const bool comma = locale == u"sr_RS"_s;
            // Adds one data row named by locale and case. Under sr_RS the dot form's decimal point
            // becomes a comma.
            const auto row = [&](const char* name, double stored, const QString& dotForm) {
                QTest::addRow("%s, %s", qPrintable(locale), name)
                    << locale << stored << (comma ? QString(dotForm).replace(u'.', u',') : dotForm);
            };
            // `double(3.93f)` is the nearest float to 3.93 widened to a double, the value the file
            // may hold. It must still print as 3.93.
            row("3.93 as the Single left it", double(3.93f), u"3.93"_s);
            row("3.93 as typed", 3.93, u"3.93"_s);
            row("0.1 as the Single left it", double(0.1f), u"0.1"_s);
            row("2.5", 2.5, u"2.5"_s);
            row("10", 10, u"10"_s);
        }
    }
    void quantitiesAsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        const ScopedLocale scoped(locale);
        // The price 0.35 plays no part: only the quantity's text is compared.
        const Report::Layout l =
            InvoiceReport::layOut(document(1), {row(u"Kablovi, Ugreen, UTP"_s, stored, 0.35)});
        QCOMPARE(printed(l, u"txtStanje"_s), QStringList{shown});
    }

    // A row's name wraps over as many lines as it takes; the row grows under it, with
    // the serial numbers below its last line, its rule under them and the next row
    // right below that. A row without serial numbers ends under its name: no empty band.
    // The row's figures stay on its first line.
    void namesWrapWholeAndTheRowGrows_data()
    {
        // `lines` is the number of lines the first row's name must take. The 70-letter word is
        // wider than the column, so it is broken within the word and takes six lines.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("serials");
        QTest::addColumn<int>("lines");
        QTest::newRow("fits its line") << u"Kablovi, Ugreen, UTP"_s << u"SN-1"_s << 1;
        QTest::newRow("fits its line, no serial numbers")
            << u"Kablovi, Ugreen, UTP"_s << QString() << 1;
        QTest::newRow("two lines") << u"Kablovi, Ugreen, UTP Cat6 mrezni 20 m"_s << u"SN-1"_s << 2;
        QTest::newRow("four lines") << longName << u"SN-1"_s << 4;
        QTest::newRow("four lines, no serial numbers") << longName << QString() << 4;
        QTest::newRow("seven lines") << longerName << u"SN-1, SN-2"_s << 7;
        QTest::newRow("a word longer than the column")
            << u"Kablovi, Ugreen, "_s + QString(70, u'W') << QString() << 6;
    }
    void namesWrapWholeAndTheRowGrows()
    {
        QFETCH(QString, name);
        QFETCH(QString, serials);
        QFETCH(int, lines);
        const Report::Layout l = InvoiceReport::layOut(
            document(1), {row(name, 2, 4321.5, serials), row(u"Kablovi, Ugreen, HDMI"_s, 1, 10)});
        QCOMPARE(l.pages.size(), 1);
        const QStringList wrong = cutOrOverlapping(l);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        const auto names = placed(l, u"txtNaziv"_s);
        QCOMPARE(names.size(), 2);
        const Report::Item* first = names.at(0).second;
        QCOMPARE(unwrapped(first), name);
        // The line count is read as the name box's height divided by one line of its font,
        // rounded.
        QCOMPARE(qRound(first->rect.height() / QFontMetricsF(first->font).height()), lines);
        // The row's number and amounts on the name's first line.
        for (const char* figure : {"txtRedniBr", "txtStanje", "txtMedjuTotal"})
            QVERIFY2(std::abs(placed(l, QString::fromLatin1(figure)).at(0).second->rect.top() -
                              first->rect.top()) < 20,
                     figure);
        // Tracks the bottom of the row's last printed part: the name, or the serial numbers when
        // there are any.
        double under = first->rect.bottom();
        const auto sn = placed(l, u"txtSN"_s);
        QCOMPARE(sn.size(), serials.isEmpty() ? 0 : 1);
        if (!serials.isEmpty()) {
            const Report::Item* numbers = sn.at(0).second;
            QCOMPARE(numbers->text, serials);
            // The serial numbers start no higher than the name's last line (0.5 tolerance), and
            // their caption `lblSNtext` shares their top.
            QVERIFY(numbers->rect.top() >= first->rect.bottom() - 0.5);
            QCOMPARE(placed(l, u"lblSNtext"_s).at(0).second->rect.top(), numbers->rect.top());
            under = numbers->rect.bottom();
        }
        // One `Line3` rule per row. The first must be horizontal and lie at the row's last printed
        // bottom, within 0.5.
        const auto rules = placed(l, u"Line3"_s);
        QCOMPARE(rules.size(), 2);
        const double rule = rules.at(0).second->line.y1();
        QCOMPARE(rules.at(0).second->line.y2(), rule);
        QVERIFY2(std::abs(rule - under) < 0.5,
                 qPrintable(u"rule at %1, last line ends at %2"_s.arg(rule).arg(under)));
        const Report::Item* next = names.at(1).second;
        // The next row starts at the rule, so no empty band is left after a row without serial
        // numbers.
        QVERIFY2(std::abs(next->rect.top() - rule) < 0.5,
                 qPrintable(u"next row at %1, rule at %2"_s.arg(next->rect.top()).arg(rule)));
        QCOMPARE(unwrapped(next), u"Kablovi, Ugreen, HDMI"_s);
    }

    // Rows of several lines fill pages whole: a row never parts from its number or its
    // amounts, nothing runs into the page footer, and every page numbers its rows from 1.
    void tallRowsBreakPagesWhole()
    {
        // Every third row (i divisible by 3) carries `longerName` and the others `longName`, with
        // serial numbers on odd rows. The index suffix keeps each name distinct. 45 rows of 10
        // come to 450,00, less 10 % gives 405,00, plus 72,90 VAT makes =477,90.
        QList<InvoiceRow> rows;
        QStringList names;
        for (int i = 0; i < 45; ++i) {
            names << u"%1 %2"_s.arg(i % 3 ? longName : longerName).arg(i, 2, 10, QLatin1Char('0'));
            rows << row(names.last(), 1, 10, i % 2 ? u"SN-%1"_s.arg(i) : QString());
        }
        const Report::Layout l = InvoiceReport::layOut(document(1), rows);
        QVERIFY(l.pages.size() >= 3);
        const QStringList wrong = cutOrOverlapping(l);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        const auto printedNames = placed(l, u"txtNaziv"_s);
        QStringList seen;
        for (const auto& [page, it] : printedNames)
            seen << unwrapped(it);
        // All names must be printed, each whole and in input order, so no row is dropped, split or
        // repeated at a page break.
        QCOMPARE(seen, names);
        QList<int> footerPages;
        for (int p = 0; p < l.pages.size(); ++p) {
            // `footerTop` is the highest top of the page footer's items, taking a line's y1 for
            // rules. The 1e9 start stays only if the page has no footer, which the next check
            // rejects.
            double footerTop = 1e9;
            for (const Report::Item& it : l.pages.at(p).items)
                if (it.section == u"PageFooter"_s)
                    footerTop =
                        std::min(footerTop, it.kind == Report::Item::Kind::Line ? it.line.y1()
                                                                                : it.rect.top());
            QVERIFY(footerTop < 1e9);
            QStringList numbers;
            for (const Report::Item& it : l.pages.at(p).items) {
                // Every `Detail` item, rules included, must end above the page footer, within 0.5.
                if (it.section == u"Detail"_s) {
                    const double bottom =
                        it.kind == Report::Item::Kind::Line ? it.line.y1() : it.rect.bottom();
                    QVERIFY2(bottom <= footerTop + 0.5, qPrintable(it.control));
                }
                // Collects the pages that carry `GroupFooter1` items. They must reduce to the last
                // page alone, so the totals block is neither split nor printed early.
                if (it.section == u"GroupFooter1"_s && !footerPages.contains(p))
                    footerPages << p;
                if (it.control == u"txtRedniBr"_s)
                    numbers << it.text;
            }
            // On each page, the row numbers read 1, 2, 3 … in item order.
            for (int i = 0; i < numbers.size(); ++i)
                QCOMPARE(numbers.at(i), QString::number(i + 1));
        }
        // Each name beside its own number and total, on its own page.
        const auto numbers = placed(l, u"txtRedniBr"_s);
        const auto totals = placed(l, u"txtMedjuTotal"_s);
        QCOMPARE(numbers.size(), names.size());
        QCOMPARE(totals.size(), names.size());
        // The i-th number, name and total share a page, and the number's top equals the name's
        // top.
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(numbers.at(i).first, printedNames.at(i).first);
            QCOMPARE(totals.at(i).first, printedNames.at(i).first);
            QCOMPARE(numbers.at(i).second->rect.top(), printedNames.at(i).second->rect.top());
        }
        // The totals block stays whole, after the last row.
        QCOMPARE(footerPages, QList<int>{int(l.pages.size()) - 1});
        QVERIFY(all(l).contains(u"=477,90"_s));
    }

    // The customer's lines stay within their frame, whole: as designed while each fits
    // its line, wrapped when one does not, and smaller when the wrapped lines would not
    // fit the frame.
    void customerLinesStayInTheirFrame_data()
    {
        // `form` names the expected result: the designed layout, wrapped lines at the designed
        // size, or a smaller font. An empty line is not printed at all.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("form");
        const QString firm = u"Udruženje za razvoj informacionih tehnologija i računarskih "
                             "mreža Vojvodine d.o.o."_s;
        QTest::newRow("as designed")
            << QStringList{u"Petrović Marko"_s, u"Bulevar 1"_s, u"Beograd, 11000"_s, {}, {}}
            << u"designed"_s;
        QTest::newRow("long name wraps") << QStringList{firm,
                                                        u"Bulevar kralja Aleksandra 123"_s,
                                                        u"Novi Sad, 21000"_s,
                                                        u"123456789"_s,
                                                        {}}
                                         << u"wrapped"_s;
        QTest::newRow("long name and every line wraps")
            << QStringList{firm + u" "_s + firm,
                           u"Bulevar kralja Aleksandra 123, ulaz B, "
                           "sprat 4, stan 17, pored pijace"_s,
                           u"Sremska Kamenica, opstina Petrovaradin, 21208"_s, u"123456789"_s,
                           u"Tel. 011/123-4567, 063/123-4567, e-mail: nabavka@udruzenje.rs"_s}
            << u"smaller"_s;
        QTest::newRow("one word longer than the frame")
            << QStringList{QString(60, u'Ž'), u"Bulevar 1"_s, u"Beograd, 11000"_s, {}, {}}
            << u"wrapped"_s;
    }
    void customerLinesStayInTheirFrame()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, form);
        InvoiceDocument d = document(1);
        d.KupacNaziv = lines.at(0);
        d.KupacAdresa = lines.at(1);
        d.KupacGrad = lines.at(2);
        d.KupacPIB = lines.at(3);
        d.KupacOstalo = lines.at(4);
        const Report::Layout l = InvoiceReport::layOut(d, {row(u"A, B, Disk"_s, 1, 600)});
        const QStringList wrong = cutOrOverlapping(l);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        const auto frames = placed(l, u"Shape1"_s);
        QCOMPARE(frames.size(), 1);
        const QRectF frame = frames.at(0).second->rect;
        const char* names[] = {"lblKupacIme", "lblKupacAdresa", "lblKupacGrad", "lblKupacPIB",
                               "lblKupacOstalo"};
        double previousBottom = frame.top();
        for (int i = 0; i < 5; ++i) {
            // The tax number prints with its "PIB: " caption, and an empty one prints nothing.
            const QString shown =
                i == 3 && !lines.at(3).isEmpty() ? u"PIB: "_s + lines.at(3) : lines.at(i);
            const auto items = placed(l, QString::fromLatin1(names[i]));
            QCOMPARE(items.size(), shown.isEmpty() ? 0 : 1);
            if (shown.isEmpty())
                continue;
            const Report::Item* it = items.at(0).second;
            QCOMPARE(unwrapped(it), shown);
            // The bounds of the printed text, not only its box, must lie inside the `Shape1`
            // frame.
            QVERIFY2(frame.contains(ReportChecks::printedBounds(*it)), names[i]);
            // Each printed line starts no higher than the previous one's bottom; the first is
            // checked against the frame's top.
            QVERIFY(it->rect.top() >= previousBottom - 0.5);
            previousBottom = it->rect.bottom();
            const int size = it->font.pixelSize();
            if (form == u"designed"_s) {
                // As designed, line i sits in a 4485 x 255 slot at 720 + 1875 + 255 x i, with font
                // pixel size 200.
                QCOMPARE(it->rect, QRectF(1203 + 4705, 720 + 1875 + 255 * i, 4485, 255));
                QCOMPARE(size, 200);
            } else if (form == u"wrapped"_s) {
                QCOMPARE(size, 200);
            } else {
                QVERIFY2(size < 200, qPrintable(QString::number(size)));
            }
        }
        // The name takes two lines or more.
        const Report::Item* name = placed(l, u"lblKupacIme"_s).at(0).second;
        // In the wrapped and smaller forms, the name's box is taller than 1,5 lines of its font,
        // so it takes at least two lines.
        if (form != u"designed"_s)
            QVERIFY(name->rect.height() > 1.5 * QFontMetricsF(name->font).height());
    }

    // A pro-forma with no rows and no decimals: the total prints as "=0" and the words as
    // "Slovima: nula".
    void noRowsGiveZeros()
    {
        InvoiceDocument d = document(0);
        d.PriceRoundUp = 0;
        const QStringList texts = InvoiceReport::layOut(d, {}).pageTexts(0);
        QVERIFY(texts.contains(u"=0"_s));
        QVERIFY(texts.contains(u"Slovima: nula"_s));
    }
};

DORVANEL_TEST_MAIN(TestInvoiceReport)
#include "tst_invoicereport.moc"
