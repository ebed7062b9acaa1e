#include "services/core/DetailsValidation.h"

#include "services/core/ServiceMoney.h"
#include "services/core/ServiceRules.h"
#include "shell/core/Clock.h"
#include "shell/core/Formats.h"
#include "shell/core/modMain.h"

#include <cmath>
#include <limits>

namespace DetailsValidation {

QString Result::value(const QString& property) const
{
    for (const auto& [name, v] : written)
        if (name == property)
            return v;
    return {};
}

bool Result::wrote(const QString& property) const
{
    for (const auto& w : written)
        if (w.first == property)
            return true;
    return false;
}

namespace {

bool isBlank(const QString& t)
{
    return t.trimmed().isEmpty();
}

} // namespace

std::optional<float> amount(const QString& text)
{
    if (isBlank(text))
        return 0.0f;
    double v = 0;
    if (!Formats::parseNumber(text, v))
        return std::nullopt;
    if (std::abs(v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(v);
}

std::optional<float> money(const QString& text)
{
    if (isBlank(text))
        return 0.0f;
    // The typed number itself: its Single may lie a little beyond it.
    double v = 0;
    if (!Formats::parseNumber(text, v) || std::abs(v) > ServiceMoney::LargestAmount)
        return std::nullopt;
    return float(v);
}

Result validate(const Boxes& b)
{
    Result r;
    const QString today = Formats::date(QDateTime(Clock::today(), QTime(0, 0)));
    const auto fail = [&r](int box, int message, const QString& text) {
        if (r.fieldIndex == -1)
            r.fieldIndex = box;
        if (!r.errorText.isEmpty())
            r.errorText += QStringLiteral("\r\n");
        r.errorText += text;
        r.messages << message;
        r.ok = false;
    };
    const auto write = [&r](const QString& name, const QString& value) {
        r.written.append({name, value});
    };

    // Dates.
    struct DateCheck
    {
        const QString* text;
        int box;
        int message;
        bool required;
        const char* property;
    };
    const DateCheck dates[] = {{&b.start, 0, 301, true, "ServiceStarted"},
                               {&b.due, 1, 302, false, "ServiceToBeFinished"},
                               {&b.finished, 2, 303, false, "ServiceFinished"}};
    for (const DateCheck& c : dates) {
        const QString property = QLatin1String(c.property);
        if (isBlank(*c.text) && !c.required) {
            write(property, QString());
            continue;
        }
        const auto d = ServiceDates::parse(*c.text);
        if (!d) {
            fail(c.box, c.message, LoadResStringEx(c.message, {{QStringLiteral("%1"), today}}));
            continue;
        }
        write(property, ServiceDates::text(*d));
    }

    // Amounts.
    struct NumberCheck
    {
        const QString* text;
        int box;
        int message;
        const char* property;
        int tooLarge; ///< the message of an amount the money type cannot hold, 0 for none
    };
    const NumberCheck numbers[] = {{&b.price, 5, 304, "Price", 311},
                                   {&b.paid, 7, 305, "Paid", 312},
                                   {&b.discount, 6, 306, "Discount", 0},
                                   {&b.gst, 8, 308, "GST", 0}};
    for (const NumberCheck& c : numbers) {
        const QString property = QLatin1String(c.property);
        if (isBlank(*c.text)) {
            write(property, QStringLiteral("0"));
            continue;
        }
        const std::optional<float> number = amount(*c.text);
        if (!number) {
            fail(c.box, c.message, LoadResStringEx(c.message));
            continue;
        }
        if (c.tooLarge != 0 && !money(*c.text)) {
            fail(c.box, c.tooLarge,
                 LoadResStringEx(c.tooLarge, {{QStringLiteral("%1"),
                                               Formats::money(ServiceMoney::LargestAmount)}}));
            continue;
        }
        const float v = *number;
        if (c.box == 8 && v >= 100.0f) {
            fail(c.box, 309, LoadResStringEx(309));
            continue;
        }
        write(property, Formats::single(v));
    }

    QList<bool> checked = b.checked;
    if (checked.isEmpty())
        checked = {false};
    write(QStringLiteral("ServiceTypes"), ServiceTypesText::build(checked));
    write(QStringLiteral("Comments"), b.comments);
    return r;
}

} // namespace DetailsValidation
