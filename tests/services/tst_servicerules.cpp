// The tables of cases read better with plain string literals.
#undef QT_NO_CAST_FROM_ASCII

#include "money/AmountOwed.h"
#include "money/ShownPrice.h"
#include "money/StoredAmount.h"
#include "services/core/DetailsValidation.h"
#include "services/core/ServiceMoney.h"
#include "services/core/ServiceRules.h"
#include "services/core/ServiceSort.h"
#include "shell/core/Clock.h"
#include "tests/support/TestMain.h"

#include <limits>

using Money::Owed;

// Checks the rules behind the services dialog and list without widgets: amounts owed and their
// rounding, the money type's limits, prices from a parts total, the live total, what OK stores,
// service states and rows, kinds of work, sorting, dates and validation.
class TestServiceRules : public QObject
{
    Q_OBJECT

private slots:
    // The clock is fixed for every test so texts that depend on today, such as message 301's
    // example date, come out the same.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0))); }
    void cleanup() { Clock::clearFixed(); }

    // --- The four computations of the amount owed.
    void money_data()
    {
        // kind picks the computation; the meaning of args depends on it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<double>>("args");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("paid");
        using L = QList<double>;
        // List: price, discount, gst, paid (euros), dinars (0/1), rate.
        QTest::newRow("list settled by tax and discount")
            << "list" << L{100, 10, 20, 108, 0, 80} << 0.0 << true;
        // 100 less 99,95 leaves 0,05, too little to count, so the amount is 0 and the service
        // paid.
        QTest::newRow("list 0.05 counts as nothing")
            << "list" << L{100, 0, 0, 99.95, 0, 80} << 0.0 << true;
        // A remainder of 0,1 is owed as it is.
        QTest::newRow("list 0.1 is owed") << "list" << L{100, 0, 0, 99.9, 0, 80} << 0.1 << false;
        // A price of 0 is never paid, even with nothing owed.
        QTest::newRow("list no price is never paid")
            << "list" << L{0, 0, 0, 0, 0, 80} << 0.0 << false;
        // Overpaying leaves 0 owed, not a negative amount, and counts as paid.
        QTest::newRow("list overpaid counts as paid")
            << "list" << L{100, 0, 0, 150, 0, 80} << 0.0 << true;
        // 0,002 euros is nothing in euros, but at 80 dinars to the euro it is 0,16 dinars, owed.
        QTest::newRow("list 0.002 EUR in euros")
            << "list" << L{100, 0, 0, 99.998, 0, 80} << 0.0 << true;
        QTest::newRow("list 0.002 EUR is 0.16 DIN")
            << "list" << L{100, 0, 0, 99.998, 1, 80} << 0.16 << false;
        // 1 less 0,99875 is 0,00125 euros, 0,1 dinars at 80: owed; 0,000625 euros in the next row
        // is 0,05 dinars: nothing.
        QTest::newRow("list 0.1 DIN threshold")
            << "list" << L{1, 0, 0, 0.99875, 1, 80} << 0.1 << false;
        QTest::newRow("list 0.05 DIN threshold")
            << "list" << L{1, 0, 0, 0.999375, 1, 80} << 0.0 << true;
        // 100 less 10 % is 90, plus 20 % 108; less 50 paid leaves 58 euros, 4.640 dinars at 80.
        QTest::newRow("list owed in dinars")
            << "list" << L{100, 10, 20, 50, 1, 80} << 4640.0 << false;
        // Amounts far past the largest a person types are still exact: a largest price in
        // euros shown in dinars, what is owed of it, a debt of 10^15 euros.
        QTest::newRow("list paid a debt, owed")
            << "list" << L{100, 0, 0, -1e15, 1, 80} << 80000000000008000.0 << false;
        // A price of 10^14 with 99 % tax is 1,99 × 10^14 euros, 2,333275 × 10^16 dinars at 117,25;
        // in the row above, paying -10^15 leaves 10^15 + 100 euros owed, 8 × 10^16 + 8.000 dinars.
        QTest::newRow("list largest price with tax in dinars")
            << "list" << L{1e14, 0, 99, 0, 1, 117.25} << 23332750000000000.0 << false;
        // 8 × 10^12 euros is 9,38 × 10^14 dinars; the 3 × 10^11 euros left is 35.175.000.000.000
        // dinars, still exact.
        QTest::newRow("list price and paid past 9 x 10^14 in dinars, owed")
            << "list" << L{8e12, 0, 0, 7.7e12, 1, 117.25} << 35175000000000.0 << false;
        QTest::newRow("list price and paid past 9 x 10^14 in dinars, paid")
            << "list" << L{8e12, 0, 0, 8e12, 1, 117.25} << 0.0 << true;
        // Beyond the money type's ends (10^30) a figure stays there and never wraps over
        // to the other side: what is owed beyond it is still owed, and two figures beyond
        // it on one side leave what is owed unknown: not paid.
        const double end = 1e30;
        // end is the money type's end, 10^30; a paid amount of -10^31 leaves more than that owed,
        // held at the end.
        QTest::newRow("list paid beyond the type, owed")
            << "list" << L{100, 0, 0, -1e31, 1, 80} << end << false;
        QTest::newRow("list price beyond the type")
            << "list" << L{1e31, 0, 0, 0, 0, 80} << end << false;
        // Half of 10^31 is still beyond the end, so taking 10^29 off leaves the amount at the end.
        QTest::newRow("list price beyond the type after a discount")
            << "list" << L{1e31, 50, 0, 1e29, 0, 80} << end << false;
        // A 100 % discount takes the price to 0 even from beyond the end, so nothing is owed.
        QTest::newRow("list price all discounted")
            << "list" << L{1e31, 100, 0, 0, 0, 80} << 0.0 << true;
        QTest::newRow("list paid beyond the type, paid")
            << "list" << L{100, 0, 0, 1e31, 1, 80} << 0.0 << true;
        // Price and paid both beyond the same end: their difference is unknown, shown at the end
        // and not paid.
        QTest::newRow("list both beyond the type, one side")
            << "list" << L{1e31, 0, 0, 2e31, 0, 80} << end << false;
        // Price beyond one end and paid beyond the other: nothing owed, yet not paid.
        QTest::newRow("list both beyond the type, apart")
            << "list" << L{-1e31, 0, 0, 1e31, 0, 80} << 0.0 << false;
        // Details and price update: price (or total), discount, gst, paid.
        QTest::newRow("details 0.05 counts as nothing")
            << "details" << L{100, 0, 0, 99.95} << 0.0 << true;
        // details and price rows use the same owed() on amounts; 0,5 left is owed.
        QTest::newRow("details 0.5 is owed") << "details" << L{100, 0, 0, 99.5} << 0.5 << false;
        QTest::newRow("details no price") << "details" << L{0, 0, 0, 0} << 0.0 << false;
        // 100 plus 18 % is 118 against 500 paid: nothing owed, and paid.
        QTest::newRow("details negative") << "details" << L{100, 0, 18, 500} << 0.0 << true;
        // 100 less 10 %, plus 18 %, is 106,20; less 50 leaves 56,20.
        QTest::newRow("details owed") << "details" << L{100, 10, 18, 50} << 56.2 << false;
        // Past a Single's seven digits, to the cent.
        QTest::newRow("details large with tax")
            << "details" << L{1234567.89, 0, 20, 0} << 1481481.47 << false;
        // 99.999.999.999.999,9 with 18 % tax is 117.999.999.999.999,882, 117.999.999.999.999,88 to
        // the cent.
        QTest::newRow("details largest price with tax")
            << "details" << L{99999999999999.9, 0, 18, 0} << 117999999999999.88 << false;
        // 1.234.567,89 with 20 % tax is 1.481.481,47, matched exactly by the paid amount.
        QTest::newRow("price large total")
            << "price" << L{1234567.89, 0, 20, 1481481.47} << 0.0 << true;
        // A total of 0 is not paid.
        QTest::newRow("price total 0 is not paid") << "price" << L{0, 0, 20, 0} << 0.0 << false;
        // A price raised to 200 over 150 paid leaves 50 owed.
        QTest::newRow("price rises above paid") << "price" << L{200, 0, 0, 150} << 50.0 << false;
        QTest::newRow("price below paid") << "price" << L{100, 0, 20, 120} << 0.0 << true;
    }
    void money()
    {
        QFETCH(QString, kind);
        QFETCH(QList<double>, args);
        QFETCH(double, amount);
        QFETCH(bool, paid);
        Owed o;
        // List rows go through owedOfStored with the stored euro doubles, a dinar flag from
        // args[4] and a rate; the float casts give discount, tax and rate the type the call takes.
        if (kind == QLatin1String("list"))
            o = Money::owedOfStored(args[0], float(args[1]), float(args[2]), args[3], args[4] != 0,
                                    float(args[5]));
        else // the dialog's amounts, or the parts list's total, in the shown currency
            o = Money::owed(Money::Amount::of(args[0]), float(args[1]), float(args[2]),
                            Money::Amount::of(args[3]));
        QCOMPARE(o.amount, amount);
        QCOMPARE(o.paid, paid);
    }

