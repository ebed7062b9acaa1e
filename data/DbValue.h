#pragma once

#include <QVariant>

/// What a value read from or meant for the database holds.
namespace DbValue {

/// Whether v holds a number: any integer or floating type. A Yes/No value (bool) is
/// not a number here.
bool isNumber(const QVariant& v);

} // namespace DbValue
