// The document engine's paging with rows whose texts wrap; the pages a print of a range
// and of copies paints.

#include "printing/core/Report.h"
#include "tests/support/TestMain.h"

using namespace Qt::StringLiterals;

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    // A group header needs room for its first row as tall as that row's text makes it:
    // where the row goes to the next page, its header goes with it.
    void groupHeaderStaysWithItsTallFirstRow_data()
    {
        QTest::addColumn<QString>("firstOfB");
        QTest::addColumn<int>("headerPage");
        QTest::newRow("a row of one line fits under the header") << u"Kratak"_s << 0;
        QTest::newRow("a row of five lines does not")
            << u"Jedan veoma dugacak naziv proizvoda koji se prelama u pet redova jer je "
               "sirok mnogo vise od svoje kolone na stranici"_s
            << 1;
    }
    void groupHeaderStaysWithItsTallFirstRow()
    {
        QFETCH(QString, firstOfB);
        QFETCH(int, headerPage);
        Report::Definition d;
        // With 500 twips off the top and the bottom, a 5000-twip page leaves 4000 for bands. Group
        // A's 300-twip header and thirteen 240-twip rows take 3420 of them.
        d.page.paperHeight = 5000;
        d.page.top = d.page.bottom = 500;
        Report::Group g;
        g.header.name = u"GroupHeader1"_s;
        g.header.height = 300;
        g.header.groupField = u"Grupa"_s;
        g.header.controls = {Report::Control::field(u"txtGrupa"_s, {0, 0, 2000, 300}, u"Grupa"_s)};
        g.footer.name = u"GroupFooter1"_s;
        d.groups << g;
        d.detail.height = 240;
        Report::Control name = Report::Control::field(u"txtNaziv"_s, {0, 0, 2000, 240}, u"Naziv"_s);
        // canGrow lets the name wrap, so the row grows taller than its 240 twips. That growth is
        // what pushes B's header onto the next page in the second data row.
        name.canGrow = true;
        d.detail.controls = {name};
        // Thirteen rows of A leave 580 twips: room for B's header and one line, not five.
        Report::Rows rows({u"Grupa"_s, u"Naziv"_s});
        for (int i = 0; i < 13; ++i)
            rows.append({u"A"_s, u"Red %1"_s.arg(i)});
        // Only B's first row carries the text under test. The short second row keeps B a group of
        // more than one row, so the header has rows to stay with.
        rows.append({u"B"_s, firstOfB});
        rows.append({u"B"_s, u"Drugi"_s});
        const Report::Layout l = Report::layOut(d, rows);
        // Both stay -1 if the control is never found, so a missing item fails the comparison
        // instead of passing as page 0.
        int header = -1, first = -1;
        for (int p = 0; p < l.pages.size(); ++p)
            for (const Report::Item& it : l.pages.at(p).items) {
                // The header is matched on its text as well as its control name, because every
                // group header, A's included, is painted by txtGrupa.
                if (it.control == u"txtGrupa"_s && it.text == u"B"_s)
                    header = p;
                if (it.control == u"txtNaziv"_s && it.text == firstOfB)
                    first = p;
            }
        QCOMPARE(header, headerPage);
        // The two results are checked against the same page, so the header and its first row must
        // land together: page 0 for one line, page 1 for five.
        QCOMPARE(first, headerPage);
    }

    // Which pages are painted, in which order, for what the print dialog leaves.
    void printedPagesFollowTheChoice_data()
    {
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("outputMakesCopies");
        // Pages are listed 1-based here, while printedPages yields 0-based indexes; the loop below
        // adds one to each.
        QTest::addColumn<QString>("pages"); // 1-based, as printed
        // A from and to of 0 stand for the whole document, as the "all" and copy rows show.
        QTest::newRow("all") << 3 << 0 << 0 << 1 << true << false << false << u"1 2 3"_s;
        QTest::newRow("a range") << 5 << 2 << 4 << 1 << true << false << false << u"2 3 4"_s;
        QTest::newRow("one page") << 5 << 3 << 3 << 1 << true << false << false << u"3"_s;
        QTest::newRow("two copies collated")
            << 3 << 0 << 0 << 2 << true << false << false << u"1 2 3 1 2 3"_s;
        QTest::newRow("two copies not collated")
            << 3 << 0 << 0 << 2 << false << false << false << u"1 1 2 2 3 3"_s;
        QTest::newRow("a range, three copies collated")
            << 5 << 2 << 3 << 3 << true << false << false << u"2 3 2 3 2 3"_s;
        QTest::newRow("a range, three copies not collated")
            << 5 << 2 << 3 << 3 << false << false << false << u"2 2 2 3 3 3"_s;
        QTest::newRow("last page first, two copies")
            << 3 << 0 << 0 << 2 << true << true << false << u"3 2 1 3 2 1"_s;
        // When the print system makes the copies, the range is painted once, whatever the copies
        // and collate settings are.
        QTest::newRow("the print system makes the copies")
            << 3 << 2 << 3 << 4 << false << false << true << u"2 3"_s;
        QTest::newRow("a range past the end stops at the last page")
            << 3 << 2 << 9 << 1 << true << false << false << u"2 3"_s;
        QTest::newRow("no pages") << 0 << 0 << 0 << 2 << true << false << false << QString();
    }
    void printedPagesFollowTheChoice()
    {
        QFETCH(int, pageCount);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(bool, reverse);
        QFETCH(bool, outputMakesCopies);
        QFETCH(QString, pages);
        Report::PrintChoice c;
        c.fromPage = from;
        c.toPage = to;
        c.copies = copies;
        c.collate = collate;
        c.reverse = reverse;
        QStringList printed;
        for (int p : Report::printedPages(pageCount, c, outputMakesCopies))
            printed << QString::number(p + 1);
        // For no pages, the empty list joins to an empty string, which equals the null QString
        // given in that row.
        QCOMPARE(printed.join(u' '), pages);
    }
};

DORVANEL_TEST_MAIN(TestReport)
#include "tst_report.moc"
