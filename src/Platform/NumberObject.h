#pragma once

// Values read back from settings, property lists and the engine's parameters arrive as QVariants
// of any numeric type; a "number object" is any of them (a boolean included, as property lists
// store it among numbers).

#include <QVariant>
#include <cstdint>
#include <optional>

// Whether `v` holds a boolean, an integer of any width or a floating-point number.
bool isNumberObject(const QVariant& v);

// The number as an integer: floating-point values are truncated toward zero and held within
// +-9e18; nothing for a non-number or a value that is not finite.
std::optional<int64_t> integerOfNumberObject(const QVariant& v);
