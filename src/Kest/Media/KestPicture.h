#pragma once

// The picture the effects stage works on: packed 8-bit RGBA (bytes R, G, B, A per pixel, top row
// first), rows `stride` bytes apart. The frame pipeline converts decoded frames to this at the
// render size before the effects and, for the encoder, from it afterwards. No FFmpeg type here.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Kest/Media/KestPixelAllocator.h"
#include "Kest/Media/KestVideoFrame.h"

namespace kest {

struct KestPicture {
    // Rows are padded to a multiple of this many bytes: the scaler's vector code writes whole
    // blocks of pixels, past the last pixel of a row whose width is not a multiple of 16, and
    // without the padding it would write past the end of the last row.
    static constexpr int kRowAlign = 64;

    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row, at least width * 4; the bytes past width * 4 are not picture
    std::vector<uint8_t, KestPixelAllocator<uint8_t>> pixels;

    static KestPicture make(int width, int height) {
        KestPicture p;
        if (width <= 0 || height <= 0)
            return p;
        p.width = width;
        p.height = height;
        p.stride = (width * 4 + kRowAlign - 1) / kRowAlign * kRowAlign;
        p.pixels.assign(static_cast<size_t>(p.stride) * height, 0);
        return p;
    }
    // A copy of an RGBA frame from the frame source; empty for another pixel format. (When the
    // effects are neutral, KestEffects::isNeutral(), the frame can be shown as it is.)
    static KestPicture copyOf(const KestVideoFrame& frame) {
        if (frame.format() != KestPixelFormat::Rgba)
            return {};
        KestPicture p = make(frame.width(), frame.height());
        for (int y = 0; y < p.height; ++y)
            std::copy_n(frame.plane(0) + static_cast<ptrdiff_t>(y) * frame.stride(0), p.width * 4,
                        p.row(y));
        return p;
    }
    bool isEmpty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * stride; }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
    uint8_t* at(int x, int y) { return row(y) + x * 4; }
    const uint8_t* at(int x, int y) const { return row(y) + x * 4; }
    // Same size and the same pixels (row padding is not compared).
    bool operator==(const KestPicture& o) const {
        if (width != o.width || height != o.height)
            return false;
        for (int y = 0; y < height; ++y)
            if (!std::equal(row(y), row(y) + width * 4, o.row(y)))
                return false;
        return true;
    }
};

}  // namespace kest
