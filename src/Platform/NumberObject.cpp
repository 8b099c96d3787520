/*
 * Classifies a QVariant as numeric by its type id and converts such values to a 64-bit integer,
 * truncating floating-point ones.
 */
#include "Platform/NumberObject.h"

#include <algorithm>
#include <cmath>

bool isNumberObject(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

std::optional<int64_t> integerOfNumberObject(const QVariant& v) {
    if (!isNumberObject(v))
        return std::nullopt;
    // Booleans and every integer type convert directly, so true gives 1.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
        return v.toLongLong();
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    // Clamping before the cast keeps the value in int64 range: 1e19 gives 9e18, and -2.7 truncates
    // to -2.
    return static_cast<int64_t>(std::trunc(std::clamp(d, -9.0e18, 9.0e18)));
}
