/*
 * Tests the number, money, date and text-file helpers of Formats, Money, Clock and TextFile.
 * Rounding to the cent goes half away from zero, including halves a double holds just below, over
 * every amount up to 2,147,483,647.99. Money, dates and times must match what QLocale writes in
 * every locale Qt knows. The Money helpers turn doubles into digits over a power-of-ten scale, and
 * the tests pin how sums, Singles and typed text keep exactly the decimal a person wrote. Text
 * files are written as UTF-8 with CR LF line ends and padded columns counted in UTF-16 units.
 */
#include "money/Decimal.h"
#include "shell/core/Clock.h"
#include "shell/core/Formats.h"
#include "shell/core/TextFile.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestMain.h"

#include "data/DbDate.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

class tst_Formats : public QObject
{
    Q_OBJECT

private slots:
    // Right to the cent, half away from zero: halves a double holds just below the half,
    // and whole amounts up to the largest the program holds, which no nudge may lift.
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::addColumn<QString>("money");
        QTest::newRow("half up") << 2.675 << 2.68 << QStringLiteral("2,68");
        QTest::newRow("half away from zero") << -2.675 << -2.68 << QStringLiteral("-2,68");
        // 1502.825 as a double lies just below the half, yet it must still round up to .83.
        QTest::newRow("half held below") << 1502.825 << 1502.83 << QStringLiteral("1.502,83");
        QTest::newRow("half held below, small") << 1.005 << 1.01 << QStringLiteral("1,01");
        QTest::newRow("half held exactly") << 0.125 << 0.13 << QStringLiteral("0,13");
        QTest::newRow("just below the half") << 2.67499 << 2.67 << QStringLiteral("2,67");
        QTest::newRow("groups") << 1234567.891 << 1234567.89 << QStringLiteral("1.234.567,89");
        QTest::newRow("zero") << 0.0 << 0.0 << QStringLiteral("0,00");
        QTest::newRow("below a cent") << 0.004 << 0.0 << QStringLiteral("0,00");
        QTest::newRow("half a cent") << 0.005 << 0.01 << QStringLiteral("0,01");
        // 62500 times 80 is exactly 5,000,000 and must not be nudged past it.
        QTest::newRow("62,500 EUR at rate 80")
            << 62500.0 * 80.0 << 5000000.0 << QStringLiteral("5.000.000,00");
        QTest::newRow("ten million") << 1e7 << 1e7 << QStringLiteral("10.000.000,00");
        QTest::newRow("product at rate")
            << 1234.567 * 80.0 << 98765.36 << QStringLiteral("98.765,36");
        // 2,147,483,647 is the largest int, so this is the largest amount with cents.
        QTest::newRow("largest amount")
            << 2147483647.99 << 2147483647.99 << QStringLiteral("2.147.483.647,99");
        QTest::newRow("largest, half below")
            << 2147483647.985 << 2147483647.99 << QStringLiteral("2.147.483.647,99");
        QTest::newRow("largest, negative")
            << -2147483647.99 << -2147483647.99 << QStringLiteral("-2.147.483.647,99");
        QTest::newRow("largest, below the half")
            << 2147483647.984 << 2147483647.98 << QStringLiteral("2.147.483.647,98");
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QFETCH(QString, money);
        // The expected texts group with "." and use "," for the decimal.
        QCOMPARE(Formats::round(value, 2), rounded);
        QCOMPARE(Formats::money(value), money);
    }

    // Every whole number of cents up to 2,147,483,647.99 stays as it is, and the amount
    // half a cent above it (as a double holds that decimal) rounds to the next cent:
    // the first thousands of cents, then a walk through the range that meets every
    // power of two.
    void roundingAcrossTheRange()
    {
        // 214748364799 cents is 2,147,483,647.99.
        constexpr qint64 top = Q_INT64_C(214748364799);
        QList<qint64> cents;
        for (qint64 c = 0; c < 5000; ++c)
            cents << c;
        // The step c/997 + 1 grows by about a tenth of a percent each time: 6 cents at 5000, about
        // 215 million near the top.
        for (qint64 c = 5000; c < top; c += c / 997 + 1)
            cents << c;
        // Bits 12 to 37, each ±3 cents; 2^37 cents is still below top, and clamp keeps the offsets
        // in range.
        for (int bit = 12; bit < 38; ++bit)
            for (qint64 d = -3; d <= 3; ++d)
                cents << std::clamp((Q_INT64_C(1) << bit) + d, qint64(0), top);
        cents << top - 1 << top;
        QStringList wrong;
        for (qint64 c : cents) {
            // For c = 12345 this gives "123.45"; half and below then read "123.455" and
            // "123.4549", and next is 123.46.
            const QString whole =
                QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
            const double exact = whole.toDouble();
            const double half = (whole + u'5').toDouble();
            const double below = (whole + u"49"_s).toDouble();
            const double next = double(c + 1) / 100.0;
            // Both signs are checked, since rounding half away from zero must be symmetric.
            if (Formats::round(exact, 2) != exact || Formats::round(-exact, 2) != -exact)
                wrong << whole;
            if (Formats::round(half, 2) != next || Formats::round(-half, 2) != -next)
                wrong << whole + u'5';
            if (Formats::round(below, 2) != exact)
                wrong << whole + u"49"_s;
        }
        // Only the first 20 failures are printed.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(u'\n')));
    }

    // Amounts are written without QLocale where the locale allows; in every locale Qt
    // knows the text must be QLocale's own.
    void moneyReadsAsTheLocaleWritesIt()
    {
        // The default locale is kept here and restored before the verdict, so a failure does not
        // leave the last locale in place.
        const QLocale before;
        const QList<double> amounts{0,    0.004,       2.675,     -2.675,       7.1,
                                    1000, 1234567.891, 55555.555, 987654321.99, -0.001};
        QStringList wrong;
        for (const QLocale& l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                         QLocale::AnyTerritory)) {
            QLocale::setDefault(l);
            // The reference is QLocale's own text of the rounded value with two decimals.
            for (double v : amounts)
                if (Formats::money(v) != l.toString(Formats::round(v, 2), 'f', 2))
                    wrong << l.name() + u' ' + Formats::money(v);
        }
        QLocale::setDefault(before);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(u'\n')));
    }

    // A double read as its decimal: the first 15 significant digits, trailing zeros
    // dropped.
    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<int>("scale");
        QTest::newRow("a tenth") << 0.1 << qint64(1) << 1;
        // digits times 10 to the minus scale: -2675 at scale 3 is -2.675, the decimal the double
        // was typed as, though it is held just below it.
        QTest::newRow("held below the half") << -2.675 << qint64(-2675) << 3;
        // A negative scale multiplies: 1 at -20 is 1e20.
        QTest::newRow("a whole number") << 1e20 << qint64(1) << -20;
        QTest::newRow("a Single's binary value")
            << double(0.7f) << Q_INT64_C(699999988079071) << 15;
        // The 18 digits round to 15, 123456789012346, scaled up by 10^3.
        QTest::newRow("past 15 digits") << 123456789012345678.0 << Q_INT64_C(123456789012346) << -3;
        QTest::newRow("zero") << 0.0 << qint64(0) << 0;
        // NaN, like zero, gives 0 digits at scale 0.
        QTest::newRow("not a number") << std::nan("") << qint64(0) << 0;
    }
    void decimals()
    {
        QFETCH(double, value);
        const Money::Decimal d = Money::decimal(value);
        QTEST(d.digits, "digits");
        QTEST(d.scale, "scale");
    }

    // Sums as a person writes them down, kept to 15 significant digits; compared to the
    // last bit, since a remainder of 1e-12 left in a stock never goes away.
    void decimalSums_data()
    {
        QTest::addColumn<QList<double>>("terms");
        QTest::addColumn<double>("sum");
        using L = QList<double>;
        QTest::newRow("10 less 0.1 less 9.9") << L{10, -0.1, -9.9} << 0.0;
        QTest::newRow("a tenth and two") << L{0.1, 0.2} << 0.3;
        QTest::newRow("123456.5 less three quarters")
            << L{123456.5, -0.25, -0.25, -0.25} << 123455.75;
        QTest::newRow("100000 less 0.005") << L{100000, -0.005} << 99999.995;
        QTest::newRow("and the 0.005 back") << L{100000, -0.005, 0.005} << 100000.0;
        QTest::newRow("24501 less 6135.554") << L{24501, -6135.554} << 18365.446;
        QTest::newRow("a Single's binary value as it is stored")
            << L{10, -double(0.7f)} << 9.30000001192093;
        // 123456789012345.5 has 16 significant digits; kept to 15 it rounds half away from zero to
        // 123456789012346.
        QTest::newRow("kept to 15 digits, half away from zero")
            << L{123456789012345, 0.5} << 123456789012346.0;
        QTest::newRow("negative, half away from zero")
            << L{-123456789012345, -0.5} << -123456789012346.0;
        // Rounding 999999999999999.5 carries into a sixteenth digit, giving 1e15.
        QTest::newRow("nines carried to a new digit") << L{999999999999999, 0.5} << 1e15;
        // Adding 1 to 1e20 changes no digit within the first 15, so the sum stays 1e20.
        QTest::newRow("far below the fifteenth digit") << L{1e20, 1} << 1e20;
        QTest::newRow("far above it") << L{1e-30, 5} << 5.0;
        QTest::newRow("tiny") << L{1e-300, 2e-300} << 3e-300;
    }
    void decimalSums()
    {
        QFETCH(QList<double>, terms);
        QFETCH(double, sum);
        double s = terms.takeFirst();
        for (double t : std::as_const(terms))
            s = Money::decimalSum(s, t);
        // Printing 17 significant digits makes the comparison exact to the last bit.
        QCOMPARE(QString::number(s, 'g', 17), QString::number(sum, 'g', 17));
    }

    // A Single as stored: the shortest decimal that reads back as it, never fewer
    // digits than that takes.
    void storedSingles_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<double>("stored");
        QTest::newRow("two decimals") << 1234.57f << 1234.57;
        QTest::newRow("a tenth") << 0.1f << 0.1;
        QTest::newRow("eight digits") << 123456.79f << 123456.79;
        QTest::newRow("eight digits, just above 1") << 1.0000001f << 1.0000001;
        // 16777217 is odd and past 2^24, so the float literal already holds 16777216.
        QTest::newRow("a whole number past 2^24") << 16777217.0f << 16777216.0;
        QTest::newRow("the largest") << 3.40282347e38f << 3.4028235e38;
        QTest::newRow("negative") << -0.7f << -0.7;
    }
    void storedSingles()
    {
        QFETCH(float, value);
        QFETCH(double, stored);
        QCOMPARE(QString::number(Money::storedSingle(value), 'g', 17),
                 QString::number(stored, 'g', 17));
        // The stored decimal must narrow back to the very same float.
        QCOMPARE(float(Money::storedSingle(value)), value);
    }

    // A stored quantity: a Single's binary value is the decimal typed; a decimal stays.
    void storedQuantities_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("quantity");
        QTest::newRow("a Single's 0.7") << double(0.7f) << 0.7;
        QTest::newRow("a Single's 123456.79") << double(123456.79f) << 123456.79;
        // 3.9300000667572 is a Single's 3.93 written to 14 digits, and it must still be recognised
        // as 3.93.
        QTest::newRow("a Single's 3.93 in 14 digits") << 3.9300000667572 << 3.93;
        QTest::newRow("0.7 as typed") << 0.7 << 0.7;
        QTest::newRow("a half") << 2.5 << 2.5;
        // 99999.995 is no Single's value, so it stays as it is.
        QTest::newRow("a decimal no Single holds") << 99999.995 << 99999.995;
        QTest::newRow("beyond a Single") << 1e300 << 1e300;
    }
    void storedQuantities()
    {
        QFETCH(double, stored);
        QFETCH(double, quantity);
        QCOMPARE(QString::number(Money::storedQuantity(stored), 'g', 17),
                 QString::number(quantity, 'g', 17));
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << QStringLiteral("12,5") << true << 12.5;
        QTest::newRow("keypad point") << QStringLiteral("12.5") << true << 12.5;
        // With both separators present, "." groups and "," is the decimal.
        QTest::newRow("groups") << QStringLiteral("1.234,5") << true << 1234.5;
        QTest::newRow("negative") << QStringLiteral("-3") << true << -3.0;
        QTest::newRow("letters") << QStringLiteral("12a") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
    }
    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double v = 0;
        QCOMPARE(Formats::parseNumber(text, v), ok);
        if (ok)
            QCOMPARE(v, value);
    }

    // A number read exactly as typed, whatever a double makes of it: the decimal, its
    // first 18 digits and whether more followed; the texts parseNumber reads, no others.
    // Written back plainly as a box shows it.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("plain");
        const QString sr = u"sr_Latn_RS"_s, en = u"en_US"_s;
        // In sr the groups are ".", and plain drops them and keeps the locale's ",".
        QTest::newRow("sr, groups") << sr << u"1.234.567,89"_s << true << Q_INT64_C(123456789) << 2
                                    << false << u"1234567,89"_s;
        // A lone "." reads as a decimal point even where "," is the separator; trailing zeros go,
        // so 125 at scale 1.
        QTest::newRow("sr, keypad point")
            << sr << u"12.50"_s << true << qint64(125) << 1 << false << u"12,5"_s;
        QTest::newRow("en, groups") << en << u"1,234,567.89"_s << true << Q_INT64_C(123456789) << 2
                                    << false << u"1234567.89"_s;
        // 9999999999999999 has 16 digits, more than a double keeps exactly, yet the typed decimal
        // holds them all.
        QTest::newRow("a cent a double does not hold")
            << en << u"99999999999999.99"_s << true << Q_INT64_C(9999999999999999) << 2 << false
            << u"99999999999999.99"_s;
        QTest::newRow("past the largest on the last digit")
            << en << u"100000000000000.001"_s << true << Q_INT64_C(100000000000000001) << 3 << false
            << u"100000000000000.001"_s;
        // Only the first 18 digits are kept, and cut records that more followed.
        QTest::newRow("more than 18 digits")
            << en << u"0.12345678901234567891"_s << true << Q_INT64_C(123456789012345678) << 18
            << true << u"0.123456789012345678"_s;
        QTest::newRow("leading and trailing zeros")
            << en << u"-000.0500"_s << true << qint64(-5) << 2 << false << u"-0.05"_s;
        // 1.5e3 is 15 scaled by 10^2, written plainly as 1500.
        QTest::newRow("an exponent")
            << en << u"1.5e3"_s << true << qint64(15) << -2 << false << u"1500"_s;
        // Negative zero becomes 0 at scale 0, and plain shows no sign.
        QTest::newRow("zero") << sr << u"-0,00"_s << true << qint64(0) << 0 << false << u"0"_s;
        QTest::newRow("letters") << sr << u"12a"_s << false << qint64(0) << 0 << false << u""_s;
        QTest::newRow("two commas")
            << sr << u"1,2,3"_s << false << qint64(0) << 0 << false << u""_s;
        QTest::newRow("empty") << en << u" "_s << false << qint64(0) << 0 << false << u""_s;
    }
    void typedNumbers()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, plain);
        const ScopedLocale inLocale(locale);
        // parseTyped and parseNumber must accept and refuse the same texts.
        const std::optional<Money::Typed> t = Formats::parseTyped(text);
        double v = 0;
        QCOMPARE(Formats::parseNumber(text, v), ok);
        QCOMPARE(t.has_value(), ok);
        if (!t)
            return;
        QTEST(t->value.digits, "digits");
        QTEST(t->value.scale, "scale");
        QTEST(t->cut, "cut");
        QCOMPARE(Formats::plain(t->value), plain);
        // The double parseNumber reads is the one nearest the decimal.
        QCOMPARE(Money::toDouble(t->value), v);
    }

    // A double at its full precision: the decimal typed comes back, every digit of a
    // double that no shorter decimal names.
    void shortestDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<int>("scale");
        // The shortest decimal is the 16-digit text typed, not a 15-digit rounding of it.
        QTest::newRow("as typed") << 99411164733880.8 << Q_INT64_C(994111647338808) << 1;
        QTest::newRow("a cent past 15 digits")
            << 12345678901234.56 << Q_INT64_C(1234567890123456) << 2;
        // A quotient needs 17 digits, since no shorter decimal reads back as the same double.
        QTest::newRow("a quotient") << 123456.78 / 117.25 << Q_INT64_C(10529362899786781) << 13;
        QTest::newRow("a Single's binary value")
            << double(0.7f) << Q_INT64_C(699999988079071) << 15;
        // 0.1 + 0.2 is 0.30000000000000004, 17 digits at scale 17.
        QTest::newRow("a sum") << 0.1 + 0.2 << Q_INT64_C(30000000000000004) << 17;
        QTest::newRow("not a number") << std::nan("") << qint64(0) << 0;
    }
    void shortestDecimals()
    {
        QFETCH(double, value);
        const Money::Decimal d = Money::shortest(value);
        QTEST(d.digits, "digits");
        QTEST(d.scale, "scale");
        // Any result with digits must read back as the same double; NaN gives 0 digits and is
        // skipped.
        if (d.digits != 0)
            QCOMPARE(Money::toDouble(d), value);
    }

    // An exact decimal as money, rounded half away from zero on its own digits, never
    // through a double: to the cent far beyond where a double's 15 digits end.
    void moneyOfDecimals_data()
    {
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("money");
        QTest::newRow("to the cent past 10^13")
            << Q_INT64_C(994111647338808) << 1 << u"99.411.164.733.880,80"_s;
        // 99999999999999.9995 rounds half up and carries through every nine to
        // 100,000,000,000,000,00.
        QTest::newRow("ten-thousandths, half up")
            << Q_INT64_C(999999999999999995) << 4 << u"100.000.000.000.000,00"_s;
        QTest::newRow("half away from zero, negative") << qint64(-12345) << 3 << u"-12,35"_s;
        // -0.004 rounds to zero and shows no minus sign.
        QTest::newRow("below a cent, negative") << qint64(-4) << 3 << u"0,00"_s;
        // 1 at scale -30 is 10^30, far past what a qint64 of cents can count.
        QTest::newRow("beyond a qint64 of cents")
            << qint64(1) << -30 << u"1.000.000.000.000.000.000.000.000.000.000,00"_s;
        QTest::newRow("far below a cent") << qint64(5) << 40 << u"0,00"_s;
    }
    void moneyOfDecimals()
    {
        QFETCH(qint64, digits);
        QFETCH(int, scale);
        QTEST(Formats::money(Money::Decimal{digits, scale}), "money");
    }

    // The one narrowing of a double to a Single: nothing beyond its range, where the
    // conversion is undefined.
    void singles_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("held");
        QTest::newRow("a percent") << 12.5 << true;
        QTest::newRow("the largest") << double(std::numeric_limits<float>::max()) << true;
        QTest::newRow("the largest below 0") << -double(std::numeric_limits<float>::max()) << true;
        // nextafter toward 1e300 gives the first double above the float maximum, which must be
        // refused.
        QTest::newRow("just past it")
            << std::nextafter(double(std::numeric_limits<float>::max()), 1e300) << false;
        QTest::newRow("far past it") << -1e300 << false;
        QTest::newRow("infinite") << double(INFINITY) << false;
        QTest::newRow("not a number") << std::nan("") << false;
    }
    void singles()
    {
        QFETCH(double, value);
        QFETCH(bool, held);
        const std::optional<float> f = Money::asSingle(value);
        QCOMPARE(f.has_value(), held);
        if (f)
            QCOMPARE(double(*f), value);
    }

    void datesHaveFourDigitYearsAndNeverSetIsEmpty()
    {
        const QString shown = Formats::date(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        QVERIFY2(shown.contains(QStringLiteral("2026")), qPrintable(shown));
        // The never-set date and a null QVariant both show as empty text.
        QVERIFY(Formats::date(DbDate::neverSet()).isEmpty());
        QVERIFY(Formats::date(QVariant()).isEmpty());
        QVERIFY(
            Formats::date(DbDate::toStored(QDate(2030, 1, 2))).contains(QStringLiteral("2030")));
    }

    // Dates and times are written without the locale's format interpreter where the
    // format allows; in every locale Qt knows the text must be the interpreter's, and a
    // date must read back as itself.
    void datesAndTimesReadAsTheLocaleWritesThem()
    {
        const QLocale before;
        const QList<QDate> dates{QDate(2026, 12, 14), QDate(1990, 1, 1),  QDate(2005, 3, 7),
                                 QDate(1899, 12, 31), QDate(2000, 2, 29), QDate(812, 6, 30)};
        const QList<QTime> times{QTime(9, 5, 0), QTime(23, 59, 59), QTime(0, 0, 1)};
        QStringList wrong;
        for (const QLocale& l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                         QLocale::AnyTerritory)) {
            QLocale::setDefault(l);
            for (const QDate& d : dates) {
                if (Formats::dateText(d) != l.toString(d, Formats::dateFormat()))
                    wrong << l.name() + u' ' + Formats::dateText(d) + u" / "_s +
                                 l.toString(d, Formats::dateFormat());
                // And every date written reads back as that date.
                if (Formats::parseDate(Formats::dateText(d)) != std::optional<QDate>(d))
                    wrong << l.name() + u' ' + Formats::dateText(d) + u" read back"_s;
            }
            for (const QTime& t : times)
                if (Formats::clock(t, true) != l.toString(t, u"HH:mm:ss"_s) ||
                    Formats::clock(t, false) != l.toString(t, u"HH:mm"_s))
                    wrong << l.name() + u' ' + Formats::clock(t, true);
        }
        QLocale::setDefault(before);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(u'\n')));
        // Invalid dates and times show as empty text.
        QVERIFY(Formats::dateText(QDate()).isEmpty());
        QVERIFY(Formats::clock(QTime(), false).isEmpty());
    }

    void clockCanBeFixed()
    {
        Clock::setFixed(QDateTime(QDate(2020, 2, 29), QTime(23, 59)));
        QCOMPARE(Clock::today(), QDate(2020, 2, 29));
        // After clearFixed the clock follows real time again, within 5 seconds.
        Clock::clearFixed();
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void textFileIsCrLfWithoutBom()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Report.txt"));
        QString error;
        // An empty second line still ends in CR LF, and no BOM comes before the UTF-8 text.
        QVERIFY(TextFile::write(path, {QStringLiteral("Čačak"), QString()}, error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xc4\x8c"
                                         "a\xc4\x8d"
                                         "ak\r\n\r\n"));
        // A path in a missing folder fails and fills error.
        QVERIFY(!TextFile::write(dir.filePath(QStringLiteral("missing/x.txt")), {}, error));
        QVERIFY(!error.isEmpty());
    }

    // A line break inside a stored text is written as the file's own line end, however
    // the text holds it, and a column counts from that break.
    void lineBreaksInsideATextAreCrLf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // padTo(7) pads from the last break: "Drugi" is 5 units, so 2 blanks.
        QTest::newRow("LF") << u"Prvi\nDrugi"_s << QByteArray("Prvi\r\nDrugi  |\r\n");
        QTest::newRow("CR LF") << u"Prvi\r\nDrugi"_s << QByteArray("Prvi\r\nDrugi  |\r\n");
        QTest::newRow("CR") << u"Prvi\rDrugi"_s << QByteArray("Prvi\r\nDrugi  |\r\n");
        // LF and then CR count as two breaks, so "b" starts a line and is padded with 6 blanks.
        QTest::newRow("LF CR") << u"a\n\rb"_s << QByteArray("a\r\n\r\nb      |\r\n");
        // A break at the end leaves column 0, so 7 blanks.
        QTest::newRow("breaks at the ends") << u"\nab\n"_s << QByteArray("\r\nab\r\n       |\r\n");
        // A column counts UTF-16 units, whichever way the text comes.
        QTest::newRow("ASCII") << u"Beograd"_s << QByteArray("Beograd|\r\n");
        // "Čačak" is 5 UTF-16 units, so 2 blanks, though it takes more bytes in UTF-8.
        QTest::newRow("not ASCII") << u"Čačak"_s
                                   << QByteArray("\xc4\x8c"
                                                 "a\xc4\x8d"
                                                 "ak  |\r\n");
        // The emoji is a surrogate pair, two units, making 4 in all and so 3 blanks.
        QTest::newRow("outside the BMP") << u"a\U0001F600b"_s
                                         << QByteArray("a\xf0\x9f\x98\x80"
                                                       "b   |\r\n");
        QTest::newRow("not ASCII, then a break")
            << u"Niš\nx"_s << QByteArray("Ni\xc5\xa1\r\nx      |\r\n");
    }
    void lineBreaksInsideATextAreCrLf()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // As a QString, and as the UTF-8 a database keeps it in.
        for (const bool utf8 : {false, true}) {
            TextFile::Builder b;
            if (utf8)
                b.appendUtf8(text.toUtf8());
            else
                b.append(QStringView(text));
            b.padTo(7);
            b.append(QLatin1StringView("|"));
            b.endLine();
            QCOMPARE(b.take(), bytes);
        }
    }
};

DORVANEL_TEST_MAIN(tst_Formats)
#include "tst_formats.moc"
