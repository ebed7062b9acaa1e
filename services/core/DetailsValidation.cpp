/*
 * Checks the service details dialog's boxes on OK and turns each passing box into the text that
 * will be stored. validate runs three date checks, two money checks and two percent checks in that
 * order, each driven by a small table of box index, message numbers and property name. A failing
 * box reports through the shared fail lambda and writes nothing; a passing box appends its
 * property through write. amount, money and sameNumber apply the same parsing rules for callers
 * outside validate, such as ServiceMoney's live total.
 */
#include "services/core/DetailsValidation.h"

#include "money/StoredAmount.h"
#include "services/core/ServiceMoney.h"
#include "services/core/ServiceRules.h"
#include "shell/core/Clock.h"
#include "shell/core/Formats.h"
#include "shell/core/modMain.h"

namespace DetailsValidation {

QString Result::value(const QString& property) const
{
    // Linear search over written; validate writes each name once, so the first match is the only
    // one.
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
    // A blank box counts as 0 rather than as a failure.
    if (isBlank(text))
        return 0.0f;
    double v = 0;
    if (!Formats::parseNumber(text, v))
        return std::nullopt;
    return Money::asSingle(v);
}

std::optional<Money::Typed> money(const QString& text)
{
    if (isBlank(text))
        return Money::Typed{};
    // The typed number itself, on every digit: a double of it may lie on the bound.
    const std::optional<Money::Typed> t = Formats::parseTyped(text);
    if (!t || !ServiceMoney::withinLargest(*t))
        return std::nullopt;
    return t;
}

bool sameNumber(const QString& a, const QString& b)
{
    // A blank text stands for a default Typed, the same value money gives a blank box.
    const auto number = [](const QString& text) {
        return isBlank(text) ? std::optional<Money::Typed>(Money::Typed{})
                             : Formats::parseTyped(text);
    };
    const auto x = number(a), y = number(b);
    // When either text is no number, the two match only when both fail and the raw strings are
    // equal, so "abc" and "abc " differ.
    if (!x || !y)
        return !x && !y && a == b;
    // Compares the parsed values and their cut flags rather than the strings, so texts that differ
    // only in grouping parse to the same value and match.
    return x->value == y->value && x->cut == y->cut;
}

Result validate(const Boxes& b)
{
    Result r;
    // Midnight today in the program's date format, filled into the date messages' %1.
    const QString today = Formats::date(QDateTime(Clock::today(), QTime(0, 0)));
    // Only the first failure sets fieldIndex, so it names the earliest failing box in check order;
    // the messages accumulate, so one press of OK reports every problem at once.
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
    // Only the start date is required; a blank due or finish date stores an empty property. The
    // box numbers are the Text1 indexes.
    const DateCheck dates[] = {{&b.start, 0, 301, true, "ServiceStarted"},
                               {&b.due, 1, 302, false, "ServiceToBeFinished"},
                               {&b.finished, 2, 303, false, "ServiceFinished"}};
    for (const DateCheck& c : dates) {
        const QString property = QLatin1String(c.property);
        // A blank start date falls through to parse, which returns nullopt for an empty text, so
        // it is reported with message 301.
        if (isBlank(*c.text) && !c.required) {
            write(property, QString());
            continue;
        }
        const auto d = ServiceDates::parse(*c.text);
        if (!d) {
            fail(c.box, c.message, LoadResStringEx(c.message, {{QStringLiteral("%1"), today}}));
            continue;
        }
        // Writing through ServiceDates::text normalises the typed date: a two-digit year gets four
        // digits and a midnight time is dropped.
        write(property, ServiceDates::text(*d));
    }

    // Amounts: price and paid as typed, exactly; the percentages as Singles.
    struct MoneyCheck
    {
        const QString* text;
        int box;
        int message;  ///< no number
        int tooLarge; ///< beyond the largest amount
        int notKept;  ///< no stored amount shows it as typed
        const char* property;
    };
    const MoneyCheck amounts[] = {{&b.price, 5, 304, 311, 1061, "Price"},
                                  {&b.paid, 7, 305, 312, 1062, "Paid"}};
    for (const MoneyCheck& c : amounts) {
        const QString property = QLatin1String(c.property);
        if (isBlank(*c.text)) {
            // A blank amount stores 0 without any further check.
            write(property, QStringLiteral("0"));
            continue;
        }
        const std::optional<Money::Typed> typed = Formats::parseTyped(*c.text);
        if (!typed) {
            fail(c.box, c.message, LoadResStringEx(c.message));
            continue;
        }
        if (!ServiceMoney::withinLargest(*typed)) {
            fail(c.box, c.tooLarge,
                 LoadResStringEx(c.tooLarge, {{QStringLiteral("%1"),
                                               Formats::money(ServiceMoney::LargestAmount)}}));
            continue;
        }
        // Money::stored converts the typed display amount, in dinars at rate or in euros, to what
        // would be stored; nullopt means no stored amount shows as typed. The box's trimmed text
        // fills message %1.
        if (!Money::stored(*typed, b.dinars, b.rate)) {
            fail(c.box, c.notKept,
                 LoadResStringEx(c.notKept, {{QStringLiteral("%1"), c.text->trimmed()}}));
            continue;
        }
        // What is written is the typed decimal itself, not the converted stored amount.
        write(property, Formats::plain(typed->value));
    }

    struct PercentCheck
    {
        const QString* text;
        int box;
        int message;   ///< no number
        int overBound; ///< past the bound
        float bound;
        bool boundTaken; ///< the bound itself is past it
        const char* property;
    };
    // The discount may be exactly 100 because its boundTaken is false; the tax must stay below
    // 100. Only the upper bound is checked here.
    const PercentCheck percents[] = {{&b.discount, 6, 306, 1060, 100.0f, false, "Discount"},
                                     {&b.gst, 8, 308, 309, 100.0f, true, "GST"}};
    for (const PercentCheck& c : percents) {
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
        const float v = *number;
        // Example: a discount of 100 passes, since 100 > 100 is false and boundTaken is false; a
        // tax of 100 fails through the equality test.
        if (v > c.bound || (c.boundTaken && v == c.bound)) {
            fail(c.box, c.overBound, LoadResStringEx(c.overBound));
            continue;
        }
        write(property, Formats::single(v));
    }

    // An empty check list becomes a single unticked row, and build then gives "1", the same result
    // as when nothing is ticked.
    QList<bool> checked = b.checked;
    if (checked.isEmpty())
        checked = {false};
    // ServiceTypes and Comments are written even when earlier checks failed, so written always
    // ends with these two.
    write(QStringLiteral("ServiceTypes"), ServiceTypesText::build(checked));
    write(QStringLiteral("Comments"), b.comments);
    return r;
}

} // namespace DetailsValidation
