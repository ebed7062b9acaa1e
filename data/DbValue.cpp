/*
 * Tells whether a QVariant holds a number from its held type alone, with no attempt to convert it;
 * any listed integer or floating width counts.
 */
#include "data/DbValue.h"

namespace DbValue {

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    // Text such as "42", bool and date values all land here and count as no number.
    default:
        return false;
    }
}

} // namespace DbValue
