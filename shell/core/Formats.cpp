#include "shell/core/Formats.h"

#include "data/DbDate.h"
#include "shell/core/SettingsStore.h"

#include <QLocale>

#include <cmath>

namespace Formats {

double round(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The nudge keeps values such as 2.675 (stored as 2.67499...) rounding up, as a
    // person computing by hand would.
    const double scaled = std::abs(value) * scale;
    const double r = std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled)) / scale;
    return value < 0 ? -r : r;
}

QString money(double value)
{
    return QLocale().toString(round(value, 2), 'f', 2);
}

QString number(double value, int decimals, bool groupSeparators)
{
    QLocale l;
    if (!groupSeparators)
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(round(value, decimals), 'f', decimals);
}

QString fixed2(double value)
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(round(value, 2), 'f', 2);
}

QString single(float value)
{
    return SettingsStore::singleText(value);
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

QString dateFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QString date(const QDateTime& value)
{
    if (!value.isValid() || DbDate::isEmpty(value))
        return {};
    return QLocale().toString(value.date(), dateFormat());
}

QString date(const QVariant& value)
{
    if (value.isNull())
        return {};
    return date(DbDate::fromStored(value));
}

QString dateTime(const QDateTime& value)
{
    if (!value.isValid() || DbDate::isEmpty(value))
        return {};
    return date(value) + QLatin1Char(' ') +
           QLocale().toString(value.time(), QStringLiteral("HH:mm"));
}

} // namespace Formats
