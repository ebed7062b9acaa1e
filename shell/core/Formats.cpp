/*
 * Turns numbers, money, dates and times into the text the program shows, and reads typed text
 * back, with the separators, digits and short date form of the default QLocale. Money and plain
 * numbers are rounded through Money::rounded before being written. Typed numbers go through
 * QLocale first, and are then taken apart character by character into an exact decimal. Dates use
 * a DateForm from Money::perLocale: its build() splits the short format once into fields and
 * literal text, so digits-only forms can be written by hand, and keeps the order, marks, words and
 * month names that parseDate needs.
 */
#include "shell/core/Formats.h"

#include "data/DbDate.h"
#include "money/MoneyText.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace Formats {

double round(double value, int decimals)
{
    // Delegates to Money::rounded, so every text here rounds exactly as the money code does.
    return Money::rounded(value, decimals);
}

QString money(double value)
{
    const double rounded = round(value, 2);
    const Money::MoneyForm& form = Money::moneyForm();
    // The fast path writes whole cents through the money form, so 1234.5 becomes 123450 cents. It
    // takes only non-negative amounts below 10^13, whose cents (below 10^15) a double still holds
    // exactly. Negative and larger amounts go through QLocale with two decimals.
    if (form.direct && rounded >= 0 && rounded < 1e13)
        return form.write(qRound64(rounded * 100.0));
    return form.locale.toString(rounded, 'f', 2);
}

QString money(const Money::Decimal& exact)
{
    return Money::text(exact);
}

QString number(double value, int decimals, bool groupSeparators)
{
    QLocale l;
    // Without group separators, number(1234.56, 1, false) gives "1234.6" where the separator is
    // "."; with them it gives "1,234.6".
    if (!groupSeparators)
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(round(value, decimals), 'f', decimals);
}

