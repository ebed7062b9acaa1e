// The document engine's layout and the printed price list: group breaks, table of
// contents, header and footer bands, price decimals, paging, handlers, PDF; the
// price list's query, footer and one print run over the fixture database.

#include "catalogue/core/PriceList.h"
#include "catalogue/core/PriceListReport.h"
#include "data/Database.h"
#include "printing/core/Report.h"
#include "shell/core/Formats.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/ReportChecks.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Column names of every row set built here, in the order each value list gives them: group,
// manufacturer, name, description, price. The price column is named Cena1, the alias the price
// list query gives the price (see queryConditions).
const QStringList Columns = {QStringLiteral("Grupa"), QStringLiteral("Proizvodjac"),
                             QStringLiteral("Naziv"), QStringLiteral("Opis"),
                             QStringLiteral("Cena1")};

// Wraps the given value lists as rows under Columns, in the given order; each list must hold its
// five values in Columns' order.
Report::Rows rows(const QList<QVariantList>& values)
{
    Report::Rows r(Columns);
    for (const QVariantList& v : values)
        r.append(v);
    return r;
}

/// n products of one group.
Report::Rows oneGroup(int n, const QString& group = QStringLiteral("Memorije"))
{
    // Every product shares the group and the maker "Kingston", is named P1 to Pn and costs 10 more
    // than its index: n = 3 gives P1 at 10, P2 at 11 and P3 at 12. With n = 0 the rows hold no
    // product.
    Report::Rows r(Columns);
    for (int i = 0; i < n; ++i)
        r.append({group, QStringLiteral("Kingston"), QStringLiteral("P%1").arg(i + 1),
                  QStringLiteral("opis"), 10.0 + i});
    return r;
}

// Gathers, in the page's item order, the items drawn by the named control. The pointers point into
// page.items, so the layout they came from must outlive them.
QList<const Report::Item*> itemsOf(const Report::Page& page, const QString& control)
{
    QList<const Report::Item*> out;
    for (const Report::Item& it : page.items)
        if (it.control == control)
            out.append(&it);
    return out;
}

// Turns UTF-8 literals into a QStringList so that expected page texts can be written as one short
// list.
QStringList sl(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// The lowest y the footer checks let a printed item reach; each comparison adds 0.5 to allow for
// rounding.
constexpr double PageBottom = 15840 - 1440;

} // namespace

// Qt Test runs each private slot as one test, runs init before every one, and feeds each slot
// named X from the table built by X_data, one row at a time.
class TestPriceList : public QObject
{
    Q_OBJECT

private slots:
    // Puts back the globals that priceFactorIsTheRateAsShown and runOverTheDatabase change, so
    // that every test starts with dinar prices at a rate of 80 whatever ran before it.
    void init()
    {
        ScriptedPrompter::current().reset();
        CeneDinarske = true;
        KursKupovni = 80.0f;
    }

    // The groups come in the order Memorije, Memorije, Procesori, Memorije. A group header prints
    // on each change of group, not once per distinct group, so Memorije gets two headers and two
    // contents entries.
    void groupBreaksOnEveryChangeWithOneTocEntryEach()
    {
        ActiveReport1 report;
        report.ReportHeader = QStringLiteral("Cenovnik");
        // The second row has a null manufacturer and an empty description; the expected texts
        // below show that neither prints anything.
        const Report::Layout l = report.layOut(rows({
            {QStringLiteral("Memorije"), QStringLiteral("Kingston"), QStringLiteral("DDR4"),
             QStringLiteral("16GB"), 50.0},
            {QStringLiteral("Memorije"), QVariant(), QStringLiteral("DDR5"), QString(), 80.0},
            {QStringLiteral("Procesori"), QStringLiteral("Intel"), QStringLiteral("i5"),
             QStringLiteral("12400"), 150.0},
            {QStringLiteral("Memorije"), QStringLiteral("Kingston"), QStringLiteral("DDR3"),
             QString(), 20.0},
        }));
        // Four short rows and the header fit on one page.
        QCOMPARE(l.pages.size(), 1);
        // A product without manufacturer or description prints nothing in those columns.
        QCOMPARE(l.pageTexts(0), (sl({"Cenovnik", "Memorije", "Kingston", "DDR4", "16GB", "50,00",
                                      "DDR5", "80,00", "Procesori", "Intel", "i5", "12400",
                                      "150,00", "Memorije", "Kingston", "DDR3", "20,00"})));
        // One contents entry for each group header printed, in print order.
        QCOMPARE(l.toc.size(), 3);
        QCOMPARE(l.toc.at(0).text, QStringLiteral("Memorije"));
        QCOMPARE(l.toc.at(1).text, QStringLiteral("Procesori"));
        QCOMPARE(l.toc.at(2).text, QStringLiteral("Memorije"));
        // A rule under every row.
        QCOMPARE(itemsOf(l.pages.at(0), QStringLiteral("Line1")).size(), 4);
    }

