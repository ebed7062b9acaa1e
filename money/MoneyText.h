#pragma once

#include "money/Decimal.h"

#include <QLocale>
#include <QString>

namespace Money {

/// A form of writing that depends on the user's locale, taken apart once and again when
/// the locale changes. Form has a QLocale locale, a bool ready and a build() that reads
/// the locale and sets ready.
template <typename Form> Form& perLocale()
{
    thread_local Form form;
    const QLocale now;
    if (!form.ready || !(form.locale == now)) {
        form.locale = now;
        form.build();
    }
    return form;
}

/// "#,##0.00" in the user's locale (QLocale()), taken apart once per locale: written
/// directly from a whole number of cents, as a list fill writes hundreds. Direct only
/// when the locale writes a set of sample amounts exactly as QLocale does (digits,
/// separators, grouping and the minus sign alike); any other locale keeps QLocale.
struct MoneyForm
{
    QLocale locale;
    bool ready = false;
    bool direct = false;
    QString point;
    QString group;
    QString minus;

    /// An amount written without QLocale, from the digits of its whole part (no sign, no
    /// leading zeros but a lone 0) and its cents.
    QString write(bool negative, const QString& whole, int cents) const;
    QString write(qint64 cents) const;
    /// The locale's own writing of an amount, never through a double where the whole part
    /// fits a qint64.
    QString written(bool negative, const QString& whole, int cents) const;
    void build();
};
/// The form of the user's locale now, taken apart again when the locale changed.
const MoneyForm& moneyForm();

/// "#,##0.00" of an exact decimal: group separators and two decimals in the user's
/// locale, rounded half away from zero to the cent on its digits, never through a
/// double: 99411164733880.8 is 99.411.164.733.880,80.
QString text(const Decimal& exact);

} // namespace Money
