#pragma once

// The rules of the quantity dialog, apart from its widgets.

#include <QString>

namespace QuantityRules {

/// The decimal separator typed quantities use: the user's, "." when it has none.
QString decimalSeparator();
/// A typed character as the quantity box takes it: a "." becomes the user's separator;
/// digits and the separator pass; characters below code 27 (Backspace, clipboard keys)
/// pass; anything else is dropped (returns a null QChar).
QChar filterChar(QChar typed, const QString& separator);
/// OK may be pressed: the text is a number in the user's locale, above 0 and within
/// the range of a Single.
bool quantityAcceptable(const QString& text, float* value = nullptr);

} // namespace QuantityRules

namespace QuantityRules {

/// The dialog's two options as stored in its settings section "frmInputBox".
struct Options
{
    bool properCase = true; ///< MakeProperCase, default 1
    bool append = false;    ///< AppendSerialNumber, default 0
};
/// A stored value that is not a number leaves the option clear.
Options loadOptions();
/// Saved on OK only.
void saveOptions(const Options& options);
/// The serial number as OK takes it: in capitals when the option is set.
QString serialOnOk(const QString& typed, bool properCase);

} // namespace QuantityRules
