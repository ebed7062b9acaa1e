/*
 * Writes an amount as Serbian number words. words normalises the text to a "." decimal point,
 * answers "nula" for zero and "N/A" for bad or oversized input, then splits off the whole part and
 * the cents. wholeWords spells the whole part in groups of three digits from milliards down. In
 * each group the hundreds, tens and units run together, followed by the group word whose ending
 * depends on the last two digits. The two-argument words takes its separators from
 * GetLocaleString.
 */
#include "documents/core/NumberToWords.h"

#include "shell/core/modMain.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

const QString& unitWord(int digit)
{
    static const QStringList words{
        QString(),
        QStringLiteral("jedan"),
        QStringLiteral("dva"),
        QStringLiteral("tri"),
        QStringLiteral("cetiri"),
        QStringLiteral("pet"),
        QStringLiteral("\u0161est"),
        QStringLiteral("sedam"),
        QStringLiteral("osam"),
        QStringLiteral("devet"),
    };
    // digit must be 0 to 9. Digit 0 gives an empty string, so a zero units digit adds nothing.
    return words.at(digit);
}

QString hundreds(int h)
{
    switch (h) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("stotinu");
    case 2:
        return QStringLiteral("dvestotine");
    case 3:
    case 4:
        // Hundreds 3 and 4 take "stotine", and 5 to 9 take "stotina".
        return unitWord(h) + QStringLiteral("stotine");
    default:
        return unitWord(h) + QStringLiteral("stotina");
    }
}

QString tensStem(int t)
{
    switch (t) {
    case 4:
        return QStringLiteral("cetr");
    case 5:
        return QStringLiteral("pe");
    case 6:
        return QStringLiteral("\u0161ez");
    case 9:
        return QStringLiteral("deve");
    default:
        // Tens without a special stem reuse the unit word, and groupWords appends "deset".
        // Example: t = 7 gives "sedam" then "deset".
        return unitWord(t);
    }
}

QString teen(int u)
{
    switch (u) {
    case 0:
        return QStringLiteral("deset");
    case 1:
        return QStringLiteral("jedanaest");
    case 4:
        return QStringLiteral("cetrnaest");
    default:
        return unitWord(u) + QStringLiteral("naest");
    }
}

enum Group
{
    Milliards,
    Millions,
    Thousands,
    Units
};

QString groupWord(Group g, int t, int u)
{
    // Endings: the teens, then units digit 1, 2 to 4, and 0 or 5 to 9.
    struct Endings
    {
        const char* word;
        const char* teens;
        const char* one;
        const char* few;
        const char* many;
    };
    static const Endings table[] = {
        {"milijard", "i", "a", "e", "i"},
        {"milion", "a", "", "a", "a"},
        {"hiljad", "a", "a", "e", "a"},
    };
    if (g == Units)
        return {};
    const Endings& e = table[g];
    // The teens test comes first, so 11 to 19 of a group take the teens ending whatever the units
    // digit. Example: 21 thousand gives "hiljada", and 3 milliards gives "milijarde".
    const char* ending = t == 1 ? e.teens : u == 1 ? e.one : (u >= 2 && u <= 4) ? e.few : e.many;
    return QString::fromLatin1(e.word) + QString::fromLatin1(ending);
}

QString groupWords(int value, Group g)
{
    // value is one group, from 0 to 999.
    const int h = value / 100, t = value / 10 % 10, u = value % 10;
    QString out = hundreds(h);
    if (t == 1) {
        out += teen(u);
    } else {
        if (t >= 2)
            out += tensStem(t) + QStringLiteral("deset");
        // Thousands and milliards use the feminine forms "jedna" and "dve" for 1 and 2. Example:
        // 2000 gives "dve" plus "hiljade".
        const bool feminine = g == Thousands || g == Milliards;
        if (feminine && u == 1)
            out += QStringLiteral("jedna");
        else if (feminine && u == 2)
            out += QStringLiteral("dve");
        else
            out += unitWord(u);
    }
    return out + groupWord(g, t, u);
}

