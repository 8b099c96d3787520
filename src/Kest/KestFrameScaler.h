#pragma once

// Turns decoder pictures into shared KestVideoFrames of a chosen size and pixel format.
// Engine-internal. Not thread-safe: one owner, one thread at a time.

#include "Kest/KestFFmpeg.h"
#include "Kest/KestVideoFrame.h"

class KestFrameScaler {
  public:
    // `width`/`height` 0 keep the picture's own size. A picture already in the wanted size and
    // format is wrapped without a copy. Null when the conversion fails.
    KestVideoFramePtr convert(const AVFrame* picture, int64_t index, int width, int height,
                              KestPixelFormat format);

  private:
    kest::SwsContextPtr sws_;
};
