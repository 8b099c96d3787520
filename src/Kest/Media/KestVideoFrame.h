#pragma once

// One decoded, scaled source frame, shared read-only between threads. The pixels are owned by
// an opaque holder, so a frame may wrap the decoder's own buffer without a copy; nothing in this
// header names FFmpeg.

#include <cstdint>
#include <memory>

namespace kest {
struct KestPicture;
}

enum class KestPixelFormat {
    Rgba,     // one plane, 4 bytes per pixel: R, G, B, A (A = 255)
    Yuv420p,  // three planes: Y full size, U and V half width and half height (limited range)
};

class KestVideoFrame {
  public:
    // `owner` keeps the planes alive for the frame's life; planes and strides are in bytes.
    // `picture`, for an RGBA frame whose pixels are that picture's, lets the renderer show the
    // frame without a copy.
    KestVideoFrame(int64_t index, int width, int height, KestPixelFormat format,
                   const uint8_t* const planes[3], const int strides[3],
                   std::shared_ptr<const void> owner,
                   std::shared_ptr<const kest::KestPicture> picture = nullptr)
        : index_(index),
          width_(width),
          height_(height),
          format_(format),
          owner_(std::move(owner)),
          picture_(std::move(picture)) {
        for (int i = 0; i < 3; ++i) {
            planes_[i] = planes[i];
            strides_[i] = strides[i];
        }
    }
    KestVideoFrame(const KestVideoFrame&) = delete;
    KestVideoFrame& operator=(const KestVideoFrame&) = delete;

    int64_t index() const { return index_; }  // source frame index, 0-based
    int width() const { return width_; }
    int height() const { return height_; }
    KestPixelFormat format() const { return format_; }
    int planeCount() const { return format_ == KestPixelFormat::Rgba ? 1 : 3; }
    const uint8_t* plane(int i) const { return planes_[i]; }
    int stride(int i) const { return strides_[i]; }
    // The picture holding this frame's pixels, or null when they live elsewhere.
    const std::shared_ptr<const kest::KestPicture>& picture() const { return picture_; }

  private:
    int64_t index_;
    int width_;
    int height_;
    KestPixelFormat format_;
    const uint8_t* planes_[3] = {};
    int strides_[3] = {};
    std::shared_ptr<const void> owner_;
    std::shared_ptr<const kest::KestPicture> picture_;
};

using KestVideoFramePtr = std::shared_ptr<const KestVideoFrame>;