QString single(float value)
{
    // -0.0f compares equal to 0.0f, so a negative zero also gives "0".
    if (value == 0.0f || std::isnan(value))
        return QStringLiteral("0");
    // A whole number below 10^7 is its own seven-digit text (a percent mostly is).
    if (std::abs(value) < 1e7f && value == std::trunc(value))
        return QString::number(qint64(value));
    // Seven significant digits, no group separators, trailing zeros dropped.
    QString s = QString::number(double(value), 'g', 7);
    // The separator as the money texts have it, read once per locale.
    const QString& point = Money::moneyForm().point;
    // The 'g' form writes the C ".", so it is swapped for the separator the money texts use.
    if (point != QLatin1String("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}

QString quantity(double value)
{
    // A value for which Money::asSingle gives no Single is shown as 0.
    const float f = Money::asSingle(value).value_or(0.0f);
    if (f == 0.0f)
        return QStringLiteral("0");
    // Fixed notation, as few digits as read back to the same Single.
    char text[64];
    // With no precision, std::to_chars writes the shortest fixed-notation digits that read back to
    // the same float. A stored 3.9300000667572 becomes the float 3.93 and the text "3.93". Any
    // float fits in the 64 chars.
    const auto written = std::to_chars(text, text + sizeof text, f, std::chars_format::fixed);
    QString s = QString::fromLatin1(text, written.ptr - text);
    const QLocale l;
    // to_chars writes only ASCII digits, "." and "-", so swapping the last two for the locale's
    // gives the user's form; the digits stay 0 to 9.
    s.replace(QLatin1Char('.'), l.decimalPoint());
    s.replace(QLatin1Char('-'), l.negativeSign());
    return s;
}

namespace {

/// The text QLocale accepted and the number it read: the text a "." typed on the numeric
/// keypad gave when it stands for the decimal separator.
std::optional<std::pair<QString, double>> acceptedNumber(const QString& text)
{
    // The trimmed text is what parseTyped later takes apart, so both readers work on the same
    // characters.
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QLocale l;
    bool ok = false;
    double v = l.toDouble(t, &ok);
    // The retry runs only when QLocale rejected the text, so a text it read with "." as a group
    // separator keeps that reading. With exactly one ".", "12.5" becomes "12,5" where the
    // separator is ","; two or more dots stay rejected.
    if (!ok && l.decimalPoint() != QLatin1String(".") && !t.contains(l.decimalPoint())) {
        // A "." typed on the numeric keypad stands for the decimal separator.
        const int dots = int(t.count(QLatin1Char('.')));
        if (dots == 1) {
            t.replace(QLatin1Char('.'), l.decimalPoint());
            v = l.toDouble(t, &ok);
        }
    }
    // Infinity and NaN are not taken, whatever QLocale accepted.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // The text goes back as finally read, with the keypad dot already replaced.
    return std::pair{t, v};
}

/// A number QLocale accepted, in the C form ("-1234.5e3"): nullopt for a character
/// this does not know.
std::optional<std::string> cForm(const QString& t)
{
    const QLocale l;
    const QString point = l.decimalPoint(), group = l.groupSeparator(), minus = l.negativeSign(),
                  plus = l.positiveSign(), power = l.exponential();
    std::string out;
    for (qsizetype i = 0; i < t.size();) {
        const QStringView rest = QStringView(t).mid(i);
        // digitValue is also set for some characters that are not decimal digits, such as
        // superscripts, so isDigit is checked too. A decimal digit of any script becomes its ASCII
        // digit.
        if (const int d = t.at(i).digitValue(); d >= 0 && t.at(i).isDigit()) {
            out += char('0' + d);
            ++i;
        } else if (!point.isEmpty() && rest.startsWith(point)) {
            out += '.';
            i += point.size();
        } else if (!group.isEmpty() && rest.startsWith(group)) {
            // Group separators are dropped wherever they stand; QLocale has already accepted the
            // text.
            i += group.size();
        } else if (!minus.isEmpty() && rest.startsWith(minus)) {
            out += '-';
            i += minus.size();
        } else if (!plus.isEmpty() && rest.startsWith(plus)) {
            out += '+';
            i += plus.size();
        } else if (!power.isEmpty() && rest.startsWith(power, Qt::CaseInsensitive)) {
            out += 'e';
            i += power.size();
        } else {
            // Any character not matched above makes parseTyped fall back to the double QLocale
            // read.
            return std::nullopt;
        }
    }
    return out;
}

/// The decimal of a number in the C form, to 18 significant digits.
std::optional<Money::Typed> typedOf(const std::string& s)
{
    size_t p = 0;
    const size_t n = s.size();
    bool negative = false;
    if (p < n && (s[p] == '-' || s[p] == '+'))
        negative = s[p++] == '-';
    std::string digits;
    int fraction = 0;
    bool point = false;
    // Only digits and at most one point are read here. fraction counts the digits after the point,
    // so "12.50" gives the digits "1250" and a fraction of 2.
    for (; p < n && (std::isdigit(static_cast<unsigned char>(s[p])) || s[p] == '.'); ++p) {
        if (s[p] == '.') {
            if (point)
                return std::nullopt;
            point = true;
        } else {
            digits += s[p];
            fraction += point ? 1 : 0;
        }
    }
    if (digits.empty())
        return std::nullopt;
    long exponent = 0;
    // The exponent's digits saturate at 100000, so a long exponent cannot overflow a long. An "e"
    // or sign with no digits after it is rejected, and any other trailing character fails the p !=
    // n check.
    if (p < n && s[p] == 'e') {
        ++p;
        bool below = false;
        if (p < n && (s[p] == '-' || s[p] == '+'))
            below = s[p++] == '-';
        if (p == n)
            return std::nullopt;
        for (; p < n && std::isdigit(static_cast<unsigned char>(s[p])); ++p)
            exponent = std::min(exponent * 10 + (s[p] - '0'), 100000L);
        if (below)
            exponent = -exponent;
    }
    if (p != n)
        return std::nullopt;
    Money::Typed t;
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return t; // 0
    digits.erase(0, first);
    // For example, "-1234.50e1" has the digits "123450", a fraction of 2 and an exponent of 1. The
    // exponent becomes -1, stripping the trailing zero raises it to 0, and the result is {-12345,
    // 0}.
    exponent -= fraction;
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // At most 18 digits fit a qint64, since every 18-digit number is below 10^18 < 2^63. Extra
    // digits are cut, not rounded, and counted into the exponent.
    if (digits.size() > 18) {
        t.cut = true; // the last digit dropped is not 0
        exponent += long(digits.size() - 18);
        digits.resize(18);
    }
    qint64 v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    // The scale is the negated exponent, that is, the number of decimals: {12345, 2} is 123.45.
    t.value = {negative ? -v : v, int(-exponent)};
    return t;
}

} // namespace

// value is written only on success; on failure it keeps what the caller passed.
bool parseNumber(const QString& text, double& value)
{
    const auto accepted = acceptedNumber(text);
    if (!accepted)
        return false;
    value = accepted->second;
    return true;
}

std::optional<Money::Typed> parseTyped(const QString& text)
{
    const auto accepted = acceptedNumber(text);
    if (!accepted)
        return std::nullopt;
    // The exact digits come from the accepted text, not from the double, so "0,1" gives exactly
    // {1, 1}.
    if (const auto c = cForm(accepted->first))
        if (const auto t = typedOf(*c))
            return t;
    // A form of the locale's this does not take apart: the number as QLocale read it.
    return Money::Typed{Money::shortest(accepted->second), false};
}

QString plain(const Money::Decimal& value)
{
    // Zero is written without sign or decimals, whatever its scale.
    if (value.digits == 0)
        return QStringLiteral("0");
    // The sign is taken off here and put back at the end as the locale's negative sign.
    QString digits = QString::number(value.digits).remove(QLatin1Char('-'));
    const QLocale l;
    const QString point = l.decimalPoint();
    // With "," as the separator, {12, -3} gives "12000", {5, 3} gives "0,005" and {12345, 1} gives
    // "1234,5".
    if (value.scale <= 0)
        digits += QString(-value.scale, QLatin1Char('0'));
    else if (value.scale >= digits.size())
        digits = QLatin1Char('0') + point + QString(value.scale - digits.size(), QLatin1Char('0')) +
                 digits;
    else
        digits.insert(digits.size() - value.scale, point);
    // The digits are built in ASCII and mapped to the locale's own digits only where its zero is
    // not "0"; the separator passes through unchanged.
    if (l.zeroDigit() != QLatin1String("0")) {
        QString native;
        for (QChar c : std::as_const(digits))
            native += c.isDigit() ? l.toString(c.digitValue()) : QString(c);
        digits = native;
    }
    return value.digits < 0 ? l.negativeSign() + digits : digits;
}

namespace {

/// The user's short date format, read once per locale and taken apart, so that the
/// digits-only forms (almost every locale's) are written without QLocale's format
/// interpreter; a list fill writes hundreds of dates.
struct DateForm
{
    // One run of the written format: either a field with its letter count, or literal text that is
    // written as it stands.
    struct Part
    {
        char field = 0; ///< 'd', 'M', 'y', or 0 for literal text
        int width = 0;
        QString text;
    };

    QLocale locale;
    bool ready = false;
    QString format;
    bool direct = false; ///< numbers in the digits 0 to 9, names from the lists below
    QList<Part> parts;
    // These tables are filled only for the widths the format uses (3 letters for short, 4 for
    // long), and only for runs met before direct turns false.
    QString monthShort[12], monthLong[12], dayShort[7], dayLong[7];

    // What reading a date needs: the order of day, month and year; the marks and words
    // the form writes between them ("." "/" "г"); every name of each month, folded.
    char order[3] = {'d', 'M', 'y'};
    QString marks;
    QStringList words;
    QStringList monthNames[12];

    void build()
    {
        format = locale.dateFormat(QLocale::ShortFormat);
        // A two-digit year is widened, so "dd.MM.yy" becomes "dd.MM.yyyy". The reading data below
        // is built from this widened format.
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        buildReading();
        parts.clear();
        // direct starts true only for ASCII digits. The loop stops as soon as it turns false,
        // leaving parts incomplete, and dateText then does not use them.
        direct = locale.zeroDigit() == QLatin1String("0");
        for (qsizetype i = 0; i < format.size() && direct;) {
            const QChar c = format.at(i);
            qsizetype n = 1;
            // n counts a run of one character, so "dd.MM.yyyy" gives the runs dd, ".", MM, "." and
            // yyyy.
            while (i + n < format.size() && format.at(i + n) == c)
                ++n;
            if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
                // Day and month take 1 to 4 letters and the year only 2 or 4; "yyy", or five
                // letters of any field, leaves the writing to QLocale.
                const bool known = c == QLatin1Char('y') ? (n == 2 || n == 4) : n <= 4;
                if (!known) // odd year forms
                    direct = false;
                else
                    parts.append(Part{char(c.unicode()), int(n), QString()});
                if (n == 3 || n == 4) {
                    const auto form = n == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
                    for (int k = 1; k <= 12 && c == QLatin1Char('M'); ++k)
                        (n == 3 ? monthShort : monthLong)[k - 1] = locale.monthName(k, form);
                    for (int k = 1; k <= 7 && c == QLatin1Char('d'); ++k)
                        (n == 3 ? dayShort : dayLong)[k - 1] = locale.dayName(k, form);
                }
            } else if (c.isLetter() || c == QLatin1Char('\'')) {
                direct = false; // any other field or quoting: the locale's own way
            } else {
                // Consecutive literal runs are merged into one Part.
                if (parts.isEmpty() || parts.last().field != 0)
                    parts.append(Part{});
                parts.last().text += format.mid(i, n);
            }
            i += n;
        }
        // ready is set last, after every field is filled.
        ready = true;
    }

    void buildReading()
    {
        // The order follows each letter's first place in the format; when any of the three is
        // missing, it stays day, month, year.
        std::array<std::pair<qsizetype, char>, 3> at{{{format.indexOf(QLatin1Char('d')), 'd'},
                                                      {format.indexOf(QLatin1Char('M')), 'M'},
                                                      {format.indexOf(QLatin1Char('y')), 'y'}}};
        if (at[0].first >= 0 && at[1].first >= 0 && at[2].first >= 0) {
            std::sort(at.begin(), at.end());
            for (int i = 0; i < 3; ++i)
                order[i] = at[size_t(i)].second;
        }
        marks.clear();
        words.clear();
        QString word;
        bool quoted = false;
        // Letters outside fields, and every letter inside quotes, gather into words; other
        // non-digit characters become marks, each kept once. For "dd.MM.yyyy 'г.'", words is {"г"}
        // and marks holds "." and " ".
        for (const QChar c : std::as_const(format)) {
            if (c == QLatin1Char('\'')) {
                quoted = !quoted;
                continue;
            }
            const bool field = !quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') ||
                                           c == QLatin1Char('y'));
            if (!field && c.isLetter()) {
                word += c;
                continue;
            }
            if (!word.isEmpty())
                words << word.toCaseFolded();
            word.clear();
            if (!field && !c.isDigit() && !marks.contains(c))
                marks += c;
        }
        if (!word.isEmpty())
            words << word.toCaseFolded();
        for (int k = 1; k <= 12; ++k) {
            QStringList& names = monthNames[k - 1];
            names.clear();
            // Each month collects up to four letter-only, case-folded names: long and short, in
            // both the format and the standalone forms.
            for (const auto form : {QLocale::LongFormat, QLocale::ShortFormat}) {
                for (QString name :
                     {locale.monthName(k, form), locale.standaloneMonthName(k, form)}) {
                    // Only the letters: "janv." is typed "janv" and a dot after it.
                    name.removeIf([](QChar c) { return !c.isLetter(); });
                    name = name.toCaseFolded();
                    if (!name.isEmpty() && !names.contains(name))
                        names << name;
                }
            }
        }
    }

    /// The month (1 to 12) that name names, 0 when none.
    int monthNamed(const QString& name) const
    {
        // Names are compared case-folded, so "JUNE", "june" and "June" all find month 6 in an
        // English locale.
        const QString folded = name.toCaseFolded();
        for (int k = 0; k < 12; ++k)
            if (monthNames[k].contains(folded))
                return k + 1;
        return 0;
    }
};

// Writes value's decimal digits, zero-padded on the left to width: (7, 2) gives "07" and (2026, 4)
// gives "2026". A value wider than width is never cut.
void appendNumber(QString& out, int value, int width)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 11);
    for (int pad = n; pad < width; ++pad)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

} // namespace

