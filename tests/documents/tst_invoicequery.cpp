// The invoice's rows as the print command reads them: prices in euros or in dinars at
// the buying rate, with the service's VAT; their order; the probe's reading of the
// same settings.

#include "data/Database.h"
#include "documents/core/InvoiceReport.h"
#include "documents/frmPrintInvoiceEx.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

/// The fixture's first service (Procesori 180.5 EUR x 1, Memorije 45 EUR x 2).
InvoiceSource serviceOne()
{
    InvoiceSource s;
    s.surname = u"Petrović"_s;
    s.givenName = u"Marko"_s;
    s.serviceId = 1;
    return s;
}

/// Stores the first service's discount and VAT, which the print command reads.
void storeRates(double discount, double vat)
{
    Database db = Database::open(databasePath(), TestDatabase::password());
    db.execute(u"UPDATE Services SET Discount=?1, GST=?2 WHERE ID=1"_s, {discount, vat});
}

/// The rows the print command hands to the document.
QList<InvoiceRow> printedRows(const InvoiceSource& source = serviceOne(),
                              InvoiceDocument* document = nullptr)
{
    frmPrintInvoiceEx dialog;
    dialog.setOpenType(1);
    dialog.setSource(source);
    dialog.Load();
    InvoiceDocument doc;
    QList<InvoiceRow> rows;
    if (!dialog.PrepareDocument(false, doc, rows))
        return {};
    if (document)
        *document = doc;
    return rows;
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

/// Equal to the last of a double's digits that a price can carry.
bool same(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

} // namespace

class TestInvoiceQuery : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        TestDatabase::createFixtureInProgramFolder();
        storeRates(0, 8.5);
    }
    void cleanup()
    {
        auto& p = ScriptedPrompter::current();
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
        QVERIFY2(p.done(), qPrintable(p.pending()));
        CeneDinarske = true;
        KursKupovni = 80.0f;
        SettingsStore::write(u"frmPrintInvoiceEx"_s, u"OstaliTrosak"_s, u"0"_s);
        SettingsStore::write(u"frmPrintInvoiceEx"_s, u"Slovima"_s, u"0"_s);
    }

    void pricesInTheShownCurrency_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("withVat");
        QTest::addColumn<double>("total");
        // Unit price, VAT of one unit (8.5 %), price with VAT, row total (quantity 1 and 2),
        // each as printed: the row total is its net plus the VAT of that net.
        QTest::newRow("euros, one unit") << false << 117.5f << u"Procesori, Intel, Core i5-12400"_s
                                         << 180.5 << 15.34 << 195.84 << 195.84;
        QTest::newRow("euros, two units") << false << 117.5f << u"Memorije, Kingston, DDR4 16GB"_s
                                          << 45.0 << 3.83 << 48.83 << 97.65;
        QTest::newRow("dinars, one unit") << true << 117.5f << u"Procesori, Intel, Core i5-12400"_s
                                          << 21208.75 << 1802.74 << 23011.49 << 23011.49;
        QTest::newRow("dinars, two units") << true << 117.5f << u"Memorije, Kingston, DDR4 16GB"_s
                                           << 5287.5 << 449.44 << 5736.94 << 11473.88;
        // The rate as the Options dialog shows it, not the Single's neighbour 117.300003.
        QTest::newRow("dinars at a rate a Single cannot hold")
            << true << 117.3f << u"Memorije, Kingston, DDR4 16GB"_s << 5278.5 << 448.67 << 5727.17
            << 11454.35;
    }
    void pricesInTheShownCurrency()
    {
        QFETCH(bool, dinars);
        QFETCH(float, rate);
        QFETCH(QString, name);
        QFETCH(double, unit);
        QFETCH(double, vat);
        QFETCH(double, withVat);
        QFETCH(double, total);
        CeneDinarske = dinars;
        KursKupovni = rate;
        const QList<InvoiceRow> rows = printedRows();
        QCOMPARE(rows.size(), 2);
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const InvoiceRow& r) { return r.XXX == name; });
        QVERIFY2(it != rows.end(), qPrintable(name));
        QVERIFY2(same(it->Cena1, unit), qPrintable(QString::number(it->Cena1, 'g', 17)));
        QVERIFY2(same(it->PDV, vat), qPrintable(QString::number(it->PDV, 'g', 17)));
        QVERIFY2(same(it->PDVPrice, withVat), qPrintable(QString::number(it->PDVPrice, 'g', 17)));
        QVERIFY2(same(it->MedjuTotal, total), qPrintable(QString::number(it->MedjuTotal, 'g', 17)));
    }

    // One computer of 12.345,67 EUR (held as the Single 12345.669921875) at 117,5
    // dinars: the totals are the row's figures to the para, at any size.
    void largeAmountsAddUp_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("otherCosts");
        QTest::addColumn<QStringList>("expected"); // row, after discount, VAT, total, words
        // A price held as a Single's binary neighbour, and one stored as typed whose dinar
        // price ends in a half para (1.450.616,225): the row and the total agree either way.
        QTest::newRow("VAT only") << u"12345.669921875"_s << u"0"_s << u"0"_s
                                  << QStringList{u"1.740.739,46"_s, u"1.450.616,22"_s,
                                                 u"290.123,24"_s, u"=1.740.739,46"_s,
                                                 u" i 46/100"_s};
        QTest::newRow("discount and other costs")
            << u"12345.669921875"_s << u"10"_s << u"5"_s
            << QStringList{u"1.740.739,46"_s, u"1.305.554,60"_s, u"274.166,47"_s,
                           u"=1.644.998,80"_s, u" i 80/100"_s};
        QTest::newRow("typed price, VAT only")
            << u"12345.67"_s << u"0"_s << u"0"_s
            << QStringList{u"1.740.739,48"_s, u"1.450.616,23"_s, u"290.123,25"_s,
                           u"=1.740.739,48"_s, u" i 48/100"_s};
        QTest::newRow("typed price, discount and other costs")
            << u"12345.67"_s << u"10"_s << u"5"_s
            << QStringList{u"1.740.739,48"_s, u"1.305.554,61"_s, u"274.166,47"_s,
                           u"=1.644.998,81"_s, u" i 81/100"_s};
    }
    void largeAmountsAddUp()
    {
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, otherCosts);
        QFETCH(QStringList, expected);
        {
            Database db = Database::open(databasePath(), TestDatabase::password());
            db.execute(u"DELETE FROM InvoiceData WHERE ServiceID=1 AND OpremaID=2"_s);
            db.execute(u"UPDATE InvoiceData SET Cena=?1 WHERE ServiceID=1"_s, {price.toDouble()});
        }
        SettingsStore::write(u"frmPrintInvoiceEx"_s, u"OstaliTrosak"_s, otherCosts);
        SettingsStore::write(u"frmPrintInvoiceEx"_s, u"Slovima"_s, u"1"_s);
        CeneDinarske = true;
        KursKupovni = 117.5f;
        storeRates(discount.toDouble(), 20);
        InvoiceDocument doc;
        const QList<InvoiceRow> rows = printedRows(serviceOne(), &doc);
        QCOMPARE(rows.size(), 1);
        const Report::Layout l = InvoiceReport::layOut(doc, rows);
        const QStringList words = printed(l, u"lblSlovima"_s);
        QCOMPARE(words.size(), 1);
        QVERIFY2(words.at(0).endsWith(expected.at(4)), qPrintable(words.at(0)));
        QCOMPARE((QStringList{printed(l, u"txtMedjuTotal"_s).value(0),
                              printed(l, u"lblRabatMedjutotal"_s).value(0),
                              printed(l, u"lblSumPDV"_s).value(0),
                              printed(l, u"lblTotal"_s).value(0), expected.at(4)}),
                 expected);
    }

    // Rows stored before quantities were kept as typed hold a Single's binary value:
    // the invoice takes the quantity typed, so 0.7 x 12.45 is 8.72 (the binary 0.7
    // gives 8.7149999, printed 8.71).
    void quantitiesAsTyped_data()
    {
        QTest::addColumn<double>("stored");
        QTest::newRow("a Single's binary value") << double(0.7f);
        QTest::newRow("its first 15 digits") << 0.699999988079071;
        QTest::newRow("as typed") << 0.7;
    }
    void quantitiesAsTyped()
    {
        QFETCH(double, stored);
        {
            Database db = Database::open(databasePath(), TestDatabase::password());
            db.execute(u"DELETE FROM InvoiceData WHERE ServiceID=1 AND OpremaID=2"_s);
            db.execute(u"UPDATE InvoiceData SET Stanje=?1, Cena=12.45 WHERE ServiceID=1"_s,
                       {stored});
        }
        CeneDinarske = false;
        storeRates(0, 0);
        InvoiceDocument doc;
        const QList<InvoiceRow> rows = printedRows(serviceOne(), &doc);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).Stanje, 0.7);
        QVERIFY2(same(rows.at(0).MedjuTotal, 8.72),
                 qPrintable(QString::number(rows.at(0).MedjuTotal, 'g', 17)));
        const Report::Layout l = InvoiceReport::layOut(doc, rows);
        QCOMPARE(printed(l, u"txtStanje"_s), QStringList{u"0,7"_s});
        QCOMPARE(printed(l, u"txtMedjuTotal"_s), QStringList{u"8,72"_s});
        QCOMPARE(printed(l, u"lblTotal"_s), QStringList{u"=8,72"_s});
    }

    void rowsSortWithoutRegardToLetterCase()
    {
        {
            Database db = Database::open(databasePath(), TestDatabase::password());
            db.execute(u"INSERT INTO InvoiceData (ServiceID, OpremaID, Proizvodjac, Grupa, Naziv, "
                       "Stanje, Cena, JM) VALUES (1, 4, 'Ugreen', 'kablovi', 'HDMI 2m', 1, 5, "
                       "'Kom.')"_s);
        }
        QStringList names;
        for (const InvoiceRow& r : printedRows())
            names << r.XXX;
        QCOMPARE(names,
                 (QStringList{u"kablovi, Ugreen, HDMI 2m"_s, u"Memorije, Kingston, DDR4 16GB"_s,
                              u"Procesori, Intel, Core i5-12400"_s}));
    }

    void probeUsesTheProgramsRateAndCurrency_data()
    {
        QTest::addColumn<QString>("dinars");
        QTest::addColumn<QString>("unitPrice");
        QTest::newRow("dinars at 117,5") << u"True"_s << u"21.208,75"_s;
        QTest::newRow("euros") << u"False"_s << u"180,50"_s;
    }
    void probeUsesTheProgramsRateAndCurrency()
    {
        QFETCH(QString, dinars);
        QFETCH(QString, unitPrice);
        // The probe is built beside the test programs.
        const QString probe =
            QDir(QCoreApplication::applicationDirPath()).filePath(u"dorvanel-probe"_s);
        if (!QFileInfo(probe).isExecutable())
            QFAIL("dorvanel-probe is not built beside the tests");
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(u"program"_s));
        TestDatabase::createFixtureAt(dir.filePath(u"program/Vamoris.mdb"_s));
        {
            // A quantity as the Single left it in the file.
            TestDatabase::OtherConnection o(dir.filePath(u"program/Vamoris.mdb"_s),
                                            TestDatabase::password());
            QVERIFY(o.exec(u"UPDATE InvoiceData SET Stanje=3.9300000667572 WHERE ServiceID=1 "
                           "AND OpremaID=1"_s));
        }
        QDir().mkpath(dir.filePath(u"config/Dorvanel"_s));
        QFile ini(dir.filePath(u"config/Dorvanel/Dorvanel.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nKursKupovni=117,5\nCeneDinarske=" + dinars.toLatin1() + "\n");
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        env.insert(u"DORVANEL_PROGRAM_FOLDER"_s, dir.filePath(u"program"_s));
        env.insert(u"LC_ALL"_s, u"sr_RS.UTF-8@latin"_s);
        env.insert(u"LANG"_s, u"sr_RS.UTF-8@latin"_s);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(probe, {u"InvoicePages"_s, u"1"_s, u"1"_s});
        QVERIFY(p.waitForFinished(TestWait::Deadline));
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), QString());
        QCOMPARE(p.exitCode(), 0);
        const QStringList texts =
            QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u" | "_s);
        const qsizetype name = texts.indexOf(u"Procesori, Intel, Core i5-12400"_s);
        QVERIFY2(name >= 0, qPrintable(texts.join(u" | "_s)));
        // Name, unit, quantity as the document prints it, then the unit price.
        QCOMPARE(texts.value(name + 2), u"3,93"_s);
        QCOMPARE(texts.value(name + 3), unitPrice);
    }
};

DORVANEL_TEST_MAIN(TestInvoiceQuery)
#include "tst_invoicequery.moc"
