#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "Kest/Media/KestFrameScaler.h"
#include "Kest/Media/KestPicture.h"
#include "Kest/Media/KestPixelAllocator.h"

namespace {

// A mid-grey 4:2:0 picture, as a decoder gives.
kest::FramePtr greyPicture(int width, int height) {
    kest::FramePtr in = kest::makeFrame();
    in->format = AV_PIX_FMT_YUV420P;
    in->width = width;
    in->height = height;
    if (av_frame_get_buffer(in.get(), 0) < 0)
        return nullptr;
    for (int p = 0; p < 3; ++p)
        std::memset(in->data[p], 128, size_t(in->linesize[p]) * (p ? (height + 1) / 2 : height));
    return in;
}

// One past the last byte a scaled frame owns: its last plane's rows at their whole stride, and
// for 4:2:0 the buffer's padding after them.
const uint8_t* ownedEnd(const KestVideoFrame& f) {
    if (f.format() == KestPixelFormat::Rgba)
        return f.plane(0) + ptrdiff_t(f.stride(0)) * f.height();
    return f.plane(2) + ptrdiff_t(f.stride(2)) * ((f.height() + 1) / 2) +
           KestFrameScaler::kBufferPadding;
}

void poke(const uint8_t* p) {
    *const_cast<volatile uint8_t*>(p) = 1;
}
// In the dying child: the fault ends it at once, without a sanitizer's report of it.
void pokeToDeath(const uint8_t* p) {
    std::signal(SIGSEGV, SIG_DFL);
    poke(p);
}

struct Size {
    int width, height;
};
// Odd widths and heights (chroma planes of half a pixel more), widths that are and are not a
// multiple of the scaler's blocks, the player's preview sizes.
constexpr Size kSizes[] = {{2, 2},     {3, 3},     {17, 9},    {66, 37},   {64, 48},
                           {320, 180}, {834, 468}, {840, 472}, {841, 473}, {1920, 1080}};

}  // namespace

// The scaler's pictures, in both formats and at every kind of size, end exactly at the guard
// page: their last byte can be written, the byte after it faults.
TEST(KestGuardedPixelsDeathTest, AByteAfterAScaledPictureFaults) {
    const kest::KestGuardedPixels guard;
    const kest::FramePtr scaled = greyPicture(160, 90);
    ASSERT_TRUE(scaled);
    for (KestPixelFormat format : {KestPixelFormat::Rgba, KestPixelFormat::Yuv420p}) {
        for (const Size& s : kSizes) {
            // Scaled, and converted at its own size (another code path in the scaler); a 4:2:0
            // picture at its own size is converted only from full range.
            kest::FramePtr unscaled = greyPicture(s.width, s.height);
            ASSERT_TRUE(unscaled);
            unscaled->color_range = AVCOL_RANGE_JPEG;
            for (const AVFrame* in : {scaled.get(), unscaled.get()}) {
                SCOPED_TRACE(testing::Message()
                             << (format == KestPixelFormat::Rgba ? "rgba " : "yuv ") << s.width
                             << "x" << s.height << (in == scaled.get() ? " scaled" : " unscaled"));
                // The frame outlives its scaler, whose threads are gone before the dying child
                // is forked.
                const KestVideoFramePtr out =
                    KestFrameScaler().convert(in, 0, s.width, s.height, format);
                ASSERT_TRUE(out);
                ASSERT_EQ(out->width(), s.width);
                const uint8_t* end = ownedEnd(*out);
                poke(end - 1);
                EXPECT_DEATH(pokeToDeath(end), "");
            }
        }
    }
}

// The blocks the allocator hands out directly, at sizes of every remainder.
TEST(KestGuardedPixelsDeathTest, AByteAfterAGuardedBlockFaults) {
    for (size_t bytes :
         {size_t(1), size_t(32), size_t(63), size_t(4096), size_t(4097), size_t(3336) * 468}) {
        SCOPED_TRACE(bytes);
        kest::KestPixelAllocator<uint8_t> guarded;
        {
            const kest::KestGuardedPixels guard;
            guarded = kest::KestPixelAllocator<uint8_t>();
        }
        ASSERT_TRUE(guarded.guarded());
        uint8_t* block = guarded.allocate(bytes);
        poke(block);
        poke(block + bytes - 1);
        EXPECT_DEATH(pokeToDeath(block + bytes), "");
        if (bytes % 64 == 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
        }
        guarded.deallocate(block, bytes);
    }
}
