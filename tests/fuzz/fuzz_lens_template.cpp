// The lens template reader on any text; every template it passes is in range at every level.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Kest/Edit/KestLensTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lens = kest::KestLensTemplate::parse(text, nullptr);
    if (!lens)
        return 0;
    for (int level : {-5, 0, 50, 100, 200}) {
        const kest::KestLensTemplate t = lens->atLevel(level);
        if (!std::isfinite(t.k1) || !std::isfinite(t.k2) || !std::isfinite(t.zoom) || t.zoom <= 0 ||
            t.cx < 0 || t.cx > 1 || t.cy < 0 || t.cy > 1) {
            __builtin_trap();
        }
    }
    return 0;
}
