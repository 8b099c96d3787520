#pragma once

// The one bound on every size pictures are rendered at (timeline render size, player, pre-render,
// frame sources, effects, encoder): each side from 2 to 8192 pixels, the largest the encoders
// take. Within it, byte counts such as `width * 4` and `width * height * 4` fit their types.
// Each place a size is set checks it here and refuses (or, for a source's own size, fits) one
// outside.

#include <algorithm>
#include <cstdint>

#include "Kest/Runtime/KestUnknown.h"

namespace kest {

inline constexpr int32_t kKestMinRenderSide = 2;
inline constexpr int32_t kKestMaxRenderSide = 8192;

constexpr bool isRenderSizeAllowed(int64_t width, int64_t height) {
    return width >= kKestMinRenderSide && height >= kKestMinRenderSide &&
           width <= kKestMaxRenderSide && height <= kKestMaxRenderSide;
}
constexpr bool isRenderSizeAllowed(KestSize size) {
    return isRenderSizeAllowed(size.width, size.height);
}

// A source's size made a render size: scaled down into the bound keeping its shape, each side
// at least the minimum. 0 x 0 for a size with a side below 1.
constexpr KestSize fitRenderSize(KestSize size) {
    if (size.width < 1 || size.height < 1)
        return {};
    int64_t w = size.width, h = size.height;
    if (w > kKestMaxRenderSide || h > kKestMaxRenderSide) {
        if (w >= h) {
            h = h * kKestMaxRenderSide / w;
            w = kKestMaxRenderSide;
        } else {
            w = w * kKestMaxRenderSide / h;
            h = kKestMaxRenderSide;
        }
    }
    return {int32_t(std::max<int64_t>(w, kKestMinRenderSide)),
            int32_t(std::max<int64_t>(h, kKestMinRenderSide))};
}

}  // namespace kest
