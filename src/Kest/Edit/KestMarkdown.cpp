/*
 * Implements a mark's properties over the base class's read and write. Getters check their out
 * pointers and copy fields of the mark's values. Setters pass each change to the time map's
 * matching setter and answer whatever write makes of that setter's result.
 */
#include "Kest/Edit/KestMarkdown.h"

namespace kest {

HRESULT KestMarkdown::GetRange(KestRange* range) {
    if (!range)
        return E_POINTER;
    return read([&](const KestMarkValues& v) { *range = {v.first, v.last}; });
}

HRESULT KestMarkdown::SetRange(const KestRange& range) {
    return write([&](KestTimeMap& m, KestTimeMap::Id id) {
        return m.setMarkRange(id, range.first, range.last);
    });
}

HRESULT KestMarkdown::GetSpeedEnable(bool* enabled) {
    if (!enabled)
        return E_POINTER;
    return read([&](const KestMarkValues& v) { *enabled = v.speedEnabled; });
}

HRESULT KestMarkdown::SetSpeedEnable(bool enabled) {
    return write(
        [&](KestTimeMap& m, KestTimeMap::Id id) { return m.setMarkSpeedEnabled(id, enabled); });
}

HRESULT KestMarkdown::GetSpeed(KestRational* speed) {
    if (!speed)
        return E_POINTER;
    return read([&](const KestMarkValues& v) { *speed = v.speed; });
}

HRESULT KestMarkdown::SetSpeed(KestRational speed) {
    if (speed.den == 0 || speed.toDouble() <= 0)
        return E_INVALIDARG;
    return write([&](KestTimeMap& m, KestTimeMap::Id id) { return m.setMarkSpeed(id, speed); });
}

HRESULT KestMarkdown::GetReverse(bool* reverse, bool* keepAudio) {
    // Both out pointers are required, even when the caller wants only one of the values.
    if (!reverse || !keepAudio)
        return E_POINTER;
    return read([&](const KestMarkValues& v) {
        *reverse = v.reverse;
        *keepAudio = v.keepReverseAudio;
    });
}

HRESULT KestMarkdown::SetReverse(bool reverse, bool keepAudio) {
    return write([&](KestTimeMap& m, KestTimeMap::Id id) {
        return m.setMarkReverse(id, reverse, keepAudio);
    });
}

HRESULT KestMarkdown::GetReplayEnable(bool* enabled) {
    if (!enabled)
        return E_POINTER;
    return read([&](const KestMarkValues& v) { *enabled = v.replayEnabled; });
}

HRESULT KestMarkdown::SetReplayEnable(bool enabled) {
    return write([&](KestTimeMap& m, KestTimeMap::Id id) { return m.setMarkReplay(id, enabled); });
}

HRESULT KestMarkdown::GetReplayTimes(int32_t* times) {
    if (!times)
        return E_POINTER;
    return read([&](const KestMarkValues& v) { *times = v.replayCount; });
}

HRESULT KestMarkdown::SetReplayTimes(int32_t times) {
    // At least one replay is required; 0 or a negative count is refused before the time map is
    // touched.
    if (times < 1)
        return E_INVALIDARG;
    return write(
        [&](KestTimeMap& m, KestTimeMap::Id id) { return m.setMarkReplayCount(id, times); });
}

}  // namespace kest
