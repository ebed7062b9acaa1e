#include "shell/core/Formats.h"

#include "data/DbDate.h"

#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace Formats {

namespace {

/// 10^0 to 10^18, every power a qint64 holds.
constexpr std::array<qint64, 19> powers10 = [] {
    std::array<qint64, 19> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

int digitCount(qint64 magnitude)
{
    int n = 1;
    while (n < 19 && magnitude >= powers10[n])
        ++n;
    return n;
}

/// The double nearest to digits × 10^-scale: one correctly rounded conversion.
double nearest(qint64 digits, int scale)
{
    char text[48];
    char* end = std::to_chars(text, text + 24, digits).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, -scale).ptr;
    double v = 0;
    std::from_chars(text, end, v);
    return v;
}

} // namespace

Decimal decimal(double value)
{
    Decimal d;
    if (!std::isfinite(value) || value == 0)
        return d;
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    // "-d.dddddddddddddde±x": the digits, then the power of ten of the first.
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int count = 0;
    qint64 digits = 0;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        digits = digits * 10 + (*p - '0');
        ++count;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent);
    d.scale = count - 1 - exponent;
    // Trailing zeros say nothing.
    while (digits != 0 && digits % 10 == 0) {
        digits /= 10;
        --d.scale;
    }
    d.digits = negative ? -digits : digits;
    return d;
}

double round(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 15)
        return value;
    // The half is decided on the value's first 15 significant digits, the digits a
    // double always holds faithfully: 2.675 (held as 2.67499...) and 1502.825 round up
    // as a person computing by hand would, and no nudge lifts a whole amount such as
    // 5,000,000.00 by a cent.
    const Decimal d = decimal(value);
    if (d.digits == 0)
        return value;
    const qint64 magnitude = d.digits < 0 ? -d.digits : d.digits;
    const int exponent = digitCount(magnitude) - 1 - d.scale; // of the first digit
    // Digits kept: those worth at least one unit of the last decimal.
    if (exponent + 1 + decimals >= 15)
        return value; // nothing below the last decimal
    qint64 whole = 0; // at most 15 digits: exact in a double
    if (d.scale <= decimals) {
        whole = magnitude * powers10[decimals - d.scale];
    } else if (d.scale - decimals <= 15) {
        const qint64 unit = powers10[d.scale - decimals];
        whole = magnitude / unit + (2 * (magnitude % unit) >= unit ? 1 : 0);
    }
    // One correctly rounded division: the double nearest to the decimal result.
    const double r = double(whole) / double(powers10[decimals]);
    return value < 0 ? -r : r;
}

double decimalSum(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return a + b;
    Decimal x = decimal(a);
    Decimal y = decimal(b);
    if (x.digits == 0)
        return y.digits == 0 ? 0.0 : nearest(y.digits, y.scale);
    if (y.digits == 0)
        return nearest(x.digits, x.scale);
    if (x.scale > y.scale)
        std::swap(x, y); // y has the finer last digit
    // Far below the other's fifteenth digit a figure only decides nothing: kept to 21
    // places below x's last digit, both fit a 128-bit whole number.
    constexpr int Room = 21;
    __extension__ typedef __int128 Wide;
    Wide fine = y.digits;
    if (y.scale - x.scale > Room) {
        const int drop = y.scale - x.scale - Room;
        if (drop > 18) {
            fine = 0;
        } else {
            const Wide unit = powers10[drop];
            const Wide rest = fine % unit;
            fine = fine / unit + (2 * rest >= unit ? 1 : 0) - (2 * rest <= -unit ? 1 : 0);
        }
        y.scale = x.scale + Room;
    }
    Wide coarse = x.digits;
    for (int i = x.scale; i < y.scale; ++i)
        coarse *= 10;
    Wide sum = coarse + fine;
    int scale = y.scale;
    if (sum == 0)
        return 0.0;
    const bool negative = sum < 0;
    if (negative)
        sum = -sum;
    // Kept to 15 significant digits, the last one rounded half away from zero.
    Wide limit = powers10[15];
    int cut = 0;
    Wide p = 1;
    while (sum / p >= limit) {
        p *= 10;
        ++cut;
    }
    if (cut > 0) {
        const Wide rest = sum % p;
        sum = sum / p + (2 * rest >= p ? 1 : 0);
        scale -= cut;
        if (sum >= limit) { // 999... rounded up to a new digit
            sum /= 10;
            --scale;
        }
    }
    const qint64 digits = qint64(sum);
    return nearest(negative ? -digits : digits, scale);
}

namespace {

/// "#,##0.00" written directly for a non-negative amount: a list fill writes hundreds.
/// Used for a locale only when it writes a set of sample amounts exactly as QLocale
/// does (digits, separators and grouping alike); any other locale keeps QLocale.
struct MoneyForm
{
    QLocale locale;
    bool ready = false;
    bool direct = false;
    QString point;
    QString group;

    QString write(double rounded) const
    {
        const qint64 cents = qRound64(rounded * 100.0);
        const QString whole = QString::number(cents / 100);
        QString out;
        out.reserve(whole.size() + whole.size() / 3 + 3);
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0)
                out += group;
            out += whole.at(i);
        }
        out += point;
        const int c = int(cents % 100);
        out += QLatin1Char(char('0' + c / 10));
        out += QLatin1Char(char('0' + c % 10));
        return out;
    }

    void build()
    {
        point = locale.decimalPoint();
        group = locale.groupSeparator();
        direct = locale.zeroDigit() == QLatin1String("0");
        const double samples[] = {0,      0.5,      1.05,       999.99,         1000,
                                  1234.5, 12345.67, 123456.7,   1234567.89,     100000,
                                  10000,  99999.99, 1234567890, 123456789012.34};
        for (double v : samples)
            if (direct && write(v) != locale.toString(v, 'f', 2))
                direct = false;
        ready = true;
    }
};

