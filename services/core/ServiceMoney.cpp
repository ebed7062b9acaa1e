#include "services/core/ServiceMoney.h"

#include "services/core/DetailsValidation.h"
#include "shell/core/Formats.h"

#include <cfenv>
#include <cmath>

namespace ServiceMoney {

double settleOwed(double amount)
{
    const double r = Formats::round(amount, 2);
    return r < 0.1 ? 0.0 : r;
}

double toMoney(double value)
{
    // std::nearbyint rounds ties to even in the default rounding mode.
    return std::nearbyint(value * 10000.0) / 10000.0;
}

Owed listRow(double price, float discount, float gst, double paid, bool dinars, float rate)
{
    const double factor = dinars ? double(rate) : 1.0;
    const double priceD = toMoney(price * factor);
    const double paidD = toMoney(paid * factor);
    const double discountAmount = toMoney(priceD * double(discount) / 100.0);
    const double gross = toMoney((priceD - discountAmount) * (1.0 + double(gst) / 100.0));
    Owed o;
    o.amount = settleOwed(gross - paidD);
    o.paid = o.amount <= 0 && priceD > 0;
    return o;
}

namespace {

Owed singleOwed(float price, float discount, float gst, float paid)
{
    const float owed = (price - price * discount / 100.0f) * (1.0f + gst / 100.0f) - paid;
    Owed o;
    o.amount = settleOwed(double(owed));
    o.paid = o.amount <= 0 && price > 0;
    return o;
}

float boxNumber(const QString& text)
{
    // A box OK would refuse stores nothing; until it is corrected it adds nothing.
    return DetailsValidation::amount(text).value_or(0.0f);
}

} // namespace

Owed detailsResult(float price, float discount, float gst, float paid)
{
    return singleOwed(price, discount, gst, paid);
}

Owed priceUpdate(float total, float discount, float gst, float paid)
{
    return singleOwed(total, discount, gst, paid);
}

float liveTotal(const QString& price, const QString& discount, const QString& gst,
                const QString& paid)
{
    const float p = boxNumber(price);
    const float d = boxNumber(discount);
    const float g = boxNumber(gst);
    const float pd = boxNumber(paid);
    return (p - p * d / 100.0f) * (1.0f + g / 100.0f) - pd;
}

} // namespace ServiceMoney
