#pragma once

// Backward delivery of a source frame range: frames last, last - 1, ..., first. Decodes one
// window at a time (from the keyframe at or before the window's end, at most maxWindowFrames
// long) and hands its frames out in reverse, so memory is bounded by one window of decoded
// pictures, never by the length of the range.
//
// Thread contract: as KestFrameSource (one consumer, one thread at a time; frames may cross
// threads).

#include <memory>

#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Media/KestVideoFrame.h"

class KestFrameDecoder;
class KestFrameScaler;

class KestReverseReader {
  public:
    // Render size, format and decoder threads as for a frame source.
    struct Options : KestFrameSource::Options {
        // Longest window held. A longer keyframe interval is decoded again from its keyframe
        // for each further window: more decoding, same memory.
        int maxWindowFrames = 64;
    };

    // Reader of [first, last], clipped to the clip. Null when the range is empty after
    // clipping or the decoder cannot be opened.
    static std::unique_ptr<KestReverseReader> open(std::shared_ptr<const KestMediaProbe> probe,
                                                   int64_t first, int64_t last,
                                                   const Options& options);
    ~KestReverseReader();
    KestReverseReader(const KestReverseReader&) = delete;
    KestReverseReader& operator=(const KestReverseReader&) = delete;

    // The next frame backwards; null after `first` was given, or when decoding fails.
    KestVideoFramePtr next();

    // Decoded pictures held now (at most maxWindowFrames).
    size_t heldFrames() const;

  private:
    struct Window;
    KestReverseReader();
    bool fillWindow();

    std::unique_ptr<KestFrameDecoder> decoder_;
    std::unique_ptr<KestFrameScaler> scaler_;
    std::unique_ptr<Window> window_;
    Options options_;
    int64_t first_ = 0;
    int64_t cursor_ = -1;  // the highest frame not yet decoded into a window
};
