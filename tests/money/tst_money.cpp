#include "money/Amount.h"
#include "money/Decimal.h"
#include "money/MoneyText.h"
#include "money/RowNet.h"
#include "money/ShownPrice.h"
#include "money/StoredAmount.h"
#include "money/TotalsBlock.h"
#include "tests/support/TestMain.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

/// The type's end, 10^30, as the Serbian locale the tests run in writes it.
const QString End = u"1.000.000.000.000.000.000.000.000.000.000,00"_s;

} // namespace

class tst_Money : public QObject
{
    Q_OBJECT

private slots:
    // A double is read as the decimal typed (its shortest form), to the ten-thousandth,
    // a tie going to the even unit; the decimal and the text give those digits back, past
    // a qint64 of units too.
    void digits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("a decimal a double holds below it") << 0.1 << qint64(1) << 1 << u"0,10"_s;
        QTest::newRow("a typed price") << 2.675 << qint64(2675) << 3 << u"2,68"_s;
        QTest::newRow("seventeen digits")
            << 123456789012345.67 << qint64(12345678901234567) << 2 << u"123.456.789.012.345,67"_s;
        QTest::newRow("a tie below the unit, to even") << 0.00005 << qint64(0) << 0 << u"0,00"_s;
        QTest::newRow("a tie to the even unit above") << 0.00015 << qint64(2) << 4 << u"0,00"_s;
        QTest::newRow("a negative tie") << -0.00015 << qint64(-2) << 4 << u"0,00"_s;
        QTest::newRow("negligible") << 1e-10 << qint64(0) << 0 << u"0,00"_s;
        QTest::newRow("past a qint64 of units")
            << 1e16 << qint64(1) << -16 << u"10.000.000.000.000.000,00"_s;
        QTest::newRow("far up, exact")
            << -5e22 << qint64(-5) << -22 << u"-50.000.000.000.000.000.000.000,00"_s;
    }
    void digits()
    {
        QFETCH(double, value);
        QFETCH(qint64, digits);
        QFETCH(int, scale);
        const Money::Amount a = Money::Amount::of(value);
        const Money::Decimal d = a.decimal();
        QCOMPARE(d, (Money::Decimal{digits, scale}));
        QVERIFY(Money::Amount::of(d) == a);
        QTEST(a.text(), "text");
    }

    // The largest amounts the program writes lie inside the type's ends (10^30), exact: a
    // service's largest amount, and the largest shown in dinars; a figure beyond the ends
    // is kept at them.
    void ends_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<float>("rate"); // 0: shown in euros
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("a service's largest amount")
            << 100000000000000.0 << 0.0f << u"100.000.000.000.000,00"_s << false;
        QTest::newRow("the largest shown in dinars")
            << 100000000000000.0 << 117.3f << u"11.730.000.000.000.000,00"_s << false;
        QTest::newRow("just inside the ends")
            << 9.99e29 << 0.0f << u"999.000.000.000.000.000.000.000.000.000,00"_s << false;
        QTest::newRow("the end") << 1e30 << 0.0f << End << true;
        QTest::newRow("a Single's largest price in dinars")
            << 3.4028234663852886e38 << 117.3f << End << true;
        QTest::newRow("a debt beyond the end") << -1e31 << 0.0f << u"-"_s + End << true;
    }
    void ends()
    {
        QFETCH(double, stored);
        QFETCH(float, rate);
        const Money::Amount a = Money::shown(stored, rate != 0, rate);
        QTEST(a.text(), "shown");
        QTEST(a.atEnd(), "atEnd");
    }

    // Sums and differences are kept at the ends rather than wrapped; a net that met an
    // end stays there whatever rows follow.
    void saturatingSums_data()
    {
        QTest::addColumn<QList<double>>("rows");
        QTest::addColumn<QString>("sum");  // the rows added
        QTest::addColumn<QString>("less"); // the first less the others
        QTest::addColumn<QString>("net");  // Money::Net of the rows
        QTest::newRow("cents add exactly")
            << QList<double>{0.1, 0.2, -0.3} << u"0,00"_s << u"0,20"_s << u"0,00"_s;
        QTest::newRow("past the end") << QList<double>{6e29, 6e29} << End << u"0,00"_s << End;
        QTest::newRow("an end and the other")
            << QList<double>{1e30, -1e30} << u"0,00"_s << End << End;
        QTest::newRow("a debt beyond the end, then an amount")
            << QList<double>{-1e31, 5.0} << u"-"_s + End << u"-"_s + End << u"-"_s + End;
        QTest::newRow("a debt beyond the end, then the end")
            << QList<double>{-1e31, 1e31} << u"0,00"_s << u"-"_s + End << u"-"_s + End;
    }
    void saturatingSums()
    {
        QFETCH(QList<double>, rows);
        Money::Amount sum = Money::Amount::of(rows.first());
        Money::Amount less = sum;
        Money::Net net;
        net.add(sum);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const Money::Amount row = Money::Amount::of(rows.at(i));
            sum = sum + row;
            less = less - row;
            net.add(row);
        }
        QTEST(sum.text(), "sum");
        QTEST(less.text(), "less");
        QTEST(net.total().text(), "net");
    }

    // A row's net: the quantity as stored (an old row's Single read as typed) times the
    // unit price as printed, rounded once to the decimals, half away from zero.
    void rowNet_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("net");
        QTest::newRow("an old row's Single") << 0.699999988079071 << 10.05 << 2 << u"7,04"_s;
        QTest::newRow("three making a half cent") << 3.0 << 0.335 << 2 << u"1,01"_s;
        QTest::newRow("a return") << -0.5 << 1.01 << 2 << u"-0,51"_s;
        QTest::newRow("whole dinars") << 2.5 << 1.0 << 0 << u"3,00"_s;
        QTest::newRow("to the cent") << 0.001 << 4.995 << 2 << u"0,00"_s;
        QTest::newRow("to the type's four decimals") << 0.001 << 4.995 << 4 << u"0,01"_s;
        QTest::newRow("many at the largest price")
            << 1e6 << 100000000000000.0 << 2 << u"100.000.000.000.000.000.000,00"_s;
        QTest::newRow("past the end") << 1e20 << 1e20 << 2 << End;
        QTest::newRow("no quantity") << 0.0 << 5.0 << 2 << u"0,00"_s;
    }
    void rowNet()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(int, decimals);
        QTEST(Money::rowNet(quantity, Money::Amount::of(price), decimals).text(), "net");
    }

    // The totals block: each line worked out from the printed line above it and rounded
    // once to the decimals, half away from zero; the percentages as typed.
    void totalsBlock_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<float>("discount");
        QTest::addColumn<float>("vat");
        QTest::addColumn<float>("other");
        QTest::addColumn<int>("decimals");
        // net, discount, after the discount, other costs, with them, VAT, total
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("VAT only") << 100.005 << 0.0f << 18.0f << 0.0f << 2
                                  << QStringList{u"100,01"_s, u"0,00"_s,  u"100,01"_s, u"0,00"_s,
                                                 u"100,01"_s, u"18,00"_s, u"118,01"_s};
        QTest::newRow("discount and other costs")
            << 1234.56 << 12.5f << 8.5f << 3.3f << 2
            << QStringList{u"1.234,56"_s, u"154,32"_s, u"1.080,24"_s, u"35,65"_s,
                           u"1.115,89"_s, u"94,85"_s,  u"1.210,74"_s};
        QTest::newRow("whole dinars")
            << 1000.5 << 0.0f << 18.0f << 0.0f << 0
            << QStringList{u"1.001,00"_s, u"0,00"_s,   u"1.001,00"_s, u"0,00"_s,
                           u"1.001,00"_s, u"180,00"_s, u"1.181,00"_s};
        QTest::newRow("a credit") << -100.005 << 0.0f << 18.0f << 0.0f << 2
                                  << QStringList{u"-100,01"_s, u"0,00"_s,   u"-100,01"_s, u"0,00"_s,
                                                 u"-100,01"_s, u"-18,00"_s, u"-118,01"_s};
        QTest::newRow("past the end")
            << 1e30 << 0.0f << 18.0f << 0.0f << 2
            << QStringList{End,       u"0,00"_s, End,
                           u"0,00"_s, End,       u"180.000.000.000.000.000.000.000.000.000,00"_s,
                           End};
    }
    void totalsBlock()
    {
        QFETCH(double, net);
        QFETCH(float, discount);
        QFETCH(float, vat);
        QFETCH(float, other);
        QFETCH(int, decimals);
        const Money::TotalsBlock b =
            Money::totalsBlock(Money::Amount::of(net), discount, vat, other, decimals);
        const QStringList lines{b.net.text(),   b.discount.text(),  b.afterDiscount.text(),
                                b.other.text(), b.withOther.text(), b.vat.text(),
                                b.total.text()};
        QTEST(lines, "lines");
    }

    // A price shown in dinars in euros, at the rate as set (117.3, not its Single): to the
    // cent as the product dialog shows it, and as a requisition stores it, at the fewest
    // decimals that show the shown price again.
    void shownPriceInEuros_data()
    {
        QTest::addColumn<double>("shown");
        QTest::addColumn<float>("rate"); // 0: shown in euros
        QTest::addColumn<double>("toTheCent");
        QTest::addColumn<double>("stored");
        QTest::newRow("a large price") << 44353449.02 << 117.3f << 378119.77 << 378119.77;
        QTest::newRow("five decimals to show it again") << 1000.0 << 117.3f << 8.53 << 8.52515;
        QTest::newRow("euros, half a cent") << 12.345 << 0.0f << 12.35 << 12.345;
    }
    void shownPriceInEuros()
    {
        QFETCH(double, shown);
        QFETCH(float, rate);
        const bool dinars = rate != 0;
        QTEST(Money::euroPrice(shown, dinars, rate, 2), "toTheCent");
        const std::optional<double> stored = Money::storedPrice(shown, dinars, rate);
        QVERIFY(stored);
        QTEST(*stored, "stored");
    }

    // A requisition stores the product's own euro price wherever it shows as the shown
    // price, at any rate; a shown price the own one does not show (typed, or changed
    // meanwhile) is stored at the fewest decimals that show it again.
    void storedPriceKeepsOwn_data()
    {
        QTest::addColumn<float>("rate"); // 0: shown in euros
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("own"); // NaN: none
        QTest::addColumn<double>("stored");
        QTest::newRow("61.5, not 6.4106") << 61.5f << 394.25 << 6.4105 << 6.4105;
        QTest::newRow("0.5, not 97.66") << 0.5f << 48.83 << 97.65 << 97.65;
        QTest::newRow("0.5, a cent apart in euros") << 0.5f << 4.89 << 9.788 << 9.788;
        QTest::newRow("117.25, whole cents") << 117.25f << 351053.54 << 2994.06 << 2994.06;
        QTest::newRow("117.25, three decimals") << 117.25f << 1447.45 << 12.345 << 12.345;
        QTest::newRow("typed in dinars") << 61.5f << 394.0 << 6.4105 << 6.4065;
        QTest::newRow("no own price") << 0.5f << 48.83 << qQNaN() << 97.66;
        QTest::newRow("euros: the shown price") << 0.0f << 9.79 << 9.788 << 9.79;
    }
    void storedPriceKeepsOwn()
    {
        QFETCH(float, rate);
        QFETCH(double, shown);
        QFETCH(double, own);
        const std::optional<double> stored = Money::storedPrice(
            shown, rate != 0, rate, std::isnan(own) ? std::nullopt : std::optional(own));
        QVERIFY(stored);
        QTEST(*stored, "stored");
    }

    // A total in dinars is stored in euros as the double that shows it again, to the
    // cent, also far up, where the quotient's fifteen digits show another cent.
    void euroAmountShowsItAgain_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("117.3, far up") << 117.3f << Q_INT64_C(340121945462077);
        QTest::newRow("61.5, far up") << 61.5f << Q_INT64_C(633010705927971);
        QTest::newRow("0.5, far up") << 0.5f << Q_INT64_C(717993425256252);
        QTest::newRow("117.3, an everyday total") << 117.3f << Q_INT64_C(123456);
    }
    void euroAmountShowsItAgain()
    {
        QFETCH(float, rate);
        QFETCH(qint64, cents);
        const Money::Amount total = Money::Amount::ofDigits(cents, 2, 2);
        const std::optional<double> euros = Money::euroAmount(total, true, rate);
        QVERIFY(euros);
        QCOMPARE(Money::shown(*euros, true, rate).text(), total.text());
    }

    // Half a cent goes away from zero, both ways, on the exact digits: an amount's cents
    // and text, a decimal rounded, and the text of the decimal itself.
    void halfACent_data()
    {
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("cents");
        QTest::newRow("half up") << qint64(1005) << 3 << u"1,01"_s;
        QTest::newRow("half down") << qint64(-1005) << 3 << u"-1,01"_s;
        QTest::newRow("just below the half") << qint64(10049) << 4 << u"1,00"_s;
        QTest::newRow("just below, negative") << qint64(-10049) << 4 << u"-1,00"_s;
        QTest::newRow("the first half cent") << qint64(5) << 3 << u"0,01"_s;
        QTest::newRow("the first half cent, negative") << qint64(-5) << 3 << u"-0,01"_s;
        QTest::newRow("below it, negative: no minus") << qint64(-4) << 3 << u"0,00"_s;
        QTest::newRow("the largest amount's half")
            << qint64(99999999999999995) << 3 << u"100.000.000.000.000,00"_s;
    }
    void halfACent()
    {
        QFETCH(qint64, digits);
        QFETCH(int, scale);
        QFETCH(QString, cents);
        const Money::Decimal d{digits, scale};
        const Money::Amount a = Money::Amount::of(d);
        QCOMPARE(a.cents().text(), cents);
        QCOMPARE(a.text(), cents);
        QCOMPARE(Money::text(d), cents);
        QVERIFY(Money::Amount::of(Money::rounded(d, 2)) == a.cents());
    }
};

DORVANEL_TEST_MAIN(tst_Money)
#include "tst_money.moc"