QString dateFormat()
{
    // The format comes from the per-locale DateForm, so it is the widened one that dateText uses.
    return Money::perLocale<DateForm>().format;
}

QString dateText(const QDate& value)
{
    if (!value.isValid())
        return {};
    const DateForm& form = Money::perLocale<DateForm>();
    // Years outside 1 to 9999 go through QLocale, as does any format the parts cannot write.
    if (!form.direct || value.year() < 1 || value.year() > 9999)
        return form.locale.toString(value, form.format);
    QString out;
    // The +2 covers a one-letter day and a one-letter month each written as two digits: "d.M.yyyy"
    // (8 characters) writes "20.12.2026" (10).
    out.reserve(form.format.size() + 2);
    for (const DateForm::Part& p : form.parts) {
        switch (p.field) {
        case 'd':
            if (p.width <= 2)
                appendNumber(out, value.day(), p.width);
            else
                out += (p.width == 3 ? form.dayShort : form.dayLong)[value.dayOfWeek() - 1];
            break;
        case 'M':
            if (p.width <= 2)
                appendNumber(out, value.month(), p.width);
            else
                out += (p.width == 3 ? form.monthShort : form.monthLong)[value.month() - 1];
            break;
        case 'y':
            // A two-letter year part writes year % 100, so 2005 gives "05".
            appendNumber(out, p.width == 2 ? value.year() % 100 : value.year(), p.width);
            break;
        default:
            out += p.text;
        }
    }
    return out;
}

