#pragma once

// The video decoding core shared by KestFrameSource and KestReverseReader: seeks to the keyframe
// at or before a frame, decodes forward and labels each picture with its source frame index
// (KestMediaProbe::frameIndexOfPts of the picture's packet time).
// Engine-internal (names FFmpeg types). Not thread-safe: one owner uses it from one thread at a
// time.

#include <memory>
#include <optional>
#include <vector>

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestMediaProbe.h"

class KestFrameDecoder {
  public:
    struct Decoded {
        kest::FramePtr frame;  // decoder output, reference-counted buffers
        int64_t index = -1;    // source frame index
    };

    // `threads`: decoder threads, 0 for one per core (frame and slice threading).
    static std::unique_ptr<KestFrameDecoder> open(std::shared_ptr<const KestMediaProbe> probe,
                                                  int threads);
    KestFrameDecoder(const KestFrameDecoder&) = delete;
    KestFrameDecoder& operator=(const KestFrameDecoder&) = delete;

    const KestMediaProbe& probe() const { return *probe_; }
    const std::shared_ptr<const KestMediaProbe>& sharedProbe() const { return probe_; }

    // The picture of source frame `index` (0 <= index < frameCount). Decodes forward without a
    // seek when `index` lies ahead in the current keyframe interval, else seeks. A frame the
    // file does not give (a gap, pictures before the first decodable one, an index entry whose
    // data is cut off) is stood in for by its nearest earlier picture, or the first one; cut-off
    // data is logged once per file. Nothing when no picture at all can be had.
    std::optional<Decoded> decodeTo(int64_t index);

    // The last keyframe at or before `index`, with positions learnt while decoding (an open
    // GOP's keyframe shows after its leading pictures).
    int64_t keyframeAtOrBefore(int64_t index) const;

    // Index of the last picture decoded, -1 after a seek or before the first.
    int64_t position() const { return lastIndex_; }

    // About the bytes one decoded picture holds: from the stream's coded size and pixel format,
    // 4 bytes a pixel where the format is unknown.
    int64_t pictureBytes() const;

  private:
    KestFrameDecoder() = default;
    bool seekFor(int64_t index);
    void seekToStart();
    std::optional<Decoded> next();
    int readVideoPacket(AVPacket* pkt);
    int64_t indexOf(int64_t pts) const;
    // Remembers the picture handed out; `shows` is the frame it really is.
    Decoded given(Decoded d, int64_t shows);

    std::shared_ptr<const KestMediaProbe> probe_;
    kest::FormatContextPtr fmt_;
    kest::CodecContextPtr dec_;
    kest::PacketPtr pkt_;
    bool havePeeked_ = false;         // pkt_ holds the first packet after a seek, not yet sent
    bool flushed_ = false;            // the end of the file was sent to the decoder
    std::optional<Decoded> pending_;  // a picture read ahead while looking for a missing one
    int64_t lastIndex_ = -1;
    kest::FramePtr lastGiven_;  // the last picture handed out since the last seek
    int64_t lastGivenShows_ = -1;
    std::vector<int64_t> keyframes_;
};
