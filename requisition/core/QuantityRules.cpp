/*
 * Checks a typed quantity, and keeps the quantity dialog's two options in its settings section as
 * "1" or "0".
 */
#include "requisition/core/QuantityRules.h"

#include "shell/core/modMain.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace QuantityRules {

bool quantityAcceptable(const QString& text, float* value)
{
    bool ok = false;
    // Only the user's own form: no group separators, no exponent.
    const QLocale l;
    const QString t = text.trimmed();
    // Empty text is rejected, as is any text holding the locale's group separator or an e.
    if (t.isEmpty() || t.contains(l.groupSeparator()) ||
        t.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return false;
    const double d = l.toDouble(t, &ok);
    // The value must be finite, above zero and within float range.
    if (!ok || !std::isfinite(d) || !(d > 0) || d > double(std::numeric_limits<float>::max()))
        return false;
    const float f = float(d);
    // A positive double can still round to zero as a float, for instance a decimal fraction with
    // very many leading zeros.
    if (!(f > 0))
        return false;
    if (value)
        *value = f;
    return true;
}

} // namespace QuantityRules

#include "shell/core/SettingsStore.h"

namespace QuantityRules {

namespace {

const QString Section = QStringLiteral("frmInputBox");

bool option(const QString& key, bool defaultValue)
{
    const QString v =
        SettingsStore::read(Section, key, defaultValue ? QStringLiteral("1") : QStringLiteral("0"));
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    // Any nonzero integer reads as on; text that is not an integer reads as off, even when the
    // default is on.
    return ok && n != 0;
}

} // namespace

Options loadOptions()
{
    return {option(QStringLiteral("MakeProperCase"), true),
            option(QStringLiteral("AppendSerialNumber"), false)};
}

void saveOptions(const Options& o)
{
    SettingsStore::write(Section, QStringLiteral("MakeProperCase"),
                         o.properCase ? QStringLiteral("1") : QStringLiteral("0"));
    SettingsStore::write(Section, QStringLiteral("AppendSerialNumber"),
                         o.append ? QStringLiteral("1") : QStringLiteral("0"));
}

QString serialOnOk(const QString& typed, bool properCase)
{
    // With properCase set, the serial is turned fully to upper case.
    return properCase ? typed.toUpper() : typed;
}

} // namespace QuantityRules
