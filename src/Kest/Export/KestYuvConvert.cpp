// The conversion runs once per exported frame over every pixel: built with the vectoriser on,
// it costs a fraction of the encoder's time.
#pragma GCC optimize("O3")

#include "Kest/Export/KestYuvConvert.h"

#include <algorithm>
#include <cstring>

#include "Kest/Media/KestFFmpeg.h"

namespace kest {

namespace {

// Where a picture of `w` x `h` (even sides) lands in `frame`: its top-left corner, even.
struct Placement {
    int w, h, x0, y0;
};

// Each side is the smaller of picture and frame, with the low bit cleared so the halved chroma
// sizes stay whole. The offset is half the leftover, rounded down to even. For example, 1280x720
// in 1920x1080 gives x0=320 and y0=180, and 1918 wide in 1920 gives x0 = 1&~1 = 0. A larger
// picture keeps its top-left part, since copying starts at its row 0 and column 0.
Placement centred(int width, int height, const AVFrame* frame) {
    const int w = std::min(width, frame->width) & ~1;
    const int h = std::min(height, frame->height) & ~1;
    return {w, h, ((frame->width - w) / 2) & ~1, ((frame->height - h) / 2) & ~1};
}

// Black (limited range) wherever the picture does not reach.
void fillBars(const Placement& at, AVFrame* frame) {
    // When the picture covers the frame, this skips a full-frame write. Otherwise the whole frame
    // is painted first, and the picture is copied over it afterwards.
    if (at.w == frame->width && at.h == frame->height)
        return;
    for (int y = 0; y < frame->height; ++y)
        std::memset(frame->data[0] + size_t(y) * frame->linesize[0], 16, size_t(frame->width));
    // The chroma planes are half size, and 128 is neutral chroma.
    for (int p = 1; p < 3; ++p) {
        for (int y = 0; y < frame->height / 2; ++y)
            std::memset(frame->data[p] + size_t(y) * frame->linesize[p], 128,
                        size_t(frame->width / 2));
    }
}

}  // namespace

void placeYuv420(const KestVideoFrame& picture, AVFrame* frame) {
    const Placement at = centred(picture.width(), picture.height(), frame);
    fillBars(at, frame);
    for (int p = 0; p < 3; ++p) {
        // x0, y0, w and h are even, so halving them for the chroma planes is exact. Rows are
        // copied one by one because the picture's strides and the frame's can differ.
        const int shift = p == 0 ? 0 : 1;
        for (int y = 0; y < at.h >> shift; ++y)
            std::memcpy(frame->data[p] + size_t((at.y0 >> shift) + y) * frame->linesize[p] +
                            (at.x0 >> shift),
                        picture.plane(p) + size_t(y) * picture.stride(p), size_t(at.w >> shift));
    }
}

FramePtr frameSharing(const KestVideoFramePtr& picture) {
    if (!picture || picture->format() != KestPixelFormat::Yuv420p)
        return nullptr;
    FramePtr frame = makeFrame();
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = picture->width();
    frame->height = picture->height();
    for (int p = 0; p < 3; ++p) {
        // AVFrame's data pointers are not const. The buffer is flagged read-only instead.
        frame->data[p] = const_cast<uint8_t*>(picture->plane(p));
        frame->linesize[p] = picture->stride(p);
    }
    // The heap copy of the shared pointer keeps `picture` alive, and the buffer's free callback
    // deletes it when the last reference to buf[0] goes. The buffer spans only plane 0's bytes,
    // but the holder keeps all the planes alive.
    auto* holder = new KestVideoFramePtr(picture);
    frame->buf[0] = av_buffer_create(
        frame->data[0], size_t(picture->stride(0)) * size_t(picture->height()),
        [](void* opaque, uint8_t*) { delete static_cast<KestVideoFramePtr*>(opaque); }, holder,
        AV_BUFFER_FLAG_READONLY);
    if (!frame->buf[0]) {
        // The free callback never runs when creation fails, so the holder is deleted here.
        delete holder;
        return nullptr;
    }
    return frame;
}

void toYuv420(const KestPicture& picture, AVFrame* frame) {
    const Placement at = centred(picture.width, picture.height, frame);
    fillBars(at, frame);
    const int w = at.w, h = at.h, x0 = at.x0, y0 = at.y0;
    // Each pair of picture rows gives two luma rows and one chroma row. y0 and y are even, so
    // (y0+y)/2 is exact.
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
            // These are the Rec.601 limited-range luma weights on bytes R, G, B. White gives
            // (56100+128)>>8 = 219, plus 16, which is 235. Black gives 16.
            l0[x] = uint8_t(((66 * a[0] + 129 * a[1] + 25 * a[2] + 128) >> 8) + 16);
            l1[x] = uint8_t(((66 * b[0] + 129 * b[1] + 25 * b[2] + 128) >> 8) + 16);
        }
        for (int x = 0; x < w / 2; ++x) {
            const uint8_t* a = s0 + x * 8;
            const uint8_t* b = s1 + x * 8;
            // Sums a 2x2 block: a[0] and a[4] are the R values of two side-by-side pixels, eight
            // bytes per pair.
            const int r = a[0] + a[4] + b[0] + b[4];
            const int g = a[1] + a[5] + b[1] + b[5];
            const int bl = a[2] + a[6] + b[2] + b[6];
            // Sums of four pixels: the coefficients' shift grows by two.
            u[x] = uint8_t(((-38 * r - 74 * g + 112 * bl + 512) >> 10) + 128);
            // The U and V weights each sum to 0, so any grey comes out at 128. For example,
            // r=g=b=512 gives (0+512)>>10 = 0, plus 128.
            v[x] = uint8_t(((112 * r - 94 * g - 18 * bl + 512) >> 10) + 128);
        }
    }
}

}  // namespace kest