    // The list works the total out line by line as the invoice prints it (the price, the
    // discount, the tax, each to the cent) and takes off the amount paid exactly: the
    // remainder is that, not its double's neighbour, and a tenth of a cent decides.
    void listRemainderIsExact_data()
    {
        // The rate column is 0 for euros; the test then passes a rate of 1.
        QTest::addColumn<QList<double>>("args"); // price, discount, gst, paid, rate (0: euros)
        // The remainder in ten-thousandths: 846 is 0,0846.
        QTest::addColumn<qint64>("remainder");   // ten-thousandths
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("paid");
        using L = QList<double>;
        // 2.731,945 of discount prints 2.731,95; its tax 232,21: 2.964,15 in all.
        QTest::newRow("a discount tie rounds away from zero")
            << L{5463.89013671875, 50, 8.5, 2964.0654296875, 0} << qint64(846) << 0.0 << true;
        // 12.991,2734375 prints 12.991,27; its 10 % tax 1.299,13 makes 14.290,40, and less the
        // paid 14.290,3056640625 leaves 0,0943…, 943 ten-thousandths and nothing owed.
        QTest::newRow("0.0943 with tax is nothing")
            << L{12991.2734375, 0, 10, 14290.3056640625, 0} << qint64(943) << 0.0 << true;
        // 13.563,84 less 12,5 % (1.695,48) is 11.868,36; its tax 2.373,67 makes 14.242,03, and
        // less paid leaves 0,1052, owed as 0,11.
        QTest::newRow("0.1052 with discount and tax")
            << L{13563.837890625, 12.5, 20, 14241.9248046875, 0} << qint64(1052) << 0.11 << false;
        QTest::newRow("0.1067 with 8 % tax")
            << L{7605.224609375, 10, 8, 7392.17333984375, 0} << qint64(1067) << 0.11 << false;
        // The price prints as 100,05, so 0,05 remains: 500 ten-thousandths and nothing owed.
        QTest::newRow("a price of 100.045 prints 100,05")
            << L{100.045, 0, 0, 100, 0} << qint64(500) << 0.0 << true;
        QTest::newRow("dinars: 0.002 EUR at 80")
            << L{100, 0, 0, 99.998, 80} << qint64(1600) << 0.16 << false;
        // 256,3755 × 117,25 is 30.060,027…, printed 30.060,03; 256 × 117,25 is 30.016,00, leaving
        // 44,03.
        QTest::newRow("dinars: price times 117.25, to the cent")
            << L{256.3755, 0, 0, 256, 117.25} << qint64(440300) << 44.03 << false;
    }
    void listRemainderIsExact()
    {
        QFETCH(QList<double>, args);
        const bool dinars = args[4] != 0;
        const Owed o = Money::owedOfStored(args[0], float(args[1]), float(args[2]), args[3], dinars,
                                           dinars ? float(args[4]) : 1.0f);
        // units counts ten-thousandths of the shown currency and is compared as a whole number.
        QTEST(qint64(o.remainder.units), "remainder");
        QTEST(o.amount, "amount");
        QTEST(o.paid, "paid");
    }

