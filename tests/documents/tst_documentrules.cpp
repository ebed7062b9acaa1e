/*
 * Checks the pure rules behind printed invoices. The rules covered are spelling an amount in
 * words, composing a document number from counter, delimiter and date, parsing a typed number,
 * building the footer from stored firm data, and computing the totals block. Each rule is tested
 * data-first: a `_data` slot adds named rows to QTest columns, and the slot of the same name
 * fetches each row and compares the rule's output with it. The footer test first writes firm data
 * through WriteFirmData, so it relies on settings storage. The totals tests fill Sums row by row
 * before InvoiceTotals::block reads it.
 */
#include "documents/core/DocumentNumber.h"
#include "documents/core/FooterText.h"
#include "documents/core/InvoiceTotals.h"
#include "documents/core/NumberToWords.h"
#include "money/AmountOwed.h"
#include "shell/core/Formats.h"
#include "shell/core/modMain.h"
#include "tests/support/TestMain.h"

using namespace Qt::StringLiterals;

namespace {

// Sits between two contact items that share one footer line, such as phone and fax, or email and
// web, as the footer rows below expect.
const QString Sep = QStringLiteral("  \u00B7\u00B7\u00B7  ");
// Footer lines are joined with CR LF: the address, then the phone line, then the email line.
const QString CrLf = QStringLiteral("\r\n");

/// The same amount with "," as the decimal separator and "." between thousands.
QString commaForm(const QString& dotForm)
{
    QString s = dotForm;
    // The '#' placeholder keeps the two swaps apart. For example, "1,234.56" becomes "1#234.56",
    // then "1#234,56", then "1.234,56". Replacing ',' with '.' directly would make the later '.'
    // to ',' pass undo it.
    s.replace(u',', u'#').replace(u'.', u',').replace(u'#', u'.');
    return s;
}

} // namespace

