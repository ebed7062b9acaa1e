#pragma once

#include <QString>
#include <QStringList>

/// Rules of the product dialog that need no window.
namespace ProductInput {

/// The unit the dialog selects among units (in list order), -1 for none. An existing
/// product's unit selects the entry of exactly that name, letter case ignored, or none
/// (so "m" never opens as "m2"). The default unit of a new product ("Kom.") and an
/// empty unit select the first entry that begins with it, letter case ignored.
int unitIndex(const QStringList& units, const QString& unit, bool newProduct);

/// The unit a new product starts with.
inline const QString DefaultUnit = QStringLiteral("Kom.");

/// Whether the saving buttons are enabled: a name that is not blank, a stock that is
/// a number and a unit chosen.
bool canSave(const QString& name, const QString& stockText, bool unitChosen);

/// The hint line of the text fields with a length limit:
/// "Max. 255 karaktera - jos je 250 preostalo. Naziv proizvoda."
QString counterHint(int limit, int length, const QString& hint);

} // namespace ProductInput