/// Reads an optional sign, digits and at most one "." and stops at anything else.
double leadingNumber(const QString& text)
{
    QString s;
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A sign counts only as the first character kept, and only ASCII digits count.
        if ((c == u'-' || c == u'+') && s.isEmpty())
            s += c;
        else if (c.isDigit() && c.unicode() < 128)
            s += c;
        else if (c == u'.' && !point)
            point = true, s += c;
        else
            break;
    }
    bool ok = false;
    // Text with no digits, such as "" or "-", fails to convert and reads as 0.
    const double v = s.toDouble(&ok);
    return ok ? v : 0.0;
}

const QString NotAvailable = QStringLiteral("N/A");

} // namespace

namespace NumberToWords {

QString wholeWords(qint64 value)
{
    // Negative values and values above the qint32 maximum give "N/A".
    if (value < 0 || value > std::numeric_limits<qint32>::max())
        return NotAvailable;
    QString out;
    // Example: 1234567 splits into 0, 1, 234 and 567. The zero milliard group is skipped entirely.
    const qint64 groups[] = {value / 1000000000, value / 1000000 % 1000, value / 1000 % 1000,
                             value % 1000};
    for (int g = Milliards; g <= Units; ++g)
        if (groups[g] != 0)
            out += groupWords(int(groups[g]), Group(g));
    return out;
}

QString words(const QString& amount, bool dinars, const QString& decimalSeparator,
              const QString& thousandsSeparator)
{
    const QString dec = decimalSeparator.isEmpty() ? QStringLiteral(".") : decimalSeparator;
    const QString thou = thousandsSeparator.isEmpty() ? QStringLiteral(",") : thousandsSeparator;
    QString text = amount.trimmed();
    // When both separators are the same character, nothing is removed, and that character is read
    // as the decimal point.
    if (thou != dec)
        text.remove(thou);
    text.replace(dec, QStringLiteral("."));
    // The zero test reads the normalised text, so that 0,50 and 0.50 read alike.
    const double whole = leadingNumber(text);
    // A leading number of 0 gives "nula" with no currency or cents. This covers "0.00" and any
    // text that does not start with a number.
    if (whole == 0.0)
        return QStringLiteral("nula");

    qsizetype cut = text.indexOf(u'.');
    // A comma is looked for only when there is no point. After the replacements above, a comma is
    // left only when it was neither separator.
    if (cut < 0)
        cut = text.indexOf(u',');
    const QString intText = cut < 0 ? text : text.left(cut);
    bool ok = false;
    const qint64 intPart = intText.toLongLong(&ok);
    if (!ok || intPart > std::numeric_limits<qint32>::max() ||
        intPart < std::numeric_limits<qint32>::min())
        return NotAvailable;
    bool okAll = false;
    const double all = text.toDouble(&okAll);
    if (!okAll || !std::isfinite(all))
        return NotAvailable;

    // The sign is taken from the value or from the whole-part text. Example: "-0.40" has a whole
    // part of 0 but still reads "minus".
    const bool negative = all < 0 || intText.startsWith(u'-');
    const qint64 magnitude = intPart < 0 ? -intPart : intPart;
    if (magnitude > std::numeric_limits<qint32>::max())
        return NotAvailable;
    const double fraction = std::fabs(all) - double(magnitude);
    // Cents are the fraction rounded to hundredths. Example: "214.05" gives 5.
    const qint64 cents = qint64(std::llround(fraction * 100.0)) % 100;

    QString out = negative ? QStringLiteral("minus") : QString();
    out += wholeWords(magnitude);
    // The currency follows the whole words with no space, then a space and the cents. Example:
    // "214.05" with dinars gives "dvestotinecetrnaestdin. i 5/100".
    out += dinars ? QStringLiteral("din. i") : QStringLiteral("eur. i");
    out += u' ' + QString::number(cents) + QStringLiteral("/100");
    return out;
}

QString words(const QString& amount, bool dinars)
{
    return words(amount, dinars, GetLocaleString(14), GetLocaleString(15));
}

} // namespace NumberToWords
