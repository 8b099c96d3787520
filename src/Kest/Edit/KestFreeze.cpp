/*
 * Implements the freeze entry's properties over the base class's read and write. Getters check the
 * out pointer, then copy one field of the freeze's values. Setters check the argument first, then
 * hand the change to the time map's own setter inside write. The position has no setter here.
 */
#include "Kest/Edit/KestFreeze.h"

namespace kest {

HRESULT KestFreeze::GetLength(int32_t* frames) {
    if (!frames)
        return E_POINTER;
    return read([&](const KestFreezeValues& v) { *frames = v.length; });
}

HRESULT KestFreeze::SetLength(int32_t frames) {
    // A freeze lasts at least one frame, so 0 or a negative length is refused before the time map
    // is touched.
    if (frames < 1)
        return E_INVALIDARG;
    return write([&](KestTimeMap& m, KestTimeMap::Id id) { return m.setFreezeLength(id, frames); });
}

HRESULT KestFreeze::GetPosition(int32_t* sourceFrame) {
    if (!sourceFrame)
        return E_POINTER;
    return read([&](const KestFreezeValues& v) { *sourceFrame = v.position; });
}

HRESULT KestFreeze::GetType(int32_t* type) {
    if (!type)
        return E_POINTER;
    return read([&](const KestFreezeValues& v) { *type = v.type; });
}

HRESULT KestFreeze::SetType(int32_t type) {
    // Only the values from kKestFreezeType_FirstPlay to kKestFreezeType_EveryPlay, both included,
    // reach the time map.
    if (type < kKestFreezeType_FirstPlay || type > kKestFreezeType_EveryPlay)
        return E_INVALIDARG;
    return write([&](KestTimeMap& m, KestTimeMap::Id id) { return m.setFreezeType(id, type); });
}

}  // namespace kest