    // The money type's arithmetic at its ends (10^30): kept there, never wrapped; an
    // amount inside them is exact to the cent, a qint64 of units or not.
    void moneyKeepsToItsEnds_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<QString>("centsOfA");
        const QString end = "1.000.000.000.000.000.000.000.000.000.000,00";
        // 8.000 less -10^31 goes past the end and is held there; the cents of 8.000 stay 8.000,00.
        QTest::newRow("an amount less a debt") << 8000.0 << -1e31 << end << "8.000,00";
        // An amount beyond the end is held at the end too, in the difference and in cents.
        QTest::newRow("the end less a debt") << 1e31 << -1e31 << end << end;
        QTest::newRow("a debt less the end") << -1e31 << 1e31 << "-" + end << "-" + end;
        // Half a cent rounds away from zero in both directions, 1,235 to 1,24 and -1,235 to -1,24.
        QTest::newRow("half a cent up") << 1.235 << 0.0 << "1,24"
                                        << "1,24";
        QTest::newRow("half a cent down") << -1.235 << 0.0 << "-1,24"
                                          << "-1,24";
        // 10^16 in ten-thousandths is 10^20, past a qint64's about 9,2 × 10^18, yet 10^16 less
        // 0,01 is still exact.
        QTest::newRow("past a qint64 of units") << 1e16 << 0.01 << "9.999.999.999.999.999,99"
                                                << "10.000.000.000.000.000,00";
    }
    void moneyKeepsToItsEnds()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        const Money::Amount x = Money::Amount::of(a);
        QTEST((x - Money::Amount::of(b)).text(), "difference");
        QTEST(x.cents().text(), "centsOfA");
    }

    // Closing the parts list: a stored price that shows the total stays as it is; any
    // other becomes the total in euros, in its shortest form, which shows the total again.
    void priceFromPartsTotal_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("total");
        QTest::addColumn<float>("rate");    // 0: euros shown
        QTest::addColumn<QString>("price"); // "" when the stored price stays
        // 256,3755 × 80 is 20.510,04, the total itself, so the stored price stays.
        QTest::newRow("dinars at 80: shows the total") << 256.3755 << 20510.04 << 80.0f << "";
        QTest::newRow("dinars at 117.25: still shows it") << 256.3755 << 30060.03 << 117.25f << "";
        QTest::newRow("euros: shows it") << 256.3755 << 256.38 << 0.0f << "";
        // A total of 20.510,12 is not what the stored price shows, so the price becomes 20.510,12
        // / 80 = 256,3765.
        QTest::newRow("dinars at 80: a new total") << 256.3755 << 20510.12 << 80.0f << "256.3765";
        // 30.060,03 / 117,25 is 256,37552238806…; a stored 100 shows 11.725,00, so it is replaced.
        QTest::newRow("dinars at 117.25: a new total")
            << 100.0 << 30060.03 << 117.25f << "256.375522388060";
        // 365.431,98 / 80 = 4.567,89975, its shortest form.
        QTest::newRow("large total in dinars") << 0.0 << 365431.98 << 80.0f << "4567.89975";
        QTest::newRow("euros: a new total") << 1.0 << 256.38 << 0.0f << "256.38";
        // With no parts the total is 0 and the price becomes 0.
        QTest::newRow("no parts") << 12.5 << 0.0 << 80.0f << "0";
    }
    void priceFromPartsTotal()
    {
        QFETCH(double, stored);
        QFETCH(double, total);
        QFETCH(float, rate);
        QFETCH(QString, price);
        const bool dinars = rate != 0;
        const std::optional<double> p = ServiceMoney::priceFromPartsTotal(
            stored, Money::Amount::of(total), dinars, dinars ? rate : 1.0f);
        // No value means the stored price stays.
        QCOMPARE(p.has_value(), !price.isEmpty());
        if (!p)
            return;
        // Exact double equality with the double nearest the row's decimal text.
        QCOMPARE(*p, price.toDouble()); // to the last bit
        // It shows the total again.
        QCOMPARE(Money::shown(*p, dinars, rate).text(), Money::Amount::of(total).text());
    }

    void liveTotal_data()
    {
        QTest::addColumn<QStringList>("boxes"); // price, discount, gst, paid
        QTest::addColumn<QString>("total");
        QTest::newRow("all four") << QStringList{"100", "10", "18", "50"} << "56,20";
        // OK stores an empty tax box as 0, and an empty box of any kind adds nothing.
        QTest::newRow("empty tax is no tax") << QStringList{"100", "", "", ""} << "100,00";
        // A tax that is no number adds no tax, like an empty box.
        QTest::newRow("tax not a number is no tax") << QStringList{"100", "", "x", ""} << "100,00";
        QTest::newRow("tax 0") << QStringList{"100", "", "0", ""} << "100,00";
        // The live total keeps a negative remainder.
        QTest::newRow("negative stays") << QStringList{"100", "", "0", "150"} << "-50,00";
        // A remainder of 0,05 is shown, though the list counts it as nothing.
        QTest::newRow("small stays") << QStringList{"100", "", "0", "99,95"} << "0,05";
        // A price that is no number counts as 0.
        QTest::newRow("not a number is 0") << QStringList{"x", "", "0", ""} << "0,00";
        QTest::newRow("grouped price") << QStringList{"1.234,50", "", "0", ""} << "1.234,50";
        // 10^20 is refused as a price, so it counts as 0 and only the -50 of the paid amount is
        // left.
        QTest::newRow("a price OK refuses is 0") << QStringList{"1e20", "", "0", "50"} << "-50,00";
        // That price needs more digits than a double keeps, so it counts as 0 too.
        QTest::newRow("a price a double does not keep is 0")
            << QStringList{"99.999.999.999.999,99", "", "0", "50"} << "-50,00";
        // One para past 100.000.000.000.000 is refused the same way.
        QTest::newRow("a para past the largest is refused")
            << QStringList{"100.000.000.000.000,01", "", "0", "50"} << "-50,00";
        // Past a Single's seven digits every digit counts.
        QTest::newRow("large with tax")
            << QStringList{"1234567,89", "0", "20", "0"} << "1.481.481,47";
        // 10^14 plus 18 % is 1,18 × 10^14; less a paid -10^14 makes 2,18 × 10^14.
        QTest::newRow("the largest with tax, all paid")
            << QStringList{"100.000.000.000.000", "", "18", "-100.000.000.000.000"}
            << "218.000.000.000.000,00";
        // Near the largest amount, 99.411.164.733.880,80 less 0,01 keeps every cent.
        QTest::newRow("near the largest, to the cent")
            << QStringList{"99411164733880,8", "", "", "0,01"} << "99.411.164.733.880,79";
    }
    void liveTotal()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, total);
        // Euros, so the rate passed is 1.
        QCOMPARE(
            ServiceMoney::liveTotal(boxes[0], boxes[1], boxes[2], boxes[3], false, 1.0f).text(),
            total);
    }

    // The live figure for the dialog's boxes is what the services list shows owed once OK
    // has stored them (before the list settles it), in euros and in dinars.
    void liveTotalIsTheListsRemainder_data()
    {
        QTest::addColumn<QStringList>("boxes"); // price, discount, gst, paid
        QTest::addColumn<float>("rate");        // 0: euros
        QTest::addColumn<QString>("total");
        using S = QStringList;
        // 1.234.567,89 plus 20 % is 1.481.481,468, 1.481.481,47; the next row types the same boxes
        // in dinars at 117,25 and expects the same figure.
        QTest::newRow("euros, VAT 20") << S{"1234567,89", "0", "20", "0"} << 0.0f << "1.481.481,47";
        QTest::newRow("dinars at 117.25, VAT 20")
            << S{"1234567,89", "0", "20", "0"} << 117.25f << "1.481.481,47";
        // 123.456,78 less 10 % is 111.111,10, plus 20 % 133.333,32; less 1.000 leaves 132.333,32.
        QTest::newRow("dinars, discount, tax and paid")
            << S{"123.456,78", "10", "20", "1.000,00"} << 117.25f << "132.333,32";
        QTest::newRow("dinars at 80") << S{"100", "10", "18", "50"} << 80.0f << "56,20";
        QTest::newRow("euros near the largest")
            << S{"99.999.999.999.999,9", "", "18", ""} << 0.0f << "117.999.999.999.999,88";
        QTest::newRow("dinars near the largest")
            << S{"99.999.999.999.999,8", "", "", "0,01"} << 117.25f << "99.999.999.999.999,79";
        // 2.500 against 3.000 paid gives -500,00: the remainder is not held at 0.
        QTest::newRow("overpaid") << S{"2500", "", "", "3.000"} << 117.25f << "-500,00";
        // Far up in dinars a stored euro amount shows as typed to the cent only: the live
        // figure is the list's, from the price as it prints.
        QTest::newRow("dinars far up, as the list works it out")
            << S{"100.000.000.000.000", "", "", "99.999.999.999.999,9"} << 117.25f << "0,10";
    }
    void liveTotalIsTheListsRemainder()
    {
        QFETCH(QStringList, boxes);
        QFETCH(float, rate);
        QFETCH(QString, total);
        const bool dinars = rate != 0;
        // Turns a box's text into the stored euro double as OK does, through
        // DetailsValidation::money then Money::stored; qFatal stops the run when a row's text
        // cannot be stored, since the table holds only storable amounts.
        const auto stored = [&](const QString& text) {
            const std::optional<Money::Typed> t = DetailsValidation::money(text);
            const std::optional<double> v = t ? Money::stored(*t, dinars, rate) : std::nullopt;
            if (!v)
                qFatal("%s is not kept", qPrintable(text));
            return *v;
        };
        // The discount and tax are parsed by DetailsValidation::amount and dereferenced, so every
        // row's discount and tax box must parse, empty ones included.
        const Money::Owed listed = Money::owedOfStored(
            stored(boxes[0]), *DetailsValidation::amount(boxes[1]),
            *DetailsValidation::amount(boxes[2]), stored(boxes[3]), dinars, rate);
        // The list's remainder, before the list settles it, must print as the row's figure.
        QCOMPARE(listed.remainder.text(), total);
        const Money::Amount live =
            ServiceMoney::liveTotal(boxes[0], boxes[1], boxes[2], boxes[3], dinars, rate);
        // Equality of the Amount values themselves, not only of their texts.
        QVERIFY2(live == listed.remainder, qPrintable(live.text()));
    }

    // What OK stores of a typed amount: the decimal typed, in dinars its euro value at a
    // double's full precision, shown as typed again; never anything past the largest
    // amount, and nothing a double cannot keep as typed.
    void typedAmountsAreStoredAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("rate"); // 0: euros
        // "": refused; else the euro value stored, to its last bit (in dinars the double
        // nearest the typed amount divided by the rate).
        QTest::addColumn<QString>("stored");
        // In euros the stored value is the typed decimal itself.
        QTest::newRow("euros") << "123.456,78" << 0.0f << "123456.78";
        QTest::newRow("euros, past a Single") << "1234567,89" << 0.0f << "1234567.89";
        QTest::newRow("euros, the largest") << "100.000.000.000.000" << 0.0f << "100000000000000";
        QTest::newRow("euros, the largest below 0")
            << "-100.000.000.000.000,00" << 0.0f << "-100000000000000";
        QTest::newRow("euros, 15 digits near the largest")
            << "99999999999999,9" << 0.0f << "99999999999999.9";
        // 99.999.999.999.999,99 has 16 significant digits; no double keeps that cent, so the
        // amount is refused.
        QTest::newRow("euros, a cent a double does not hold") << "99999999999999,99" << 0.0f << "";
        // Nineteen decimals are more than a double keeps, so the amount is refused though it is
        // small.
        QTest::newRow("euros, more digits than a double holds")
            << "0,1234567890123456789" << 0.0f << "";
        // 123.456,78 / 117,25 = 1.052,93628997867…, kept at a double's full precision.
        QTest::newRow("dinars at 117.25") << "123.456,78" << 117.25f << "1052.9362899786781";
        QTest::newRow("dinars, the largest")
            << "100.000.000.000.000" << 117.25f << "852878464818.76331";
        // No euro double shows 99.999.999.999.999,7 again at 117,25, so it is refused.
        QTest::newRow("dinars, no euro double shows it") << "99999999999999,7" << 117.25f << "";
    }
    void typedAmountsAreStoredAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(float, rate);
        QFETCH(QString, stored);
        const bool dinars = rate != 0;
        const std::optional<Money::Typed> t = DetailsValidation::money(typed);
        // Every row's text parses; only storing may refuse it.
        QVERIFY(t);
        const std::optional<double> v = Money::stored(*t, dinars, rate);
        // Seventeen significant digits tell any two doubles apart, so equal texts mean the same
        // double.
        QCOMPARE(v ? QString::number(*v, 'g', 17) : QString(),
                 stored.isEmpty() ? QString() : QString::number(stored.toDouble(), 'g', 17));
        // A stored value, shown again in the box's currency, prints as the typed amount does.
        if (v) // shown as typed
            QCOMPARE(Money::shown(*v, dinars, rate).text(), Money::Amount::of(t->value).text());
    }

    // --- The state rule.
    void state_data()
    {
        QTest::addColumn<QString>("finished");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("key");
        // Paid 120 matches 100 plus 20 % tax, so the service is paid; a finish on 1990-01-01
        // counts as finished.
        QTest::newRow("finished, paid") << "1990-01-01 00:00:00" << 120.0 << "FinishedPayed";
        QTest::newRow("finished, owed") << "2024-03-04 16:00:00" << 0.0 << "FinishedNotPayed";
        // A finish on 1989-12-31, like 1899-12-31 below, counts as no finish.
        QTest::newRow("1989 is not finished, paid")
            << "1989-12-31 00:00:00" << 120.0 << "NotFinishedPayed";
        QTest::newRow("never set, owed") << "1899-12-31 00:00:00" << 0.0 << "NotFinishedNotPayed";
    }
    void state()
    {
        QFETCH(QString, finished);
        QFETCH(double, paid);
        QFETCH(QString, key);
        // Arguments: id, start, due (none here), finish, price, discount, tax, paid, kinds of
        // work, comments, dinars flag and rate.
        const ServiceRow r = ServiceRow::fromValues(7, QStringLiteral("2024-01-01 00:00:00"), {},
                                                    finished, 100, 0, 20, paid, "1", "", false, 80);
        QCOMPARE(r.stateKey, key);
        // The finished date shows only for a finished service.
        QCOMPARE(r.texts[ServiceRow::Finished].isEmpty(), key.startsWith(QLatin1String("Not")));
    }

    void withPaid()
    {
        // withPaid swaps only the paid half of the key and keeps the finished half.
        QCOMPARE(ServiceState::withPaid("FinishedPayed", false),
                 QStringLiteral("FinishedNotPayed"));
        QCOMPARE(ServiceState::withPaid("FinishedNotPayed", true), QStringLiteral("FinishedPayed"));
        QCOMPARE(ServiceState::withPaid("NotFinishedPayed", false),
                 QStringLiteral("NotFinishedNotPayed"));
        QCOMPARE(ServiceState::withPaid("NotFinishedNotPayed", true),
                 QStringLiteral("NotFinishedPayed"));
    }

    // --- The row of a service.
    void row_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<QString>("line");
        // The line is "K" and the id, the three dates, price, discount, tax, paid, state key, then
        // the kinds of work and the comments joined by "##"; in these rows a time of day shows
        // only when it is not midnight.
        QTest::newRow("euros")
            << false
            << "K1|1.3.2024. 09:30|5.3.2024.|4.3.2024. 16:00|100,00|10|20|108,00|"
               "FinishedPayed|1|3##Zamena procesora";
        // In dinars the amounts are 100 × 80 = 8.000,00 and 108 × 80 = 8.640,00; discount and tax
        // stay as percentages.
        QTest::newRow("dinars") << true
                                << "K1|1.3.2024. 09:30|5.3.2024.|4.3.2024. 16:00|8.000,00|10|20|"
                                   "8.640,00|FinishedPayed|1|3##Zamena procesora";
    }
    void row()
    {
        QFETCH(bool, dinars);
        QFETCH(QString, line);
        // 100 less 10 % plus 20 % is 108, all paid, so the state is FinishedPayed.
        const ServiceRow r = ServiceRow::fromValues(
            1, QStringLiteral("2024-03-01 09:30:00"), QStringLiteral("2024-03-05 00:00:00"),
            QStringLiteral("2024-03-04 16:00:00"), 100, 10, 20, 108, QStringLiteral("1|3"),
            QStringLiteral("Zamena procesora"), dinars, 80);
        QCOMPARE(r.line(), line);
    }

    void rowEmptyDates()
    {
        // A due date of 1989-12-31 and a null finish both show as empty texts.
        const ServiceRow r = ServiceRow::fromValues(3, QStringLiteral("2024-06-01 00:00:00"),
                                                    QStringLiteral("1989-12-31 00:00:00"),
                                                    QVariant(), 0, 0, 20, 0, "1", "", false, 80);
        QCOMPARE(r.texts.mid(0, 3), (QStringList{"1.6.2024.", "", ""}));
        QCOMPARE(r.stateKey, QStringLiteral("NotFinishedNotPayed"));
        // The tag is the kinds of work, "##", then the comments, here empty.
        QCOMPARE(r.tag, QStringLiteral("1##"));
    }

    // --- Kinds of work.
    void typesText_data()
    {
        QTest::addColumn<QList<bool>>("checked");
        QTest::addColumn<QString>("text");
        // Row i is kind i + 1; the first row counts only when no other is ticked, so first and
        // third give "3".
        QTest::newRow("first and third") << QList<bool>{true, false, true} << "3";
        QTest::newRow("first only") << QList<bool>{true, false, false} << "1";
        // With none ticked the first kind, "1", is still stored.
        QTest::newRow("none") << QList<bool>{false, false, false} << "1";
        QTest::newRow("fourth only") << QList<bool>{false, false, false, true} << "4";
        // Several kinds are joined by "|": rows 2 and 4 give "3|5", and row 0 is dropped.
        QTest::newRow("rows 0 2 4") << QList<bool>{true, false, true, false, true} << "3|5";
        QTest::newRow("second and third") << QList<bool>{false, true, true} << "2|3";
    }
    void typesText()
    {
        QFETCH(QList<bool>, checked);
        QFETCH(QString, text);
        QCOMPARE(ServiceTypesText::build(checked), text);
    }

    void typeNames()
    {
        const QStringList names{"", "a", "b", "c", "d", "e"};
        // names looks each number up by index in the names list and joins the names with "\r\n".
        QCOMPARE(ServiceTypesText::names("3|5", names), QStringLiteral("c\r\ne"));
        QCOMPARE(ServiceTypesText::names("", names), QString());
        // Numbers with no name and text that is no number are dropped.
        QCOMPARE(ServiceTypesText::names("9|x|2", names), QStringLiteral("b"));
        // rowsOf turns kind numbers into row indexes below the given count: 2 is row 1, while x
        // and 99 are dropped.
        QCOMPARE(ServiceTypesText::rowsOf("2|x|99", 5), QList<int>{1});
        // parse splits at the first "##" only, so later "##" stay in the comments.
        QCOMPARE(ServiceTag::parse("3|5##Ne radi ## dobro").comments,
                 QStringLiteral("Ne radi ## dobro"));
        QCOMPARE(ServiceTag::parse("##").types, QString());
    }

    // --- Sorting.
    void headerClicks()
    {
        ServiceSort::State s;
        // A first click on a field sorts it ascending, the next descending, the third ascending
        // again.
        s = ServiceSort::afterHeaderClick(s, "Price");
        QCOMPARE(ServiceSort::orderBy(s), QStringLiteral(" ORDER BY Price ASC"));
        s = ServiceSort::afterHeaderClick(s, "Price");
        QCOMPARE(ServiceSort::orderBy(s), QStringLiteral(" ORDER BY Price DESC"));
        s = ServiceSort::afterHeaderClick(s, "Price");
        QCOMPARE(s.order, QStringLiteral("ASC"));
        // A newly clicked field starts ascending.
        s = ServiceSort::afterHeaderClick(s, "Discount");
        QCOMPARE(ServiceSort::orderBy(s), QStringLiteral(" ORDER BY Discount ASC"));
        // The default field sorts descending on its first click.
        QCOMPARE(ServiceSort::afterHeaderClick({}, "ServiceStarted").order, QStringLiteral("DESC"));
        // A field that is not a known column leaves the state as it was.
        QCOMPARE(ServiceSort::afterHeaderClick(s, "ID; DROP TABLE Services"), s);
    }

    void guard_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("orderBy");
        // orderBy accepts only "ASC" or "DESC" exactly; any other order becomes ASC.
        QTest::newRow("stored sort") << true << "Paid"
                                     << "DESC"
                                     << " ORDER BY Paid DESC";
        QTest::newRow("order in small letters") << true << "GST"
                                                << "desc"
                                                << " ORDER BY GST ASC";
        QTest::newRow("unknown order") << true << "GST"
                                       << "1; DELETE"
                                       << " ORDER BY GST ASC";
        // An unknown field, or a known one in the wrong case, falls back to ServiceStarted with
        // the given order.
        QTest::newRow("unknown field") << true << "Price; DROP TABLE Services"
                                       << "DESC"
                                       << " ORDER BY ServiceStarted DESC";
        QTest::newRow("field in wrong case") << true << "price"
                                             << "ASC"
                                             << " ORDER BY ServiceStarted ASC";
        // Not sorted gives no ORDER BY at all.
        QTest::newRow("not sorted") << false << "Paid"
                                    << "DESC"
                                    << "";
    }
    void guard()
    {
        QFETCH(bool, sorted);
        QFETCH(QString, field);
        QFETCH(QString, order);
        QFETCH(QString, orderBy);
        // The State members in order: sorted, field, order.
        QCOMPARE(ServiceSort::orderBy(ServiceSort::State{sorted, field, order}), orderBy);
    }

    void recordSource()
    {
        ServiceSort::State s{true, "Price", "DESC"};
        // baseQuery puts the first number into the table name and the second into the MachineID
        // condition.
        const QString base = ServiceSort::baseQuery(3, 12);
        QCOMPARE(base, QStringLiteral("SELECT * FROM QDServices3 WHERE MachineID=12"));
        // A trailing ORDER BY clause and its extra spaces give way to the state's clause.
        QCOMPARE(ServiceSort::recordSource(base + "  ORDER BY Paid ASC   ", s),
                 base + " ORDER BY Price DESC");
        // A default state leaves the query as given.
        QCOMPARE(ServiceSort::recordSource(base, {}), base);
        // 0 and -1 go into the text unchanged.
        QCOMPARE(ServiceSort::baseQuery(0, -1),
                 QStringLiteral("SELECT * FROM QDServices0 WHERE MachineID=-1"));
    }

    // --- Dates.
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("back"); // "" when it is no date
        QTest::newRow("four-digit year") << "14.12.2026."
                                         << "14.12.2026.";
        // A two-digit year 24 becomes 2024, and text() writes the date with a trailing dot.
        QTest::newRow("two-digit year") << "1.3.24"
                                        << "1.3.2024.";
        // A time of day is kept and written after the date.
        QTest::newRow("with time") << "1.3.2024. 09:30"
                                   << "1.3.2024. 09:30";
        // 31 February, letters or an empty text give no date.
        QTest::newRow("impossible day") << "31.02.2005."
                                        << "";
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, back);
        const auto d = ServiceDates::parse(text);
        QCOMPARE(d ? ServiceDates::text(*d) : QString(), back);
    }

    // A discount is a part of the price: at most 100 %, refused above it by a message
    // that names it.
    void discountIsAtMost100_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "-": refused
        // An empty discount is stored as 0.
        QTest::newRow("none") << ""
                              << "0";
        QTest::newRow("all of the price") << "100"
                                          << "100";
        QTest::newRow("a part") << "12,5"
                                << "12,5";
        // Any amount above 100, even by a hundredth, is refused.
        QTest::newRow("just above") << "100,01"
                                    << "-";
        // 125 is refused, not read as 12,5.
        QTest::newRow("the digits of 12.5") << "125"
                                            << "-";
        QTest::newRow("far above") << "1e20"
                                   << "-";
        QTest::newRow("no number") << "x"
                                   << "-";
    }
    void discountIsAtMost100()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        DetailsValidation::Boxes b;
        // A valid start and price, so the discount is the only box that can fail.
        b.start = "1.1.2024.";
        b.price = "2500";
        b.discount = typed;
        const auto r = DetailsValidation::validate(b);
        // wrote says whether validation wrote the property; "-" stands for not written.
        QCOMPARE(r.wrote("Discount") ? r.value("Discount") : QStringLiteral("-"), stored);
        QCOMPARE(r.ok, stored != "-");
        if (r.ok)
            return;
        // 6 is the discount's box number in the dialog.
        QCOMPARE(r.fieldIndex, 6);
        // A text that is no number gets its own message, any other refusal the 100 % one.
        QCOMPARE(r.errorText, typed == "x" ? QStringLiteral("Discount must be a valid nuber.")
                                           : QStringLiteral("Discount must not be a number "
                                                            "greater than 100%."));
    }

    // --- The dialog's checks.
    void validation_data()
    {
        QTest::addColumn<QStringList>("boxes"); // start, due, finished, price, paid, discount, gst
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<int>("fieldIndex");
        QTest::addColumn<QStringList>("stored"); // the seven properties ("-" not written)
        using S = QStringList;
        // A two-digit year comes back in full, an empty paid amount becomes 0 and an empty due
        // date stays empty.
        QTest::newRow("all good") << S{"1.3.2024.", "", "4.3.24", "100", "", "10", "18"}
                                  << QList<int>{} << -1
                                  << S{"1.3.2024.", "", "4.3.2024.", "100", "0", "10", "18"};
        // Start, price and tax fail at once, each with its message in box order, and the field
        // index is the start box, 0; the boxes that pass are still written.
        QTest::newRow("three at once")
            << S{"abc", "", "", "x", "", "", "150"} << QList<int>{301, 304, 309} << 0
            << S{"-", "", "", "-", "0", "0", "-"};
        // A start of spaces only is no date.
        QTest::newRow("blank start") << S{"   ", "", "", "", "", "", ""} << QList<int>{301} << 0
                                     << S{"-", "", "", "0", "0", "0", "0"};
        // The first failing box, the due date, gives field index 1.
        QTest::newRow("bad due and finished")
            << S{"1.1.2024.", "31.02.2005.", "x", "", "", "", ""} << QList<int>{302, 303} << 1
            << S{"1.1.2024.", "-", "-", "0", "0", "0", "0"};
        // Group dots go, the decimal comma stays.
        QTest::newRow("grouped price and comma tax")
            << S{"1.1.2024.", "", "", "1.234,50", "50,5", "15", "99,9"} << QList<int>{} << -1
            << S{"1.1.2024.", "", "", "1234,5", "50,5", "15", "99,9"};
        // A tax of 100 is refused with 309 at box 8.
        QTest::newRow("tax 100") << S{"1.1.2024.", "", "", "", "", "", "100"} << QList<int>{309}
                                 << 8 << S{"1.1.2024.", "", "", "0", "0", "0", "-"};
        // Paid, discount and tax that are no numbers give 305, 306 and 308; the paid box, 7, comes
        // first.
        QTest::newRow("bad paid, discount, tax")
            << S{"1.1.2024.", "", "", "", "a", "b", "c"} << QList<int>{305, 306, 308} << 7
            << S{"1.1.2024.", "", "", "0", "-", "-", "-"};
        // Amounts the money type holds with room for the tax, and no more.
        QTest::newRow("price beyond the largest amount")
            << S{"1.1.2024.", "", "", "1e20", "", "", ""} << QList<int>{311} << 5
            << S{"1.1.2024.", "", "", "-", "0", "0", "0"};
        // 10^14 either way is the largest amount taken, stored as plain digits.
        QTest::newRow("the largest amounts")
            << S{"1.1.2024.", "", "", "100.000.000.000.000", "-100.000.000.000.000", "", ""}
            << QList<int>{} << -1
            << S{"1.1.2024.", "", "", "100000000000000", "-100000000000000", "0", "0"};
        // One para beyond either way gives 311 for the price and 312 for the paid amount.
        QTest::newRow("a para beyond either way")
            << S{"1.1.2024.", "", "", "-100.000.000.000.000,01", "100.000.000.000.000,01", "", ""}
            << QList<int>{311, 312} << 5 << S{"1.1.2024.", "", "", "-", "-", "0", "0"};
        // Beyond by less than a para, on a digit a double loses, is refused all the same.
        QTest::newRow("beyond on a digit a double loses")
            << S{"1.1.2024.", "", "", "", "100000000000000,001", "", ""} << QList<int>{312} << 7
            << S{"1.1.2024.", "", "", "0", "-", "0", "0"};
        // Trailing zeros go: 0,10 is stored as 0,1.
        QTest::newRow("amounts as typed, past a Single")
            << S{"1.1.2024.", "", "", "1.234.567,89", "0,10", "", ""} << QList<int>{} << -1
            << S{"1.1.2024.", "", "", "1234567,89", "0,1", "0", "0"};
        // Cents a double does not keep get their own messages, 1061 and 1062.
        QTest::newRow("cents a double does not keep")
            << S{"1.1.2024.", "", "", "99.999.999.999.999,99", "-99999999999999,99", "", ""}
            << QList<int>{1061, 1062} << 5 << S{"1.1.2024.", "", "", "-", "-", "0", "0"};
        // A tax is not held to the amount limits: -10^20 is stored as "-1e+20".
        QTest::newRow("a tax is no amount")
            << S{"1.1.2024.", "", "", "", "", "", "-1e20"} << QList<int>{} << -1
            << S{"1.1.2024.", "", "", "0", "0", "0", "-1e+20"};
    }
    void validation()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QList<int>, messages);
        QFETCH(int, fieldIndex);
        QFETCH(QStringList, stored);
        DetailsValidation::Boxes b;
        b.start = boxes[0];
        b.due = boxes[1];
        b.finished = boxes[2];
        b.price = boxes[3];
        b.paid = boxes[4];
        b.discount = boxes[5];
        b.gst = boxes[6];
        b.comments = "opis";
        // Rows 1 and 2 ticked give "2|3", checked at the end.
        b.checked = {false, true, true};
        const auto r = DetailsValidation::validate(b);
        QCOMPARE(r.messages, messages);
        QCOMPARE(r.ok, messages.isEmpty());
        QCOMPARE(r.fieldIndex, fieldIndex);
        // The error text has a line per message, and one line when there is none.
        QCOMPARE(r.errorText.split("\r\n").size(), std::max<qsizetype>(messages.size(), 1));
        // Property names in the order of the stored column.
        const char* names[] = {"ServiceStarted",
                               "ServiceToBeFinished",
                               "ServiceFinished",
                               "Price",
                               "Paid",
                               "Discount",
                               "GST"};
        for (int i = 0; i < 7; ++i) {
            const QString n = QLatin1String(names[i]);
            QCOMPARE(r.wrote(n) ? r.value(n) : QStringLiteral("-"), stored[i]);
        }
        QCOMPARE(r.value("ServiceTypes"), QStringLiteral("2|3"));
        QCOMPARE(r.value("Comments"), QStringLiteral("opis"));
        // Message 301 gives an example date, here the day init fixes the clock to.
        if (messages.contains(301))
            QVERIFY(r.errorText.contains(QStringLiteral("e.g. 14.12.2026.")));
    }
};

DORVANEL_TEST_MAIN(TestServiceRules)
#include "tst_servicerules.moc"
