// The document engine's paging with rows whose texts wrap.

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
        name.canGrow = true;
        d.detail.controls = {name};
        // Thirteen rows of A leave 580 twips: room for B's header and one line, not five.
        Report::Rows rows({u"Grupa"_s, u"Naziv"_s});
        for (int i = 0; i < 13; ++i)
            rows.append({u"A"_s, u"Red %1"_s.arg(i)});
        rows.append({u"B"_s, firstOfB});
        rows.append({u"B"_s, u"Drugi"_s});
        const Report::Layout l = Report::layOut(d, rows);
        int header = -1, first = -1;
        for (int p = 0; p < l.pages.size(); ++p)
            for (const Report::Item& it : l.pages.at(p).items) {
                if (it.control == u"txtGrupa"_s && it.text == u"B"_s)
                    header = p;
                if (it.control == u"txtNaziv"_s && it.text == firstOfB)
                    first = p;
            }
        QCOMPARE(header, headerPage);
        QCOMPARE(first, headerPage);
    }
};

DORVANEL_TEST_MAIN(TestReport)
#include "tst_report.moc"