// Every private slot runs as a test function, and a slot named X_data supplies the rows that slot
// X runs once each.
class TestDocumentRules : public QObject
{
    Q_OBJECT

private slots:
    // The dinars flag picks the "din." ending over "eur.". The rows cover zero (the word alone,
    // with no cents part), every group's endings, amounts typed without decimals, a zero whole
    // part, a minus sign, and values past the range.
    void amountInWords_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<QString>("expected");
        // QTest::newRow takes the amount text as the row's name, so no amount may appear twice
        // among these rows.
        const auto row = [](const char* amount, bool dinars, const char* expected) {
            QTest::newRow(amount) << QString::fromUtf8(amount) << dinars
                                  << QString::fromUtf8(expected);
        };
        row("0.00", true, "nula");
        row("15.00", true, "petnaestdin. i 0/100");
        row("21.05", true, "dvadesetjedandin. i 5/100");
        row("100.00", true, "stotinudin. i 0/100");
        row("214.00", false, "dvestotinecetrnaesteur. i 0/100");
        row("999.99", true, "devetstotinadevedesetdevetdin. i 99/100");
        row("1,001.10", true, "jednahiljadajedandin. i 10/100");
        row("1,234.56", true, "jednahiljadadvestotinetridesetcetiridin. i 56/100");
        row("2,000.00", true, "dvehiljadedin. i 0/100");
        row("5,000.00", true, "pethiljadadin. i 0/100");
        row("11,000.00", true, "jedanaesthiljadadin. i 0/100");
        row("21,000.00", true, "dvadesetjednahiljadadin. i 0/100");
        row("1,000,000.00", true, "jedanmiliondin. i 0/100");
        row("1,000,001.00", true, "jedanmilionjedandin. i 0/100");
        row("2,500,000.00", true, "dvamilionapetstotinahiljadadin. i 0/100");
        row("11,000,000.00", true, "jedanaestmilionadin. i 0/100");
        row("12,345,678.90", true,
            "dvanaestmilionatristotinecetrdesetpethiljada\u0161eststotinasedamdesetosamdin. i "
            "90/100");
        row("1,200,000,000.00", true, "jednamilijardadvestotinemilionadin. i 0/100");
        // Three billion is out of range and spells as "N/A", like 2,147,483,648 below. The largest
        // amount spelled is 2,147,483,647, the top of a signed 32-bit integer.
        row("3,000,000,000.00", true, "N/A");
        // Every teen, the feminine forms and each group's endings.
        row("11.00", true, "jedanaestdin. i 0/100");
        row("14.00", true, "cetrnaestdin. i 0/100");
        row("16.00", true, "\u0161estnaestdin. i 0/100");
        row("19.00", true, "devetnaestdin. i 0/100");
        row("10.00", true, "desetdin. i 0/100");
        row("12,000.00", true, "dvanaesthiljadadin. i 0/100");
        row("22,000.00", true, "dvadesetdvehiljadedin. i 0/100");
        row("2,000,000.00", true, "dvamilionadin. i 0/100");
        row("21,000,000.00", true, "dvadesetjedanmiliondin. i 0/100");
        row("2,000,000,000.00", true, "dvemilijardedin. i 0/100");
        row("1,000,000,000.00", false, "jednamilijardaeur. i 0/100");
        row("465.00", true, "cetiristotinešezdesetpetdin. i 0/100");
        row("2,147,483,647.00", true,
            "dvemilijardestotinucetrdesetsedammilionacetiristotineosamdesettrihiljade"
            "šeststotinacetrdesetsedamdin. i 0/100");
        row("2,147,483,648.00", true, "N/A");
        row("1,235", true, "jednahiljadadvestotinetridesetpetdin. i 0/100");
        // A zero whole part spells no word at all: the text starts straight with the currency
        // ending.
        row("0.50", true, "din. i 50/100");
        row("-1.25", true, "minusjedandin. i 25/100");
        // The third decimal is dropped, not rounded: 12.999 gives 0/100, not a carry to 13.
        row("12.999", true, "dvanaestdin. i 0/100");
    }
    // Each amount is spelled three ways and must give the same words every time. First, dot
    // decimals with comma grouping, passed explicitly. Second, the commaForm text with the
    // separators passed swapped. Third, the commaForm text through the overload that takes the
    // user's own separators.
    void amountInWords()
    {
        QFETCH(QString, amount);
        QFETCH(bool, dinars);
        QFETCH(QString, expected);
        const QString dot = QStringLiteral("."), comma = QStringLiteral(",");
        QCOMPARE(NumberToWords::words(amount, dinars, dot, comma), expected);
        QCOMPARE(NumberToWords::words(commaForm(amount), dinars, comma, dot), expected);
        // The user's separators (the tests run with a decimal comma).
        QCOMPARE(NumberToWords::words(commaForm(amount), dinars), expected);
    }

    // The delimiter column indexes DocumentNumber::delimiterItems, where 7 joins with nothing. The
    // rows for 9 March 2005 show what the suffix index picks: 0 gives the four-digit year, 1 the
    // two-digit year, 2 month and year, 3 month and short year. A suffix of -1 falls back to the
    // same text as 0.
    void numberText_data()
    {
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<int>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash, four-digit year") << 0 << 0 << u"41/2005"_s;
        QTest::newRow("hyphen, two-digit year") << 1 << 1 << u"41-05"_s;
        QTest::newRow("tilde, month and year") << 2 << 2 << u"41~032005"_s;
        QTest::newRow("asterisk, month and short year") << 3 << 3 << u"41*0305"_s;
        QTest::newRow("at sign") << 4 << 0 << u"41@2005"_s;
        QTest::newRow("number sign") << 5 << 0 << u"41#2005"_s;
        QTest::newRow("space") << 6 << 0 << u"41 2005"_s;
        QTest::newRow("no delimiter") << 7 << 0 << u"412005"_s;
        QTest::newRow("no suffix selected") << 0 << -1 << u"41/2005"_s;
    }
    // previewText appends ", od" to the number text, and numberTextOfPreview must strip exactly
    // that, so the round trip returns the number unchanged.
    void numberText()
    {
        QFETCH(int, delimiter);
        QFETCH(int, suffix);
        QFETCH(QString, expected);
        const QDate day(2005, 3, 9);
        const QString item = DocumentNumber::delimiterItems().at(delimiter);
        QCOMPARE(DocumentNumber::numberText(u"41"_s, item, suffix, day), expected);
        const QString preview = DocumentNumber::previewText(u"41"_s, item, suffix, day);
        QCOMPARE(preview, expected + u", od"_s);
        QCOMPARE(DocumentNumber::numberTextOfPreview(preview), expected);
    }

    // parseEntry accepts only decimal digits, with blanks trimmed, from 0 to 2147483647. Empty
    // text, which is what Cancel gives, counts as Empty rather than Invalid, while blanks alone
    // are Invalid. Any sign, separator, letter or exponent is Invalid.
    void setNumberEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("value");
        const int empty = int(DocumentNumber::Entry::Empty);
        const int invalid = int(DocumentNumber::Entry::Invalid);
        const int valid = int(DocumentNumber::Entry::Valid);
        QTest::newRow("empty or Cancel") << u""_s << empty << 0;
        QTest::newRow("zero") << u"0"_s << valid << 0;
        QTest::newRow("leading zeros") << u"007"_s << valid << 7;
        QTest::newRow("blanks around") << u"  41 "_s << valid << 41;
        QTest::newRow("largest") << u"2147483647"_s << valid << 2147483647;
        QTest::newRow("past the largest") << u"2147483648"_s << invalid << 0;
        QTest::newRow("negative") << u"-5"_s << invalid << 0;
        QTest::newRow("plus sign") << u"+5"_s << invalid << 0;
        QTest::newRow("fraction") << u"4,5"_s << invalid << 0;
        QTest::newRow("fraction with point") << u"4.5"_s << invalid << 0;
        QTest::newRow("letters") << u"12a"_s << invalid << 0;
        QTest::newRow("blanks only") << u"   "_s << invalid << 0;
        QTest::newRow("exponent") << u"1e3"_s << invalid << 0;
    }
    void setNumberEntry()
    {
        QFETCH(QString, entry);
        QFETCH(int, result);
        QFETCH(int, value);
        // got starts at 0, so the expected 0 on Empty and Invalid rows holds whether parseEntry
        // writes 0 or leaves got untouched.
        qint32 got = 0;
        QCOMPARE(int(DocumentNumber::parseEntry(entry, got)), result);
        QCOMPARE(got, value);
    }

    // The firm list follows the key order in footer(): street, town, zip, phone, fax, email, web.
    // The address reads "street, zip town" plus a fixed country. A missing contact item drops both
    // its separator and its line, but with nothing stored the address commas and the country still
    // print.
    void footer_data()
    {
        QTest::addColumn<bool>("footer");
        QTest::addColumn<bool>("fromFirm");
        QTest::addColumn<QStringList>("firm");
        QTest::addColumn<QString>("expected");
        const QStringList all{u"Kralja Petra 1"_s, u"Brelovo"_s, u"11000"_s,   u"011/123"_s,
                              u"011/124"_s,        u"a@b.rs"_s,  u"www.b.rs"_s};
        const QString address = u"Kralja Petra 1, 11000 Brelovo, Srbija i Crna Gora"_s;
        QTest::newRow("all firm data") << true << true << all
                                       << address + CrLf + u"011/123"_s + Sep + u"011/124"_s +
                                              CrLf + u"a@b.rs"_s + Sep + u"www.b.rs"_s;
        QTest::newRow("fax and web only")
            << true << true << QStringList{u"Kralja Petra 1"_s, u"Brelovo"_s, u"11000"_s,   {},
                                           u"011/124"_s,        {},           u"www.b.rs"_s}
            << address + CrLf + u"011/124"_s + CrLf + u"www.b.rs"_s;
        QTest::newRow("address only")
            << true << true
            << QStringList{u"Kralja Petra 1"_s, u"Brelovo"_s, u"11000"_s, {}, {}, {}, {}}
            << address;
        QTest::newRow("nothing stored")
            << true << true << QStringList(7, QString()) << u",  , Srbija i Crna Gora"_s;
        QTest::newRow("free text") << true << false << all << u"Hvala na poverenju"_s;
        QTest::newRow("no footer") << false << true << all << QString();
    }
    void footer()
    {
        QFETCH(bool, footer);
        QFETCH(bool, fromFirm);
        QFETCH(QStringList, firm);
        QFETCH(QString, expected);
        const QStringList keys{u"frmSettAdresa"_s, u"frmSettGrad"_s, u"frmSettZip"_s,
                               u"frmSettTel"_s,    u"frmSettFax"_s,  u"frmSettEmail"_s,
                               u"frmSettWWW"_s};
        // All seven keys are written on every row, empty ones included, so no value stored by an
        // earlier row reaches this one.
        for (int i = 0; i < keys.size(); ++i)
            QVERIFY(WriteFirmData(keys.at(i), firm.at(i)));
        // The expected string doubles as the free text, which is passed only when the footer does
        // not come from the firm's data.
        const QString free = fromFirm ? QString() : expected;
        QCOMPARE(FooterText::text(footer, fromFirm, free), expected);
    }

    // rounding is the decimal count handed to outputFormat, and a row string reads
    // "quantity;price". In the first row, 1000 less 10 % is 900, and VAT of 18 % on 900 is 162,
    // for a total of 1.062. In the second row, other costs of 10 % on 900 add 90, and 20 % VAT on
    // 990 is 198.
    void totals_data()
    {
        QTest::addColumn<int>("rounding");
        QTest::addColumn<float>("discount");
        QTest::addColumn<float>("vat");
        QTest::addColumn<float>("other");
        QTest::addColumn<QStringList>("rows"); // "quantity;price"
        QTest::addColumn<QStringList>("expected");
        // expected: net, discount, after discount, other, with other, VAT, total
        QTest::newRow("VAT on the amount after the discount")
            << 2 << 10.0f << 18.0f << 0.0f << QStringList{u"1;1000"_s}
            << QStringList{u"1.000,00"_s, u"100,00"_s, u"900,00"_s,   u"0,00"_s,
                           u"900,00"_s,   u"162,00"_s, u"=1.062,00"_s};
        QTest::newRow("VAT on the other costs too")
            << 2 << 10.0f << 20.0f << 10.0f << QStringList{u"1;1000"_s}
            << QStringList{u"1.000,00"_s, u"100,00"_s, u"900,00"_s,   u"90,00"_s,
                           u"990,00"_s,   u"198,00"_s, u"=1.188,00"_s};
        // 3 × 33,35 is 100,05, which prints as 100. The lines after it start from 100: discount
        // 10, then 90, VAT 18, total 108.
        QTest::newRow("whole numbers: lines from the rounded figures")
            << 0 << 10.0f << 20.0f << 0.0f << QStringList{u"3;33.35"_s}
            << QStringList{u"100"_s, u"10"_s, u"90"_s, u"0"_s, u"90"_s, u"18"_s, u"=108"_s};
        // 2 × 12,3 + 0,1 is 24,7. Other costs of 5 % are 1,235, which print 1,2. With them the
        // amount is 25,9, and 18 % VAT on that is 4,662, printing 4,7. The total is 30,6.
        QTest::newRow("one decimal")
            << 1 << 0.0f << 18.0f << 5.0f << QStringList{u"2;12.3"_s, u"1;0.1"_s}
            << QStringList{u"24,7"_s, u"0,0"_s, u"24,7"_s, u"1,2"_s,
                           u"25,9"_s, u"4,7"_s, u"=30,6"_s};
        // A tie on the cent is decided on the percentages as typed, not on their Singles
        // (35 % held as 0.349999994 would give 0,03).
        QTest::newRow("a discount tie rounds away from zero")
            << 2 << 35.0f << 0.0f << 0.0f << QStringList{u"1;0.1"_s}
            << QStringList{u"0,10"_s, u"0,04"_s, u"0,06"_s, u"0,00"_s,
                           u"0,06"_s, u"0,00"_s, u"=0,06"_s};
        // Other costs of 100 % double the amount after the discount: 50 becomes 100.
        QTest::newRow("other costs of 100 percent")
            << 2 << 0.0f << 0.0f << 100.0f << QStringList{u"1;50"_s}
            << QStringList{u"50,00"_s,  u"0,00"_s, u"50,00"_s,  u"50,00"_s,
                           u"100,00"_s, u"0,00"_s, u"=100,00"_s};
        // Of the line printed above them: 4,54, not the rows' 4,545.
        QTest::newRow("other costs of the printed amount after the discount")
            << 2 << 10.0f << 0.0f << 100.0f << QStringList{u"1;5.05"_s}
            << QStringList{u"5,05"_s, u"0,51"_s, u"4,54"_s, u"4,54"_s,
                           u"9,08"_s, u"0,00"_s, u"=9,08"_s};
        // Percentages above 100 are used as given: 150 % of 50 adds 75, for 125.
        QTest::newRow("other costs past 100 percent")
            << 2 << 0.0f << 0.0f << 150.0f << QStringList{u"1;50"_s}
            << QStringList{u"50,00"_s,  u"0,00"_s, u"50,00"_s,  u"75,00"_s,
                           u"125,00"_s, u"0,00"_s, u"=125,00"_s};
        // A negative percentage lowers the total: −10 % of 50 is −5, leaving 45.
        QTest::newRow("negative other costs")
            << 2 << 0.0f << 0.0f << -10.0f << QStringList{u"1;50"_s}
            << QStringList{u"50,00"_s, u"0,00"_s, u"50,00"_s, u"-5,00"_s,
                           u"45,00"_s, u"0,00"_s, u"=45,00"_s};
        // With no rows, every figure prints zero in the two-decimal format, and the total keeps
        // its "=" prefix.
        QTest::newRow("no rows") << 2 << 10.0f << 18.0f << 0.0f << QStringList{}
                                 << QStringList{u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s,
                                                u"0,00"_s, u"0,00"_s, u"=0,00"_s};
        QTest::newRow("millions to the para")
            << 2 << 0.0f << 0.0f << 0.0f << QStringList{u"1;1234567.89"_s}
            << QStringList{u"1.234.567,89"_s, u"0,00"_s, u"1.234.567,89"_s, u"0,00"_s,
                           u"1.234.567,89"_s, u"0,00"_s, u"=1.234.567,89"_s};
        // 12.345,67 EUR as a Single (12345.669921875) at 117,5 dinars, VAT 20 %.
        QTest::newRow("one large row in dinars")
            << 2 << 0.0f << 20.0f << 0.0f << QStringList{u"1;1450616.2158203125"_s}
            << QStringList{u"1.450.616,22"_s, u"0,00"_s,       u"1.450.616,22"_s, u"0,00"_s,
                           u"1.450.616,22"_s, u"290.123,24"_s, u"=1.740.739,46"_s};
        // The net is 1.450.616,2158 plus 3 × 98.765,43 (296.296,29), which is 1.746.912,5058 and
        // prints ,51. The discount is 174.691,25, leaving 1.572.221,26. Other costs of 5 % are
        // 78.611,063, printing ,06, so the amount with them is 1.650.832,32. VAT of 20 % is
        // 330.166,464, printing ,46.
        QTest::newRow("large rows with discount and other costs")
            << 2 << 10.0f << 20.0f << 5.0f
            << QStringList{u"1;1450616.2158203125"_s, u"3;98765.43"_s}
            << QStringList{u"1.746.912,51"_s, u"174.691,25"_s, u"1.572.221,26"_s, u"78.611,06"_s,
                           u"1.650.832,32"_s, u"330.166,46"_s, u"=1.980.998,78"_s};
    }
    // Each row is split at ';' into quantity and price and added to one Sums. outputFormat gets an
    // empty previous format, so the rounding count alone decides it. With the fourth argument
    // false, the amount in words stays empty.
    void totals()
    {
        QFETCH(int, rounding);
        QFETCH(float, discount);
        QFETCH(float, vat);
        QFETCH(float, other);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        const InvoiceTotals::Rates rates{discount, vat, other};
        InvoiceTotals::Sums sums;
        for (const QString& r : rows)
            sums.add(r.section(u';', 0, 0).toDouble(), r.section(u';', 1, 1).toDouble());
        const InvoiceTotals::Block b = InvoiceTotals::block(
            sums, rates, InvoiceTotals::outputFormat(rounding, {}), false, true);
        // The seven printed strings, compared in the order the expected column lists them.
        QCOMPARE((QStringList{b.sumBezPDV, b.rabat, b.rabatMedjutotal, b.ostalo, b.sumSaOstalo,
                              b.sumPDV, b.total}),
                 expected);
        QVERIFY(b.slovima.isEmpty());
    }

    // Without other costs the invoice asks what the service details dialog says is owed.
    void totalIsWhatTheServiceOwes_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<float>("discount");
        QTest::addColumn<float>("vat");
        QTest::newRow("discount 10, VAT 18") << 1000.0 << 10.0f << 18.0f;
        QTest::newRow("discount 5, VAT 20") << 1234.56 << 5.0f << 20.0f;
        QTest::newRow("no discount, VAT 8,5") << 99.99 << 0.0f << 8.5f;
    }
    // Ties two modules together: the totals block's final line must equal "=" plus Formats::money
    // of what Money::owed computes for the same price, discount and VAT with no other costs.
    void totalIsWhatTheServiceOwes()
    {
        QFETCH(double, price);
        QFETCH(float, discount);
        QFETCH(float, vat);
        const InvoiceTotals::Rates rates{discount, vat, 0.0f};
        InvoiceTotals::Sums sums;
        sums.add(1, price);
        const InvoiceTotals::Block b =
            InvoiceTotals::block(sums, rates, u"#,##0.00"_s, false, true);
        // The price goes through float here, so both sides round the same Single value.
        const Money::Owed owed = Money::owed(Money::Amount::of(float(price)), discount, vat, {});
        QCOMPARE(b.total, u'=' + Formats::money(owed.amount));
    }

    // A zero amount reads "Slovima: nula", with no ending. The captions print the rates with a
    // decimal comma, 12,5, and a zero rate without decimals.
    void totalsInWordsAndCaptions()
    {
        const InvoiceTotals::Rates rates{12.5f, 18.0f, 0.0f};
        InvoiceTotals::Sums sums;
        sums.add(1, 0);
        const InvoiceTotals::Block zero =
            InvoiceTotals::block(sums, rates, u"#,##0.00"_s, true, true);
        QCOMPARE(zero.slovima, u"Slovima: nula"_s);
        QCOMPARE(zero.rabatText, u"Ukupan rabat (12,5%):"_s);
        QCOMPARE(zero.ostaloText, u"Ukupni ostali troskovi (0%):"_s);
        // Sums keeps adding to the zero row above: the block below sees 2 × 10,5 = 21.
        sums.add(2, 10.5);
        const InvoiceTotals::Block whole =
            InvoiceTotals::block(sums, rates, u"#,##0"_s, true, false);
        // 21 less a discount of 3 is 18; its VAT of 3,24 prints 3.
        QCOMPARE(whole.total, u"=21"_s);
        // The words spell the printed total, 21, not 21,24. With the fifth argument false, the
        // ending is "eur.".
        QCOMPARE(whole.slovima, u"Slovima: dvadesetjedaneur. i 0/100"_s);
    }

    // A decimal count outputFormat does not take, −1 or 7, returns the previous format as passed:
    // empty, or "#,##0.0". A count of 0 builds "#,##0" whatever came before. format with an empty
    // pattern still prints 12,5 with the user's decimal comma.
    void outputFormatKeepsTheLastValid()
    {
        QCOMPARE(InvoiceTotals::outputFormat(-1, {}), QString());
        QCOMPARE(InvoiceTotals::outputFormat(7, u"#,##0.0"_s), u"#,##0.0"_s);
        QCOMPARE(InvoiceTotals::outputFormat(0, u"#,##0.0"_s), u"#,##0"_s);
        QCOMPARE(InvoiceTotals::format(12.5, QString()), u"12,5"_s);
    }
};

// The test class is declared in this source file, so its Q_OBJECT code comes from the generated
// moc file included after the main.
DORVANEL_TEST_MAIN(TestDocumentRules)
#include "tst_documentrules.moc"