    // One row prints a report header text and the other gives an empty one, which should print no
    // header item at all.
    void emptyHeaderLeavesItsBand_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("headerItems");
        QTest::newRow("header") << QStringLiteral("Cenovnik") << 1;
        QTest::newRow("empty") << QString() << 0;
    }
    void emptyHeaderLeavesItsBand()
    {
        QFETCH(QString, header);
        QFETCH(int, headerItems);
        ActiveReport1 report;
        report.ReportHeader = header;
        const Report::Layout l = report.layOut(oneGroup(2));
        QCOMPARE(itemsOf(l.pages.at(0), QStringLiteral("lblHeader")).size(), headerItems);
        // The group header starts 500 twips under the top margin either way.
        const auto group = itemsOf(l.pages.at(0), QStringLiteral("txtGrupa"));
        QCOMPARE(group.size(), 1);
        // The group header's top is the same in both rows, so an empty header does not give up the
        // height of its band.
        QCOMPARE(group.first()->rect.top(), 1440.0 + 500 + 100);
    }

    // The three footers give one line, three lines (two CRLF breaks) and no text at all.
    void footerGrowsForEveryLineAndAnEmptyOnePrintsTheRule_data()
    {
        QTest::addColumn<QString>("footer");
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << QStringLiteral("Dorvanel") << 1;
        QTest::newRow("firm data") << QStringLiteral("Adresa 1, Grad 11000, Srbija i Crna Gora\r\n"
                                                     "011 123  \u00B7\u00B7\u00B7  011 124\r\n"
                                                     "info@example.com")
                                   << 3;
        QTest::newRow("empty") << QString() << 0;
    }
    // 200 rows spread over more than two pages, so the footer band is checked on first, middle and
    // last pages alike.
    void footerGrowsForEveryLineAndAnEmptyOnePrintsTheRule()
    {
        QFETCH(QString, footer);
        QFETCH(int, lines);
        ActiveReport1 report;
        report.ReportFooter = footer;
        const Report::Layout l = report.layOut(oneGroup(200));
        QVERIFY(l.pages.size() > 2);
        for (const Report::Page& p : l.pages) {
            const auto rule = itemsOf(p, QStringLiteral("Line2"));
            // The rule over the footer prints on every page, also when the footer text is empty.
            QCOMPARE(rule.size(), 1);
            const auto text = itemsOf(p, QStringLiteral("txtFooter"));
            QCOMPARE(text.size(), lines ? 1 : 0);
            // The rule is the lowest item when there is no footer text, so the page bottom check
            // below still has something to test.
            double lowest = rule.first()->line.y1();
            if (lines) {
                // CRLF line breaks become single LF breaks: three lines hold two '\n' and no '\r'.
                QCOMPARE(text.first()->text.count(QLatin1Char('\n')), lines - 1);
                QVERIFY(!text.first()->text.contains(QLatin1Char('\r')));
                // At least 180 units per line, so a three-line footer is at least 540 high; the
                // text also sits under the rule.
                QVERIFY(text.first()->rect.height() >= lines * 180);
                QVERIFY(text.first()->rect.top() > rule.first()->line.y1());
                lowest = text.first()->rect.bottom();
            }
            QVERIFY(lowest <= PageBottom + 0.5);
            // No row reaches into the footer band.
            for (const Report::Item& it : p.items)
                if (it.section == QLatin1String("Detail"))
                    QVERIFY(std::max(it.rect.bottom(), it.line.y1()) <=
                            rule.first()->line.y1() - 142 + 0.5);
        }
    }

    // The same price, 1234.567, is formatted with 0, 1 and 2 decimals and a dot between thousands:
    // "1.235", "1.234,6", "1.234,57".
    void priceDecimals_data()
    {
        QTest::addColumn<int>("roundUp");
        QTest::addColumn<QString>("price");
        QTest::newRow("0") << 0 << QStringLiteral("1.235");
        QTest::newRow("1") << 1 << QStringLiteral("1.234,6");
        QTest::newRow("2") << 2 << QStringLiteral("1.234,57");
        // Any other value leaves the design's format: none, the general form.
        QTest::newRow("7") << 7 << QStringLiteral("1234,567");
    }
    void priceDecimals()
    {
        QFETCH(int, roundUp);
        QFETCH(QString, price);
        ActiveReport1 report;
        report.PriceRoundUp = roundUp;
        const Report::Layout l = report.layOut(rows({{QStringLiteral("G"), QStringLiteral("M"),
                                                      QStringLiteral("N"), QString(), 1234.567}}));
        // The row's price is the last text printed on its page.
        QCOMPARE(l.pageTexts(0).last(), price);
    }

    // Group g holds g % 7 + 1 products, so group sizes cycle through 1 to 7 and group headers land
    // at many different heights on a page.
    void groupHeaderNeverEndsAPageAndTocPointsAtItsPage()
    {
        ActiveReport1 report;
        Report::Rows r(Columns);
        // Group sizes chosen so that group headers fall at every place of a page.
        for (int g = 0; g < 40; ++g)
            for (int i = 0; i <= g % 7; ++i)
                r.append({QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0')),
                          QStringLiteral("M"), QStringLiteral("N%1").arg(i), QString(), 1.0});
        // Group names are zero-padded, G00 to G39. Makers are "M" and product names start with
        // "N", so only a group header's text starts with 'G'.
        const Report::Layout l = report.layOut(r);
        QVERIFY(l.pages.size() > 2);
        QCOMPARE(l.toc.size(), 40);
        int headers = 0;
        for (int p = 0; p < l.pages.size(); ++p) {
            const QStringList texts = l.pageTexts(p);
            // A page whose last text starts with 'G' would end on a group header with no product
            // under it.
            QVERIFY2(!texts.last().startsWith(QLatin1Char('G')), qPrintable(texts.last()));
            // Walking the pages in order, the n-th group header must match the n-th contents entry
            // in text and in its zero-based page index.
            for (const Report::Item* it : itemsOf(l.pages.at(p), QStringLiteral("txtGrupa"))) {
                QCOMPARE(l.toc.at(headers).text, it->text);
                QCOMPARE(l.toc.at(headers).page, p);
                ++headers;
            }
        }
        QCOMPARE(headers, 40);
    }

    void longTextWrapsAndTheRowRuleMovesDown()
    {
        ActiveReport1 report;
        const QString longText = QStringLiteral("Opis koji je mnogo duzi nego sto ga kolona "
                                                "cenovnika moze da primi u jednom jedinom redu "
                                                "teksta, pa mora da se prelomi");
        // Only the first row has a description long enough to wrap; the second row shows where the
        // next row starts.
        const Report::Layout l = report.layOut(rows({
            {QStringLiteral("G"), QStringLiteral("M"), QStringLiteral("A"), longText, 1.0},
            {QStringLiteral("G"), QStringLiteral("M"), QStringLiteral("B"), QString(), 2.0},
        }));
        // Field3 draws the description. Its text stays whole, with word wrap set and a box taller
        // than one line.
        const auto desc = itemsOf(l.pages.at(0), QStringLiteral("Field3"));
        QCOMPARE(desc.first()->text, longText);
        QVERIFY(desc.first()->wrap);
        QVERIFY(desc.first()->rect.height() > 240);
        const auto rules = itemsOf(l.pages.at(0), QStringLiteral("Line1"));
        // The rule under the first row sits at the bottom of the wrapped description, and the
        // second row's name starts right at that rule.
        QCOMPARE(rules.at(0)->line.y1(), desc.first()->rect.bottom());
        const auto names = itemsOf(l.pages.at(0), QStringLiteral("Field2"));
        QCOMPARE(names.at(1)->rect.top(), rules.at(0)->line.y1());
    }

    // A maker's name wider than its narrow column wraps between its words and prints
    // smaller until its widest word fits, on the baseline of the row's other texts:
    // never "KOMPJUTE" over "RKO". Only a word too wide even at 6 pt is broken.
    void makersNameWrapsBetweenWords_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<int>("lines"); // 0: a word broken
        QTest::addColumn<bool>("smaller");
        QTest::newRow("fits") << QStringLiteral("Kingston") << 1 << false;
        QTest::newRow("two words that fit") << QStringLiteral("Gigabyte Technology") << 2 << false;
        QTest::newRow("one word too wide") << QStringLiteral("KOMPJUTERKO") << 1 << true;
        QTest::newRow("two words, the first too wide")
            << QStringLiteral("KOMPJUTER KOMPANIJA") << 2 << true;
        QTest::newRow("a word too wide even at 6 pt") << QString(24, QLatin1Char('W')) << 0 << true;
    }
    void makersNameWrapsBetweenWords()
    {
        QFETCH(QString, maker);
        QFETCH(int, lines);
        QFETCH(bool, smaller);
        ActiveReport1 report;
        const Report::Layout l = report.layOut(rows({
            {QStringLiteral("G"), maker, QStringLiteral("Desktop"), QStringLiteral("opis"), 1.0},
            {QStringLiteral("G"), QStringLiteral("HP"), QStringLiteral("Laptop"), QString(), 2.0},
        }));
        // No text in either row may spill out of its box.
        const QStringList cut = ReportChecks::textsOutsideTheirBoxes(l);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        const Report::Item* name = itemsOf(l.pages.at(0), QStringLiteral("Field1")).first();
        const QFontMetricsF fm(name->font);
        // The name prints smaller than the 8.5 pt design size exactly in the rows that expect it,
        // and never smaller than 6 pt.
        QCOMPARE(name->font.pixelSize() < Report::font(8.5).pixelSize(), smaller);
        QVERIFY(name->font.pixelSize() >= Report::font(6).pixelSize());
        // For a word broken even at 6 pt, removing the inserted breaks must give back the maker's
        // name, so no character is lost.
        if (lines == 0) {
            QVERIFY2(name->text.contains(QLatin1Char('\n')), qPrintable(name->text));
            QCOMPARE(QString(name->text).remove(QLatin1Char('\n')), maker);
        } else {
            // Whole: no break put into a word; the lines break at the spaces alone.
            QCOMPARE(name->text, maker);
            // The wrapped height at the item's width, divided by one line's height, gives the
            // number of lines: 2 for "Gigabyte Technology".
            const double height = fm.boundingRect(QRectF(0, 0, name->rect.width(), 1e9),
                                                  Qt::AlignLeft | Qt::TextWordWrap, maker)
                                      .height();
            QCOMPARE(qRound(height / fm.height()), lines);
        }
        const Report::Item* product = itemsOf(l.pages.at(0), QStringLiteral("Field2")).first();
        // Each box's top plus its font's ascent is its baseline. A smaller name must still share
        // the product name's baseline, within one unit.
        QVERIFY(std::abs(name->rect.top() + fm.ascent() - product->rect.top() -
                         QFontMetricsF(product->font).ascent()) < 1);
        // The row ends under the name's last line, and the next row under its rule.
        const auto rules = itemsOf(l.pages.at(0), QStringLiteral("Line1"));
        QVERIFY(rules.at(0)->line.y1() >= name->rect.bottom() - 0.5);
        QCOMPARE(itemsOf(l.pages.at(0), QStringLiteral("Field2")).at(1)->rect.top(),
                 rules.at(0)->line.y1());
    }

    // A hand-built one-group document. Each detail row is 1000 high, so 25 rows need at least
    // three pages between the 1440 margins, and every handler can be counted.
    void handlersRunOnceAndPageStartComesFirst()
    {
        // A document whose rows are numbered from 1 on every page.
        Report::Definition d;
        d.page.top = d.page.bottom = 1440;
        d.pageFooter.height = 300;
        d.detail.height = 1000;
        d.detail.controls = {Report::Control::field(QStringLiteral("No"), {0, 0, 500, 240}, {}),
                             Report::Control::field(QStringLiteral("Name"), {600, 0, 2000, 240},
                                                    QStringLiteral("Naziv"))};
        Report::Group g;
        g.header.name = QStringLiteral("Headings");
        g.header.height = 300;
        g.header.controls = {Report::Control::label(QStringLiteral("lblName"), {600, 0, 2000, 240},
                                                    QStringLiteral("Naziv"))};
        g.footer.name = QStringLiteral("Totals");
        g.footer.height = 300;
        g.footer.controls = {Report::Control::field(QStringLiteral("Sum"), {0, 0, 2000, 240}, {})};
        d.groups = {g};
        // The lambdas capture these counters by reference, so they keep the values the layout left
        // in them and can be read after layOut returns.
        int counter = 0, formatted = 0, sum = 0, starts = 0;
        // reportStart zeroes the sum. That is why the second, empty run below prints a total of 0
        // and not the 325 left by the first run.
        d.reportStart = [&](Report::Run&) { sum = 0; };
        // Resetting the counter at each page start numbers the rows from 1 on every page, which
        // works only if pageStart runs before the page's first detailFormat.
        d.pageStart = [&](Report::Run&) {
            ++starts;
            counter = 1;
        };
        d.detailFormat = [&](Report::Run& run) {
            ++formatted;
            d.control(QStringLiteral("No")).value = counter++;
            // The number is taken from the row's name: "N12".mid(1) is "12", so the 25 rows add up
            // to 1 + 2 + … + 25 = 325.
            sum += run.value(QStringLiteral("Naziv")).toString().mid(1).toInt();
        };
        // The group footer copies the running sum into its Sum field when it is formatted.
        d.groupFooterFormat = [&](Report::Run&, int) {
            d.control(QStringLiteral("Sum")).value = sum;
        };
        Report::Rows r({QStringLiteral("Naziv")});
        for (int i = 1; i <= 25; ++i)
            r.append({QStringLiteral("N%1").arg(i)});
        const Report::Layout l = Report::layOut(d, r);
        // detailFormat runs once per row and pageStart once per page, never more.
        QCOMPARE(formatted, 25);
        QCOMPARE(starts, l.pages.size());
        QVERIFY(l.pages.size() >= 3);
        int seen = 0;
        // Every page's numbers run 1, 2, 3 … in item order, and all 25 rows appear across the
        // pages.
        for (int p = 0; p < l.pages.size(); ++p) {
            const auto numbers = itemsOf(l.pages.at(p), QStringLiteral("No"));
            for (int i = 0; i < numbers.size(); ++i)
                QCOMPARE(numbers.at(i)->text, QString::number(i + 1));
            seen += int(numbers.size());
        }
        QCOMPARE(seen, 25);
        // The group header's label prints on the first page, and the group's total prints once, on
        // the last page.
        QCOMPARE(itemsOf(l.pages.first(), QStringLiteral("lblName")).size(), 1);
        const auto total = itemsOf(l.pages.last(), QStringLiteral("Sum"));
        QCOMPARE(total.size(), 1);
        QCOMPARE(total.first()->text, QStringLiteral("325"));

        // Without rows the headings and totals of a one-group document still print.
        formatted = 0;
        // With no rows, one page still holds the group header's label and the group footer's
        // total, and detailFormat is never called.
        const Report::Layout empty = Report::layOut(d, Report::Rows({QStringLiteral("Naziv")}));
        QCOMPARE(empty.pages.size(), 1);
        QCOMPARE(formatted, 0);
        QCOMPARE(empty.pageTexts(0), (sl({"Naziv", "0"})));
    }

    void reportHeaderOpensTheFirstPageOnlyWithItsPicturesAndFrames()
    {
        Report::Definition d;
        // A 40×20 picture, twice as wide as it is high, goes into a 2302×1020 box inside a
        // 2000-high report header.
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        d.reportHeader.height = 2000;
        d.reportHeader.controls = {
            Report::Control::image(QStringLiteral("Image1"), {300, 0, 2302, 1020}, logo),
            Report::Control::box(QStringLiteral("Shape1"), {4535, 1100, 4819, 800}),
            Report::Control::label(QStringLiteral("lblKupac"), {4705, 1200, 4485, 255},
                                   QStringLiteral("Kupac"))};
        d.pageHeader.height = 300;
        d.pageHeader.controls = {Report::Control::label(
            QStringLiteral("lblPage"), {0, 0, 2000, 240}, QStringLiteral("Strana"))};
        d.detail.height = 2000;
        d.detail.controls = {Report::Control::field(QStringLiteral("txt"), {0, 0, 2000, 240},
                                                    QStringLiteral("Naziv"))};
        Report::Rows r({QStringLiteral("Naziv")});
        for (int i = 0; i < 8; ++i)
            r.append({QStringLiteral("R%1").arg(i)});
        // Eight 2000-high rows under the 2000-high report header fill two pages.
        const Report::Layout l = Report::layOut(d, r);
        QCOMPARE(l.pages.size(), 2);
        const auto picture = itemsOf(l.pages.at(0), QStringLiteral("Image1"));
        QCOMPARE(picture.size(), 1);
        QCOMPARE(picture.first()->kind, Report::Item::Kind::Picture);
        // Scaled to fit the box with its proportions kept, in the middle of it.
        QCOMPARE(picture.first()->rect, QRectF(1440 + 300 + 131, 1440, 2040, 1020));
        QCOMPARE(itemsOf(l.pages.at(0), QStringLiteral("Shape1")).first()->kind,
                 Report::Item::Kind::Box);
        // Report header first, then the page header; later pages have the page header only.
        QCOMPARE(l.pageTexts(0).mid(0, 3), sl({"Kupac", "Strana", "R0"}));
        // The page header starts where the 2000-high report header ends.
        QCOMPARE(itemsOf(l.pages.at(0), QStringLiteral("lblPage")).first()->rect.top(),
                 1440.0 + 2000);
        QCOMPARE(l.pageTexts(1).first(), QStringLiteral("Strana"));
        QVERIFY(itemsOf(l.pages.at(1), QStringLiteral("Image1")).isEmpty());
        // Asking the definition for a control it does not hold throws Report::UnknownName.
        QVERIFY_THROWS_EXCEPTION(Report::UnknownName, d.control(QStringLiteral("nothing")));
    }

    void pdfHasEveryPage()
    {
        ActiveReport1 report;
        report.ReportHeader = QStringLiteral("Cenovnik");
        report.ReportFooter = QStringLiteral("Dorvanel");
        // 120 rows give at least three pages to write out.
        const Report::Layout l = report.layOut(oneGroup(120));
        QVERIFY(l.pages.size() >= 3);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cenovnik.pdf"));
        QString error;
        QVERIFY2(Report::writePdf(l, path, error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        // A PDF file starts with "%PDF-".
        QVERIFY(pdf.startsWith("%PDF-"));
        // Counts the page objects. The [^s] keeps out the /Pages node of the page tree, so each
        // match is one printed page.
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
        QCOMPARE(int(QString::fromLatin1(pdf).count(page)), int(l.pages.size()));

        // A folder that does not exist cannot take the file: the message names it and
        // says why.
        QVERIFY(!Report::writePdf(l, dir.filePath(QStringLiteral("no/such/x.pdf")), error));
        QVERIFY(error.contains(QStringLiteral("no/such/x.pdf")));
        // The error text holds a CRLF line break, the break that sets the reason apart.
        QVERIFY2(error.contains(QStringLiteral("\r\n")), qPrintable(error));
    }

    void everyTextFitsItsBox()
    {
        ActiveReport1 report;
        // A long header, a three-line footer, a long description and prices in the millions
        // together test every band for text spilling out of its box.
        report.ReportHeader = QStringLiteral("Cenovnik racunarske opreme i rezervnih delova");
        report.ReportFooter =
            QStringLiteral("Bulevar kralja Aleksandra 123, Beograd 11000, Srbija i Crna Gora\r\n"
                           "011/123-4567  \u00B7\u00B7\u00B7  011/123-4568\r\n"
                           "prodaja@dorvanel.rs  \u00B7\u00B7\u00B7  www.dorvanel.rs");
        report.PriceRoundUp = 2;
        const Report::Layout l = report.layOut(rows({
            {QStringLiteral("Maticne ploce"), QStringLiteral("Gigabyte"),
             QStringLiteral("B760M DS3H DDR4"),
             QStringLiteral("LGA1700, 4x DDR4, 2x M.2, PCIe 4.0, mATX, 2.5 GbE LAN, HDMI, DP"),
             1234567.89},
            {QStringLiteral("Monitori"), QStringLiteral("Hewlett-Packard"),
             QStringLiteral("E27 G5 FHD IPS 27 inca"), QStringLiteral("1920x1080, 75 Hz"),
             98765.43},
        }));
        const QStringList cut = ReportChecks::textsOutsideTheirBoxes(l);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // Arial or a font of the same widths, so a text fits on every machine as here.
        QVERIFY2(Report::fontFamilies().contains(ReportChecks::usedFamily()),
                 qPrintable(QStringLiteral("The price list prints in %1, which is wider than "
                                           "Arial (install fonts-liberation)")
                                .arg(ReportChecks::usedFamily())));
    }

    // A firm value too long for a line (a long web address) wraps within the page's
    // margins, its footer growing to show every character.
    void longFooterValueWrapsWithinTheMargins()
    {
        // No place in it where a line may break: letters and digits after the "=".
        QString web = QStringLiteral("https://dorvanel.rs/cenovnik?ponuda=");
        // The prefix is 36 characters and each "k7" adds two, so the loop stops at exactly 158,
        // with no space or hyphen after the "=".
        while (web.size() < 158)
            web += QStringLiteral("k7");
        QCOMPARE(web.size(), 158);
        // The web address is the last value on the footer's third line.
        const QString footer = QStringLiteral("Ulica 1, Beograd 11000\r\n011/123-4567\r\n"
                                              "prodaja@dorvanel.rs  \u00B7\u00B7\u00B7  ") +
                               web;
        ActiveReport1 report;
        report.ReportFooter = footer;
        const Report::Layout l = report.layOut(oneGroup(60));
        const QStringList cut = ReportChecks::textsOutsideTheirBoxes(l);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // A default PageSetup gives the left and right margins and the paper width that the footer
        // must stay inside.
        const Report::PageSetup page;
        for (const Report::Page& p : l.pages) {
            const auto text = itemsOf(p, QStringLiteral("txtFooter"));
            QCOMPARE(text.size(), 1);
            QVERIFY(text.first()->rect.left() >= page.left - 0.5);
            QVERIFY(text.first()->rect.right() <= page.paperWidth - page.right + 0.5);
            QVERIFY(text.first()->rect.bottom() <= PageBottom + 0.5);
            // Every character is printed, the address broken where the line ends.
            QString printed = text.first()->text;
            // The address cannot appear whole, so it must have been broken across lines.
            QVERIFY2(!printed.contains(web), qPrintable(printed));
            // With the inserted breaks and the CRLFs removed, both texts are the same, so no
            // character was dropped.
            QCOMPARE(printed.remove(QLatin1Char('\n')),
                     QString(footer).remove(QStringLiteral("\r\n")));
        }
    }

    // --- The print dialog's rules.

    void queryConditions_data()
    {
        // range 0 takes all products, 1 one group, 2 one manufacturer and 3 both. stock 0 ignores
        // stock, 1 keeps Stanje>0 and 2 keeps Stanje=0.
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("stock");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("all") << 0 << 0 << QString() << QVariantList{};
        QTest::newRow("group") << 1 << 0 << QStringLiteral(" WHERE OpremaGrupe.IDGrupe=?")
                               << QVariantList{3};
        QTest::newRow("manufacturer")
            << 2 << 0 << QStringLiteral(" WHERE OpremaGrupe.IDProizvodjaca=?") << QVariantList{7};
        // With both set, the manufacturer's condition comes first, so the parameters run 7 and
        // then 3, the same order as the placeholders.
        QTest::newRow("both, in stock")
            << 3 << 1
            << QStringLiteral(" WHERE OpremaGrupe.IDProizvodjaca=? AND OpremaGrupe.IDGrupe=? AND "
                              "OpremaGrupe.Stanje>0")
            << QVariantList{7, 3};
        QTest::newRow("all, out of stock")
            << 0 << 2 << QStringLiteral(" WHERE OpremaGrupe.Stanje=0") << QVariantList{};
    }
    // The test sets a group id of 3 and a manufacturer id of 7, so the parameters show which
    // conditions were used.
    void queryConditions()
    {
        QFETCH(int, range);
        QFETCH(int, stock);
        QFETCH(QString, where);
        QFETCH(QVariantList, params);
        PriceList::Options o;
        o.OptionRangeIndex = range;
        o.OptionStateIndex = stock;
        o.IDGrupe = 3;
        o.IDProizvodjaca = 7;
        const PriceList::Query q = PriceList::query(o);
        // Compares only the text between " WHERE " and " ORDER BY ". A query with no WHERE gives
        // an empty string, as the "all" row expects.
        const qsizetype from = q.sql.indexOf(QStringLiteral(" WHERE "));
        const qsizetype to = q.sql.indexOf(QStringLiteral(" ORDER BY "));
        QCOMPARE(from < 0 ? QString() : q.sql.mid(from, to - from), where);
        QCOMPARE(q.params, params);
        // The price is selected under the alias Cena1, the column the report's rows use.
        QVERIFY(q.sql.contains(QStringLiteral("OpremaGrupe.Cena AS Cena1")));
    }

    // The list prints the price the catalogue and the invoice show: the stored euro price
    // times the rate worked out exactly and rounded once, a tie away from zero (8,10 ×
    // 117,25 is 949,725), at the decimals chosen; any other choice prints the money
    // type's four.
    void pricesPrintAsShownElsewhere_data()
    {
        // 8.10 × 117.25 = 949.725 rounds to 949,73. 17.9 × 117.25 = 2098.775 gives 2.098,78. 0.2 ×
        // 117.25 = 23.45 gives 23,5 at one decimal. 4.18 × 117.25 = 490.105 gives 490.
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("roundUp");
        QTest::addColumn<QString>("price");
        QTest::newRow("8,10 at 117,25") << 8.10 << 117.25 << 2 << QStringLiteral("949,73");
        QTest::newRow("17,90 at 117,25") << 17.9 << 117.25 << 2 << QStringLiteral("2.098,78");
        QTest::newRow("one decimal") << 0.2 << 117.25 << 1 << QStringLiteral("23,5");
        QTest::newRow("whole dinars") << 4.18 << 117.25 << 0 << QStringLiteral("490");
        QTest::newRow("euros") << 1234.565 << 1.0 << 2 << QStringLiteral("1.234,57");
        // A choice of 7 falls back to four decimals with no thousands dot: 1234.56789 prints as
        // "1234,5679".
        QTest::newRow("general form") << 1234.56789 << 1.0 << 7 << QStringLiteral("1234,5679");
    }
    void pricesPrintAsShownElsewhere()
    {
        QFETCH(double, stored);
        QFETCH(double, factor);
        QFETCH(int, roundUp);
        QFETCH(QString, price);
        Report::Rows r = rows(
            {{QStringLiteral("G"), QStringLiteral("M"), QStringLiteral("N"), QString(), stored}});
        // showPrices rewrites the price values in the rows using the factor and the decimals; the
        // layout then formats them with the same PriceRoundUp.
        PriceList::showPrices(r, factor, roundUp);
        ActiveReport1 report;
        report.PriceRoundUp = roundUp;
        QCOMPARE(report.layOut(r).pageTexts(0).last(), price);
    }

    void priceFactorIsTheRateAsShown_data()
    {
        // In euros the factor is 1 whatever the rate. In dinars it is the buying rate, 81,5 or
        // 117,3.
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<float>("rate");
        QTest::addColumn<double>("factor");
        QTest::newRow("euros") << false << 81.5f << 1.0;
        QTest::newRow("81,5") << true << 81.5f << 81.5;
        QTest::newRow("117,3") << true << 117.3f << 117.3;
    }
    void priceFactorIsTheRateAsShown()
    {
        QFETCH(bool, dinars);
        QFETCH(float, rate);
        QFETCH(double, factor);
        CeneDinarske = dinars;
        KursKupovni = rate;
        QCOMPARE(PriceList::priceFactor(), factor);
    }

    // Each row gives the seven firm values, in the order of the keys below, and the footer text
    // expected from them.
    void footerFromFirmData_data()
    {
        QTest::addColumn<QStringList>("firm"); // address, city, zip, tel, fax, email, www
        QTest::addColumn<QString>("footer");
        // Empty values still leave the first line's separators and country, while the lines whose
        // values are all empty are left out.
        QTest::newRow("nothing") << sl({"", "", "", "", "", "", ""})
                                 << QStringLiteral(",  , Srbija i Crna Gora");
        // With only the fax and web values set, each prints alone on its own line, with no "···"
        // separator.
        QTest::newRow("fax and web only")
            << sl({"", "", "", "", "011 555", "", "www.example.rs"})
            << QStringLiteral(",  , Srbija i Crna Gora\r\n011 555\r\nwww.example.rs");
        QTest::newRow("everything")
            << sl({"Bulevar 1", "Novi Sad", "21000", "021 1", "021 2", "a@b.rs", "b.rs"})
            << QStringLiteral(
                   "Bulevar 1, Novi Sad 21000, Srbija i Crna Gora\r\n"
                   "021 1  \u00B7\u00B7\u00B7  021 2\r\na@b.rs  \u00B7\u00B7\u00B7  b.rs");
    }
    void footerFromFirmData()
    {
        QFETCH(QStringList, firm);
        QFETCH(QString, footer);
        // The settings keys, in the same order as the firm list in each data row.
        const char* keys[] = {"frmSettAdresa", "frmSettGrad",  "frmSettZip", "frmSettTel",
                              "frmSettFax",    "frmSettEmail", "frmSettWWW"};
        // Every key must be written before footer(true, …) reads the firm data back.
        for (int i = 0; i < 7; ++i)
            QVERIFY(WriteFirmData(QString::fromLatin1(keys[i]), firm.at(i)));
        // When ticked, the footer is built from the firm data and the text passed in is ignored.
        QCOMPARE(PriceList::footer(true, QStringLiteral("ignored")), footer);
        // Not ticked: the footer box as it stands, also when empty.
        QCOMPARE(PriceList::footer(false, QStringLiteral(" moj  footer ")),
                 QStringLiteral(" moj  footer "));
        QCOMPARE(PriceList::footer(false, QString()), QString());
    }

    void optionsRoundTripAndOverrides()
    {
        PriceList::Options o;
        o.OptionRangeIndex = 3;
        o.OptionStateIndex = 2;
        o.PriceRoundUp = 1;
        o.PageHeader = QStringLiteral("Cenovnik");
        o.PageFooter = QStringLiteral("Hvala");
        o.UseFirmsData = false;
        o.TOCVisible = false;
        // save stores the options in the settings. A false flag is stored as "0", as the read
        // below shows.
        o.save();
        QCOMPARE(SettingsStore::read(PriceList::Section, QStringLiteral("UseFirmsData")),
                 QStringLiteral("0"));
        // load reads every saved option back with its value unchanged.
        const PriceList::Options back = PriceList::Options::load();
        QCOMPARE(back.OptionRangeIndex, 3);
        QCOMPARE(back.OptionStateIndex, 2);
        QCOMPARE(back.PriceRoundUp, 1);
        QCOMPARE(back.PageHeader, o.PageHeader);
        QCOMPARE(back.PageFooter, o.PageFooter);
        QVERIFY(!back.UseFirmsData);
        QVERIFY(!back.TOCVisible);
        PriceList::Options p;
        QString error;
        // apply sets an option from its name and text. A number for IDGrupe sets it; a non-number,
        // or a name that is no option, makes it return false.
        QVERIFY(p.apply(QStringLiteral("IDGrupe"), QStringLiteral("4"), error));
        QCOMPARE(p.IDGrupe, 4);
        QVERIFY(!p.apply(QStringLiteral("PriceRoundUp"), QStringLiteral("x"), error));
        QVERIFY(!p.apply(QStringLiteral("Nothing"), QStringLiteral("1"), error));
    }

    void runOverTheDatabase()
    {
        // run opens the database path stored in the settings, so the fixture's path is written
        // there first.
        const QString path = TestDatabase::createFixture();
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
        CeneDinarske = true;
        KursKupovni = 117.3f;
        PriceList::Options o;
        o.UseFirmsData = false;
        o.PriceRoundUp = 2;
        ActiveReport1 report;
        // With the default options every product is listed, in dinars at a rate of 117,3.
        PriceList::Result r = PriceList::run(o, report);
        QVERIFY2(r.ok, qPrintable(r.errorText));
        QVERIFY(!r.noData);
        // The contents hold the fixture's group headers, and the first three are given by name, in
        // order.
        QCOMPARE(r.layout.toc.size(), TestDatabase::Fixture::ProductCount - 1);
        QCOMPARE(r.layout.toc.at(0).text, QStringLiteral("Hard diskovi"));
        QCOMPARE(r.layout.toc.at(1).text, QStringLiteral("Memorije"));
        QCOMPARE(r.layout.toc.at(2).text, QStringLiteral("Procesori"));
        // Prices in dinars: the stored euro price times the rate.
        Database db = Database::open(path, TestDatabase::password());
        // Reads the stored euro price of one product, to work out the dinar price it must print
        // with.
        const double euro =
            db.scalar(QStringLiteral("SELECT Cena FROM Oprema WHERE Naziv = 'DDR4 16GB'"))
                .toDouble();
        const QStringList texts = r.layout.pageTexts(0);
        // The price is looked for among the three texts that start at the product's name, and must
        // match the money format of euro × 117.3.
        const qsizetype at = texts.indexOf(QStringLiteral("DDR4 16GB"));
        QVERIFY(at > 0);
        QVERIFY(texts.mid(at, 3).contains(Formats::money(euro * 117.3)));

        // A group range with no group handed in finds nothing.
        o.OptionRangeIndex = 1;
        r = PriceList::run(o, report);
        QVERIFY(r.ok);
        QVERIFY(r.noData);
        // Out of stock only.
        o.OptionRangeIndex = 0;
        // Only products with Stanje = 0 are kept; they all fall into one group, and Barracuda 2TB
        // is among them.
        o.OptionStateIndex = 2;
        r = PriceList::run(o, report);
        QVERIFY(r.ok);
        QCOMPARE(r.layout.toc.size(), 1);
        QVERIFY(r.layout.pageTexts(0).contains(QStringLiteral("Barracuda 2TB")));
    }

    void runReportsADatabaseThatDoesNotOpen()
    {
        // The settings point to a file in an empty temporary folder, so the database cannot be
        // opened.
        QTemporaryDir dir;
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                             dir.filePath(QStringLiteral("missing.mdb")));
        ActiveReport1 report;
        // A database that does not open gives a failed run, not a run with no data, and an error
        // text that starts with '[' and ends with the printing procedure's name.
        const PriceList::Result r = PriceList::run(PriceList::Options(), report);
        QVERIFY(!r.ok);
        QVERIFY(!r.noData);
        QVERIFY2(r.errorText.startsWith(QLatin1Char('[')), qPrintable(r.errorText));
        QVERIFY2(r.errorText.endsWith(
                     QStringLiteral(" Prog. linija: 4; frmKonfigPrint -> DoPrintDataReport "
                                    "procedure.")),
                 qPrintable(r.errorText));
    }
};

// Q_OBJECT is declared in this .cpp file, so the .moc file included after this line must be
// compiled here for Qt Test to find the test slots.
DORVANEL_TEST_MAIN(TestPriceList)
#include "tst_pricelist.moc"
