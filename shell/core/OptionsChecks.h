#pragma once

// The checks of the Options dialog's three number fields: 0 the days to pay, 1 the
// default tax, 2 the buying exchange rate.

#include <QString>

namespace OptionsChecks {

/// The field's text is a number of its kind: days and tax whole numbers 0 to 32767
/// (digits only), the rate a number in the user's locale.
bool isNumber(int field, const QString& text);
/// The value may be saved: a number, and for the rate above zero.
bool acceptable(int field, const QString& text);
/// What the dialog says about the field's text; "" when the value is good.
QString complaint(int field, const QString& text);

} // namespace OptionsChecks
