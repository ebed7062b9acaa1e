#include "documents/core/InvoiceReport.h"
#include "tests/support/TestMain.h"

using namespace Qt::StringLiterals;

namespace {

InvoiceDocument document(qint32 type)
{
    InvoiceDocument d;
    d.DokumentTip = type;
    d.DokumentBroj = u"41/2026"_s;
    d.DokumentDatum = QDate(2026, 3, 9);
    d.FirmaPIB = u"100200300"_s;
    d.KupacNaziv = u"Petrović Marko"_s;
    d.KupacPIB = u"123"_s;
    d.CalcRabat = 10;
    d.CalcPDV = 18;
    d.PriceRoundUp = 2;
    d.SlovimaTotal = true;
    d.CeneDinarske = true;
    d.OptNacinPlacanja = u"Nacin placanja:"_s;
    d.OptNacinPlacanja2 = u"100% avans."_s;
    d.OptNapomena = u"Napomena:"_s; // without a value: not printed
    d.OptPecatSpor = u"Bez pecata."_s;
    d.OptFooter = u"Ulica 1, 11000 Brelovo, Srbija i Crna Gora\r\n011/123"_s;
    return d;
}

InvoiceRow row(const QString& name, double qty, double price, const QString& sn = {})
{
    InvoiceRow r;
    r.XXX = name;
    r.SN = sn;
    r.JM = u"kom"_s;
    r.Stanje = qty;
    r.Cena1 = price;
    r.PDV = price * 0.18;
    r.PDVPrice = price * 1.18;
    r.MedjuTotal = qty * price * 1.18;
    return r;
}

QString all(const Report::Layout& l)
{
    QStringList pages;
    for (int i = 0; i < l.pages.size(); ++i)
        pages << l.pageTexts(i).join(u'|');
    return pages.join(u"\n"_s);
}

} // namespace

class TestInvoiceReport : public QObject
{
    Q_OBJECT

private slots:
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
                                 u"180,00"_s,
                                 u"=1.080,00"_s,
                                 u"Slovima: jednahiljadaosamdesetdin. i 0/100"_s,
                                 u"Nacin placanja:"_s,
                                 u"Bez pecata."_s,
                                 u"Serijski broj:"_s,
                                 u"SN-1"_s};
        QTest::newRow("pro-forma") << 0 << (QStringList(common) << u"PREDRACUN"_s)
                                   << QStringList{u"OTPREMNICA"_s, u"M.P."_s, u"Napomena:"_s};
        QTest::newRow("invoice") << 1
                                 << (QStringList(common)
                                     << u"Racun"_s << u"OTPREMNICA"_s << u"M.P."_s)
                                 << QStringList{u"PREDRACUN"_s, u"Napomena:"_s};
    }
    void documentTexts()
    {
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        const Report::Layout l = InvoiceReport::layOut(
            document(type), {row(u"A, B, Disk"_s, 1, 600, u"SN-1"_s), row(u"A, B, RAM"_s, 2, 200)});
        QCOMPARE(l.pages.size(), 1);
        const QStringList texts = l.pageTexts(0);
        for (const QString& t : shown)
            QVERIFY2(texts.contains(t), qPrintable(t + u" missing from: "_s + texts.join(u'|')));
        for (const QString& t : hidden)
            QVERIFY2(!texts.contains(t), qPrintable(t));
        // An empty firm value hides its value, never its caption.
        QVERIFY(texts.contains(u"Maticni broj:"_s));
    }

    void rowNumbersRestartOnEveryPage()
    {
        QList<InvoiceRow> rows;
        for (int i = 0; i < 60; ++i)
            rows << row(u"Proizvod %1"_s.arg(i, 2, 10, u'0'), 1, 10);
        const Report::Layout l = InvoiceReport::layOut(document(1), rows);
        QVERIFY(l.pages.size() >= 2);
        const QStringList second = l.pageTexts(1);
        const int first = int(second.indexOf(u"1"_s));
        QVERIFY2(first >= 0, qPrintable(second.join(u'|')));
        // The first row of the second page is numbered 1 and is the next product.
        const QStringList one = l.pageTexts(0);
        int lastOnFirst = 0;
        for (int i = 0; i < 60; ++i)
            if (one.contains(u"Proizvod %1"_s.arg(i, 2, 10, u'0')))
                lastOnFirst = i;
        QCOMPARE(second.at(first + 1), u"Proizvod %1"_s.arg(lastOnFirst + 1, 2, 10, u'0'));
        QVERIFY(all(l).contains(u"=648,00"_s));
    }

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
