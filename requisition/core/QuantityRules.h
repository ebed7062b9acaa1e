#pragma once

// The rules of the quantity dialog, apart from its widgets.

#include <QString>

namespace QuantityRules {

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
