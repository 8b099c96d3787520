#pragma once

// Any source frame of one clip, exactly by index, scaled to the render size.
//
// Thread contract: a frame source is not shared. Each consumer (player, encoder, thumbnails)
// makes its own and calls it from one thread at a time; it may be made on one thread and used
// on another. The frames it returns are immutable and may be handed to any thread.
//
// Cost: a frame ahead of the last one in the same keyframe interval (sequential reading) is
// decoded on from where the decoder stands; any other frame seeks to the keyframe at or before
// it and decodes forward. For long backward runs use KestReverseReader.
//
// With Options::keepBytes > 0 the pictures decoded on the way are kept as decoded (before
// turning and scaling), up to that many bytes, those farthest from the frame last asked for
// dropped first. A step or seek to a nearby earlier frame (a paused player stepping back) is
// then answered from memory, converted at the render size of that moment, with no decoding.

#include <memory>
#include <string>

#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Media/KestVideoFrame.h"

class KestFrameDecoder;
class KestFrameRotator;
class KestFrameScaler;

class KestFrameSource {
  public:
    struct Options {
        int width = 0;  // render size within KestRenderLimits.h; 0 x 0 keeps the source size
        int height = 0;
        KestPixelFormat format = KestPixelFormat::Rgba;
        int threads = 0;        // decoder threads; 0 for one per core
        int64_t keepBytes = 0;  // decoded pictures kept for going back; 0 keeps none

        // 0 x 0, or a size within the render bound.
        bool sizeAllowed() const;
    };

    // A bound for keepBytes that holds a one-second keyframe interval of 1080p60 4:2:0 pictures.
    static constexpr int64_t kStepBackBytes = int64_t(256) << 20;

    // Null when the probe is null, the size is outside the render bound or the video decoder
    // cannot be opened.
    static std::unique_ptr<KestFrameSource> open(std::shared_ptr<const KestMediaProbe> probe,
                                                 const Options& options);
    static std::unique_ptr<KestFrameSource> open(const std::string& path, const Options& options);
    ~KestFrameSource();
    KestFrameSource(const KestFrameSource&) = delete;
    KestFrameSource& operator=(const KestFrameSource&) = delete;

    const KestMediaProbe& probe() const;
    std::shared_ptr<const KestMediaProbe> sharedProbe() const;
    int64_t frameCount() const;

    // Later frames come at this size (0 x 0: the source size) and format. A size outside the
    // render bound (KestRenderLimits.h) is refused: false, the size stays.
    bool setRenderSize(int width, int height);
    void setPixelFormat(KestPixelFormat format);

    // Source frame `index`, carrying that index, upright (the probe's rotation applied). Null
    // when `index` is outside [0, frameCount) or the file cannot give it. A frame missing from
    // the stream (a gap, or data cut off) is stood in for by its nearest earlier picture.
    KestVideoFramePtr frameAt(int64_t index);

    // Pictures the decoder gave, and decoded pictures kept now with their bytes (tests and
    // benchmarks).
    int64_t decodedPictures() const;
    size_t keptPictures() const;
    int64_t keptBytes() const;

  private:
    struct Kept;
    KestFrameSource();

    std::unique_ptr<KestFrameDecoder> decoder_;
    std::unique_ptr<KestFrameRotator> rotator_;  // turns pictures upright before scaling
    std::unique_ptr<KestFrameScaler> scaler_;
    Options options_;
    KestVideoFramePtr last_;  // the last frame given, answered again without decoding
    std::unique_ptr<Kept> kept_;
    int64_t decodedPictures_ = 0;
};
