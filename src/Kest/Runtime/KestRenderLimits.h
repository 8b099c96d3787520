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

// The largest even-sided size of the source's proportions inside `output` (the output itself
// when they differ by at most two pixels a side): where a picture of other proportions than its
// output goes, between black bars. `evenSides` false keeps odd sides (pictures that are not
// 4:2:0).
inline KestSize fittedPictureSize(KestSize source, KestSize output, bool evenSides = true) {
    if (source.width <= 0 || source.height <= 0)
        return output;
    // Compare source.w / source.h with output.w / output.h exactly.
    const int64_t sw = source.width, sh = source.height, ow = output.width, oh = output.height;
    KestSize fit = output;
    if (sw * oh > ow * sh)
        fit.height = int32_t((ow * sh + sw / 2) / sw);  // bars above and below
    else if (sw * oh < ow * sh)
        fit.width = int32_t((oh * sw + sh / 2) / sh);  // bars left and right
    if (output.width - fit.width <= 2)
        fit.width = output.width;
    if (output.height - fit.height <= 2)
        fit.height = output.height;
    if (evenSides) {
        fit.width = std::max(2, fit.width & ~1);
        fit.height = std::max(2, fit.height & ~1);
    }
    fit.width = std::max(1, fit.width);
    fit.height = std::max(1, fit.height);
    return fit;
}

}  // namespace kest