std::optional<QDate> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    // An empty text gives a null QDate, which is distinct from the nullopt returned for a text
    // that is no date.
    if (t.isEmpty())
        return QDate();
    const DateForm& form = Money::perLocale<DateForm>();
    // Runs of digits and runs of letters; between them only blanks, the usual marks
    // and those of the user's form. By code points: some scripts' digits lie beyond
    // 16 bits.
    const QList<uint> points = t.toUcs4();
    // uint and char32_t have the same size, so a run's code points pass straight to fromUcs4.
    auto textOf = [](const QList<uint>& run) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(run.constData()), run.size());
    };
    QList<QList<uint>> groups;
    for (qsizetype i = 0; i < points.size();) {
        const char32_t c = points.at(i);
        qsizetype end = i + 1;
        // A run is all digits or all letters, so "20Jun1985" splits into "20", "Jun" and "1985",
        // just as "20 Jun 1985" does.
        if (QChar::isDigit(c) || QChar::isLetter(c)) {
            const bool digit = QChar::isDigit(c);
            while (end < points.size() && (digit ? QChar::isDigit(char32_t(points.at(end)))
                                                 : QChar::isLetter(char32_t(points.at(end)))))
                ++end;
            const QList<uint> group = points.mid(i, end - i);
            // A word the form writes beside the date ("г" in "20.06.1985 г.").
            if (digit || !form.words.contains(textOf(group).toCaseFolded()))
                groups << group;
        } else if (!QChar::isSpace(c) && !QStringLiteral("./,-").contains(QChar(c)) &&
                   !form.marks.contains(QString::fromUcs4(&c, 1))) {
            // Any character other than a blank, one of "./,-" or a mark of the user's format
            // rejects the text.
            return std::nullopt;
        }
        i = end;
    }
    // Exactly three groups must remain after the format's own words are dropped.
    if (groups.size() != 3)
        return std::nullopt;

    auto number = [](const QList<uint>& digits) {
        int n = 0;
        for (const uint c : digits)
            n = n * 10 + QChar::digitValue(char32_t(c));
        return n;
    };
    int day = 0, month = 0, year = 0;
    // Groups are assigned in the format's order, so in "MM/dd/yyyy" the first group is the month.
    for (int i = 0; i < 3; ++i) {
        const QList<uint>& g = groups.at(i);
        const bool digits = QChar::isDigit(char32_t(g.at(0)));
        switch (form.order[i]) {
        case 'd':
            if (!digits || g.size() > 2)
                return std::nullopt;
            day = number(g);
            break;
        case 'M':
            if (digits && g.size() > 2)
                return std::nullopt;
            // An unknown month name gives 0, which makes the QDate below invalid.
            month = digits ? number(g) : form.monthNamed(textOf(g));
            break;
        default:
            // A year has 1, 2 or 4 digits: "85" becomes 1985, "29" becomes 2029 and "3" becomes
            // 2003.
            if (!digits || g.size() == 3 || g.size() > 4)
                return std::nullopt;
            year = number(g);
            // Two digits: the years 1930 to 2029, not 19xx.
            if (g.size() <= 2)
                year += year < 30 ? 2000 : 1900;
        }
    }
    const QDate d(year, month, day);
    // QDate checks the day against the month and year, so "31.4.2020" and "29.2.2023" are rejected
    // here.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString clock(const QTime& value, bool seconds)
{
    if (!value.isValid())
        return {};
    const QString format = seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    const DateForm& form = Money::perLocale<DateForm>();
    // Without ASCII digits, QLocale writes the time in the locale's own digits.
    if (!form.direct)
        return form.locale.toString(value, format);
    QString out;
    out.reserve(8);
    // Each field is padded to two digits, so 9:05 gives "09:05".
    appendNumber(out, value.hour(), 2);
    out += QLatin1Char(':');
    appendNumber(out, value.minute(), 2);
    if (seconds) {
        out += QLatin1Char(':');
        appendNumber(out, value.second(), 2);
    }
    return out;
}

QString date(const QDateTime& value)
{
    if (!value.isValid() || DbDate::isEmpty(value))
        return {};
    return dateText(value.date());
}

QString date(const QVariant& value)
{
    // A null variant gives "" without going through DbDate::fromStored.
    if (value.isNull())
        return {};
    return date(DbDate::fromStored(value));
}

} // namespace Formats