const MoneyForm& moneyForm()
{
    thread_local MoneyForm form;
    const QLocale now;
    if (!form.ready || !(form.locale == now)) {
        form.locale = now;
        form.build();
    }
    return form;
}

} // namespace

QString money(double value)
{
    const double rounded = round(value, 2);
    const MoneyForm& form = moneyForm();
    if (form.direct && rounded >= 0 && rounded < 1e13)
        return form.write(rounded);
    return form.locale.toString(rounded, 'f', 2);
}

QString number(double value, int decimals, bool groupSeparators)
{
    QLocale l;
    if (!groupSeparators)
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(round(value, decimals), 'f', decimals);
}

QString single(float value)
{
    if (value == 0.0f || std::isnan(value))
        return QStringLiteral("0");
    // A whole number below 10^7 is its own seven-digit text (a percent mostly is).
    if (std::abs(value) < 1e7f && value == std::trunc(value))
        return QString::number(qint64(value));
    // Seven significant digits, no group separators, trailing zeros dropped.
    QString s = QString::number(double(value), 'g', 7);
    // The separator as the money texts have it, read once per locale.
    const QString& point = moneyForm().point;
    if (point != QLatin1String("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}

double storedSingle(float value)
{
    if (!std::isfinite(value))
        return double(value);
    // The shortest text that reads back as the same Single, then that decimal.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double v = 0;
    std::from_chars(text, written.ptr, v);
    return v;
}

namespace {

/// value as a Single; nothing beyond a Single's range, where a conversion is undefined.
std::optional<float> asSingle(double value)
{
    if (!(std::abs(value) <= double(std::numeric_limits<float>::max())))
        return std::nullopt;
    return float(value);
}

} // namespace

double storedQuantity(double stored)
{
    // A Single's binary value, or its first 15 digits as a text of it kept them.
    const std::optional<float> f = asSingle(stored);
    if (!f)
        return stored;
    const Decimal a = decimal(stored);
    const Decimal b = decimal(double(*f));
    return a.digits == b.digits && a.scale == b.scale ? storedSingle(*f) : stored;
}

QString quantity(double value)
{
    const float f = asSingle(value).value_or(0.0f);
    if (f == 0.0f)
        return QStringLiteral("0");
    // Fixed notation, as few digits as read back to the same Single.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, f, std::chars_format::fixed);
    QString s = QString::fromLatin1(text, written.ptr - text);
    const QLocale l;
    s.replace(QLatin1Char('.'), l.decimalPoint());
    s.replace(QLatin1Char('-'), l.negativeSign());
    return s;
}

double storedDouble(double value)
{
    return QString::number(value, 'g', 15).toDouble();
}

bool parseNumber(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QLocale l;
    bool ok = false;
    double v = l.toDouble(t, &ok);
    if (!ok && l.decimalPoint() != QLatin1String(".") && !t.contains(l.decimalPoint())) {
        // A "." typed on the numeric keypad stands for the decimal separator.
        const int dots = int(t.count(QLatin1Char('.')));
        if (dots == 1)
            v = l.toDouble(QString(t).replace(QLatin1Char('.'), l.decimalPoint()), &ok);
    }
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

namespace {

/// The user's short date format, read once per locale and taken apart, so that the
/// digits-only forms (almost every locale's) are written without QLocale's format
/// interpreter; a list fill writes hundreds of dates.
struct DateForm
{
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
    QString monthShort[12], monthLong[12], dayShort[7], dayLong[7];

    void build()
    {
        format = locale.dateFormat(QLocale::ShortFormat);
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        parts.clear();
        direct = locale.zeroDigit() == QLatin1String("0");
        for (qsizetype i = 0; i < format.size() && direct;) {
            const QChar c = format.at(i);
            qsizetype n = 1;
            while (i + n < format.size() && format.at(i + n) == c)
                ++n;
            if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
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
                if (parts.isEmpty() || parts.last().field != 0)
                    parts.append(Part{});
                parts.last().text += format.mid(i, n);
            }
            i += n;
        }
        ready = true;
    }
};

DateForm& dateForm()
{
    thread_local DateForm form;
    const QLocale now;
    if (!form.ready || !(form.locale == now)) {
        form.locale = now;
        form.build();
    }
    return form;
}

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
    return dateForm().format;
}

QString dateText(const QDate& value)
{
    if (!value.isValid())
        return {};
    const DateForm& form = dateForm();
    if (!form.direct || value.year() < 1 || value.year() > 9999)
        return form.locale.toString(value, form.format);
    QString out;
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
            appendNumber(out, p.width == 2 ? value.year() % 100 : value.year(), p.width);
            break;
        default:
            out += p.text;
        }
    }
    return out;
}

QString clock(const QTime& value, bool seconds)
{
    if (!value.isValid())
        return {};
    const QString format = seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    const DateForm& form = dateForm();
    if (!form.direct)
        return form.locale.toString(value, format);
    QString out;
    out.reserve(8);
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
    if (value.isNull())
        return {};
    return date(DbDate::fromStored(value));
}

} // namespace Formats
