// The conversion runs once per exported frame over every pixel: built with the vectoriser on,
// it costs a fraction of the encoder's time.
#pragma GCC optimize("O3")

#include "Kest/Export/KestYuvConvert.h"

#include <algorithm>
#include <cstring>

#include "Kest/Media/KestFFmpeg.h"

namespace kest {

void toYuv420(const KestPicture& picture, AVFrame* frame) {
    const KestSize output{frame->width, frame->height};
    const int w = std::min(picture.width, output.width) & ~1;
    const int h = std::min(picture.height, output.height) & ~1;
    const int x0 = ((output.width - w) / 2) & ~1;
    const int y0 = ((output.height - h) / 2) & ~1;
    if (w != output.width || h != output.height) {
        for (int y = 0; y < output.height; ++y)
            std::memset(frame->data[0] + size_t(y) * frame->linesize[0], 16, output.width);
        for (int p = 1; p < 3; ++p) {
            for (int y = 0; y < output.height / 2; ++y)
                std::memset(frame->data[p] + size_t(y) * frame->linesize[p], 128, output.width / 2);
        }
    }
    for (int y = 0; y < h; y += 2) {
        const uint8_t* s0 = picture.row(y);
        const uint8_t* s1 = picture.row(y + 1);
        uint8_t* l0 = frame->data[0] + size_t(y0 + y) * frame->linesize[0] + x0;
        uint8_t* l1 = l0 + frame->linesize[0];
        uint8_t* u = frame->data[1] + size_t((y0 + y) / 2) * frame->linesize[1] + x0 / 2;
        uint8_t* v = frame->data[2] + size_t((y0 + y) / 2) * frame->linesize[2] + x0 / 2;
        for (int x = 0; x < w; ++x) {
            const uint8_t* a = s0 + x * 4;
            const uint8_t* b = s1 + x * 4;
            l0[x] = uint8_t(((66 * a[0] + 129 * a[1] + 25 * a[2] + 128) >> 8) + 16);
            l1[x] = uint8_t(((66 * b[0] + 129 * b[1] + 25 * b[2] + 128) >> 8) + 16);
        }
        for (int x = 0; x < w / 2; ++x) {
            const uint8_t* a = s0 + x * 8;
            const uint8_t* b = s1 + x * 8;
            const int r = a[0] + a[4] + b[0] + b[4];
            const int g = a[1] + a[5] + b[1] + b[5];
            const int bl = a[2] + a[6] + b[2] + b[6];
            // Sums of four pixels: the coefficients' shift grows by two.
            u[x] = uint8_t(((-38 * r - 74 * g + 112 * bl + 512) >> 10) + 128);
            v[x] = uint8_t(((112 * r - 94 * g - 18 * bl + 512) >> 10) + 128);
        }
    }
}

}  // namespace kest
