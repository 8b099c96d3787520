#pragma once

// Decodes the pictures of one file's thumbnails: a keyframe alone (the decoder skips every
// other frame) or an exact frame, turned upright and scaled into the thumbnail size keeping its
// proportions, centred on black, as 32-bit B, G, R, A pixels with the rows bottom-up.
// Engine-internal (names FFmpeg types). Not thread-safe: the snapshot stream's worker thread owns
// it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Media/KestPixelAllocator.h"

class KestFrameDecoder;
class KestFrameRotator;

class KestThumbnailDecoder {
  public:
    struct Picture {
        int64_t frame = -1;           // source frame index shown
        std::vector<uint8_t> pixels;  // width x height x 4 bytes, bottom row first
    };

    // Opens the probed file again for reading. Null when it cannot be opened (e.g. removed).
    static std::unique_ptr<KestThumbnailDecoder> open(std::shared_ptr<const KestMediaProbe> probe,
                                                      int width, int height);
    ~KestThumbnailDecoder();
    KestThumbnailDecoder(const KestThumbnailDecoder&) = delete;
    KestThumbnailDecoder& operator=(const KestThumbnailDecoder&) = delete;

    // The keyframe at source frame `keyframe` (one of the probe's keyframes), decoding that
    // picture only. Nothing on a read or decode failure.
    std::optional<Picture> keyframe(int64_t keyframe);
    // Exactly source frame `index`, decoding forward from the keyframe before it (or on from
    // the last exact frame when `index` lies ahead in the same interval).
    std::optional<Picture> exactFrame(int64_t index);

  private:
    KestThumbnailDecoder() = default;
    std::optional<Picture> scaled(const AVFrame* picture, int64_t index);

    std::shared_ptr<const KestMediaProbe> probe_;
    int width_ = 0;
    int height_ = 0;
    kest::FormatContextPtr fmt_;
    kest::CodecContextPtr dec_;
    kest::PacketPtr pkt_;
    kest::FramePtr frame_;
    kest::SwsContextPtr sws_;
    // The scaler's output at the fitted size, rows padded to 64 bytes; kept between pictures.
    using PixelBuffer = std::vector<uint8_t, kest::KestPixelAllocator<uint8_t>>;
    PixelBuffer fitted_;
    std::unique_ptr<KestFrameDecoder> exact_;    // opened on the first exact request
    std::unique_ptr<KestFrameRotator> rotator_;  // turns pictures upright before scaling
    bool exactFailed_ = false;
};
