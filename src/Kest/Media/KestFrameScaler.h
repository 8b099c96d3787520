#pragma once

// Turns decoder pictures into shared KestVideoFrames of a chosen size and pixel format.
// Engine-internal. Not thread-safe: one owner, one thread at a time.

#include <memory>

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestPicturePool.h"
#include "Kest/Media/KestVideoFrame.h"

class KestFrameScaler {
  public:
    // Bytes after the last plane of a 4:2:0 output buffer, which the frame owns: a margin for
    // readers of the planes that read in whole blocks.
    static constexpr int kBufferPadding = 64;

    // `width`/`height` 0 keep the picture's own size. A picture already in the wanted size and
    // format (for 4:2:0: in limited range) is wrapped without a copy. Null when the conversion
    // fails.
    KestVideoFramePtr convert(const AVFrame* picture, int64_t index, int width, int height,
                              KestPixelFormat format);

    // The frame showing `frame`'s planes without a copy (they live as long as it does). Any
    // thread.
    static KestVideoFramePtr wrap(kest::FramePtr frame, int64_t index, KestPixelFormat format);

    // The full-range "J" formats are deprecated in swscale: names the plain format and sets
    // `fullRange` to whether `f` was one of them. Any thread.
    static AVPixelFormat plainFormat(AVPixelFormat f, bool& fullRange);

  private:
    struct Setup {
        int srcW = 0, srcH = 0;
        AVPixelFormat srcFormat = AV_PIX_FMT_NONE;
        bool fullRange = false;
        int dstW = 0, dstH = 0;
        AVPixelFormat dstFormat = AV_PIX_FMT_NONE;
        bool operator==(const Setup&) const = default;
    };
    // The scaler for this conversion, made anew only when the conversion changes.
    SwsContext* context(int srcW, int srcH, AVPixelFormat srcFormat, bool fullRange, int dstW,
                        int dstH, AVPixelFormat dstFormat);

    // A buffer from the output pool of the current conversion (made with its scaler): reused
    // once the frames showing it are gone, so converting a frame maps no fresh pages.
    AVBufferRef* outputBuffer();
    // RGBA conversions write straight into pooled pictures, which the renderer can show as
    // they are.
    KestVideoFramePtr convertToPicture(SwsContext* ctx, const AVFrame* picture, int64_t index,
                                       int width, int height);

    struct BufferPoolDeleter {
        void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
    };

    kest::SwsContextPtr sws_;
    Setup setup_;
    std::unique_ptr<AVBufferPool, BufferPoolDeleter> pool_;  // frames outlive it safely
    std::shared_ptr<kest::KestPicturePool> pictures_ = kest::KestPicturePool::create();
};
