#pragma once

// Backward delivery of a source frame range: frames last, last - 1, ..., first. Decodes one
// window at a time (from the keyframe at or before the window's end, bounded in frames and in
// bytes) and hands its frames out in reverse, so memory is bounded by one window of decoded
// pictures, never by the length of the range. The window holds pictures as the decoder gave
// them; each is turned upright and scaled only when handed out.
//
// Thread contract: as KestFrameSource (one consumer, one thread at a time; frames may cross
// threads).

#include <cstdint>
#include <memory>

#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Media/KestVideoFrame.h"

class KestFrameDecoder;
class KestFrameRotator;
class KestFrameScaler;

class KestReverseReader {
  public:
    static constexpr int64_t kMaxWindowBytes = int64_t(512) << 20;

    // Render size, format and decoder threads as for a frame source.
    struct Options : KestFrameSource::Options {
        // Longest window held, in frames and in bytes of decoded pictures (at least one picture
        // is held). A longer keyframe interval is decoded again from its keyframe for each
        // further window: more decoding, same memory.
        int maxWindowFrames = 64;
        int64_t maxWindowBytes = kMaxWindowBytes;
    };

    // Reader of [first, last], clipped to the clip. Null when the range is empty after
    // clipping or the decoder cannot be opened.
    static std::unique_ptr<KestReverseReader> open(std::shared_ptr<const KestMediaProbe> probe,
                                                   int64_t first, int64_t last,
                                                   const Options& options);
    ~KestReverseReader();
    KestReverseReader(const KestReverseReader&) = delete;
    KestReverseReader& operator=(const KestReverseReader&) = delete;

    // The next frame backwards; null after `first` was given, or when no picture of the rest
    // of the range can be decoded. Frames are stood in for as the frame source does; frames the
    // decoder gives nothing for are left out (the indexes jump), and the read goes on below.
    KestVideoFramePtr next();

    // Decoded pictures held now, and their bytes.
    size_t heldFrames() const;
    int64_t heldBytes() const;

  private:
    struct Window;
    KestReverseReader();
    bool fillWindow();
    int64_t windowFrames() const;

    std::unique_ptr<KestFrameDecoder> decoder_;
    std::unique_ptr<KestFrameRotator> rotator_;
    std::unique_ptr<KestFrameScaler> scaler_;
    std::unique_ptr<Window> window_;
    Options options_;
    int64_t first_ = 0;
    int64_t cursor_ = -1;       // the highest frame not yet decoded into a window
    int64_t pictureBytes_ = 0;  // bytes of one decoded picture, measured once one is decoded
};
