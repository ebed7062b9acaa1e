#include "documents/core/InvoiceReport.h"
#include "shell/core/modMain.h"
#include "tests/support/ReportChecks.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestMain.h"

#include <QFile>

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

/// The texts a control printed, page after page.
QStringList printed(const Report::Layout& l, const QString& control)
{
    QStringList out;
    for (const Report::Page& p : l.pages)
        for (const Report::Item& it : p.items)
            if (it.control == control)
                out << it.text;
    return out;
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
                                 u"162,00"_s,
                                 u"=1.062,00"_s,
                                 u"Slovima: jednahiljada\u0161ezdesetdvadin. i 0/100"_s,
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
            rows << row(u"Proizvod %1"_s.arg(i, 2, 10, QLatin1Char('0')), 1, 10);
        const Report::Layout l = InvoiceReport::layOut(document(1), rows);
        QVERIFY(l.pages.size() >= 2);
        const QStringList second = l.pageTexts(1);
        const int first = int(second.indexOf(u"1"_s));
        QVERIFY2(first >= 0, qPrintable(second.join(u'|')));
        // The first row of the second page is numbered 1 and is the next product.
        const QStringList one = l.pageTexts(0);
        int lastOnFirst = 0;
        for (int i = 0; i < 60; ++i)
            if (one.contains(u"Proizvod %1"_s.arg(i, 2, 10, QLatin1Char('0'))))
                lastOnFirst = i;
        QCOMPARE(second.at(first + 1),
                 u"Proizvod %1"_s.arg(lastOnFirst + 1, 2, 10, QLatin1Char('0')));
        QVERIFY(all(l).contains(u"=637,20"_s));
    }

    void everyTextFitsItsBox_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("millions");
        QTest::newRow("invoice") << 1 << 2 << false;
        QTest::newRow("pro-forma") << 0 << 2 << false;
        QTest::newRow("whole numbers") << 1 << 0 << false;
        // A workstation of 12.345,67 EUR at 117,5 dinars, twelve and a half of them: the
        // amounts print smaller rather than over their neighbours.
        QTest::newRow("millions of dinars") << 1 << 2 << true;
    }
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
            QVERIFY(texts.contains(u"1.711.727,15"_s));
            QVERIFY(texts.contains(u"21.396.589,40"_s));
        }
        for (const char* t : {"Kolicina", "Cena+PDV", "Registarski broj:", "Sifra delatnosti:"})
            QVERIFY2(texts.contains(QString::fromLatin1(t)), t);
        const QStringList cut = ReportChecks::textsOutsideTheirBoxes(l);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        // Arial or a font of the same widths, so a text fits on every machine as here.
        QVERIFY2(Report::fontFamilies().contains(ReportChecks::usedFamily()),
                 qPrintable(u"The documents print in "_s + ReportChecks::usedFamily() +
                            u", which is wider than Arial (install fonts-liberation)"_s));
    }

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
        const QString path = programFile(u"logo1.png"_s);
        QFile::remove(path);
        // A tall picture in the wide box: its height fills the box, its width keeps the
        // proportions, and it stands in the middle.
        QImage own(100, 200, QImage::Format_RGB32);
        own.fill(Qt::red);
        if (!format.isEmpty())
            QVERIFY(own.save(path, format.constData()));
        const Report::Layout l = InvoiceReport::layOut(document(1), {});
        QFile::remove(path);
        QList<const Report::Item*> pictures;
        for (const Report::Item& it : l.pages.at(0).items)
            if (it.kind == Report::Item::Kind::Picture)
                pictures << &it;
        QCOMPARE(pictures.size(), 2);
        const Report::Item& first = *pictures.at(0);
        const Report::Item& second = *pictures.at(1);
        QCOMPARE(first.control, u"Image1"_s);
        QCOMPARE(second.control, u"Image2"_s);
        const QRectF box1(1203 + 300, 720, 2302, 1020);
        const QRectF box2(1203 + 3118, 720 + 425, 6378, 709);
        QVERIFY(box1.contains(first.rect.adjusted(0.5, 0.5, -0.5, -0.5)));
        QVERIFY(box2.contains(second.rect.adjusted(0.5, 0.5, -0.5, -0.5)));
        QCOMPARE(second.picture, InvoiceReport::logo(2));
        QVERIFY(!second.picture.isNull());
        if (format.isEmpty()) {
            QVERIFY(!first.picture.isNull());
            QCOMPARE(first.picture, QImage(u":/pictures/invoice-logo1.png"_s));
            // The program's own pictures are made for the boxes: they fill them.
            QVERIFY(std::abs(first.rect.width() - box1.width()) < 30);
            QVERIFY(std::abs(second.rect.width() - box2.width()) < 30);
        } else {
            QCOMPARE(first.picture.size(), QSize(100, 200));
            QCOMPARE(first.picture.pixelColor(50, 100).red() > 200, true);
            QCOMPARE(first.rect.height(), box1.height());
            QCOMPARE(first.rect.width(), box1.height() / 2);
            QCOMPARE(first.rect.center(), box1.center());
        }
    }

    // A quantity prints as typed, whether the file holds it as typed or as the Single
    // left it (3.9300000667572).
    void quantitiesAsTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        for (const QString& locale : {u"sr_RS"_s, u"en_US"_s}) {
            const bool comma = locale == u"sr_RS"_s;
            const auto row = [&](const char* name, double stored, const QString& dotForm) {
                QTest::addRow("%s, %s", qPrintable(locale), name)
                    << locale << stored << (comma ? QString(dotForm).replace(u'.', u',') : dotForm);
            };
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
        const Report::Layout l =
            InvoiceReport::layOut(document(1), {row(u"Kablovi, Ugreen, UTP"_s, stored, 0.35)});
        QCOMPARE(printed(l, u"txtStanje"_s), QStringList{shown});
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
