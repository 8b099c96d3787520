/*
 * Serves exact source frames by index. frameAt first answers a repeat of the last index from
 * last_. Otherwise it finds the decoded picture in the Kept map (when keepBytes > 0) or asks the
 * decoder for it. It then turns the picture upright with the rotator when the probe has a rotation
 * and hands it to the scaler at the current render size and format. setRenderSize and
 * setPixelFormat only clear last_, because kept pictures are held before turning and scaling and
 * stay usable.
 */
#include "Kest/Media/KestFrameSource.h"

#include <algorithm>
#include <map>

#include "Kest/Media/KestFrameDecoder.h"
#include "Kest/Media/KestFrameRotator.h"
#include "Kest/Media/KestFrameScaler.h"
#include "Kest/Media/KestProbeCache.h"
#include "Kest/Runtime/KestRenderLimits.h"

bool KestFrameSource::Options::sizeAllowed() const {
    return (width == 0 && height == 0) || kest::isRenderSizeAllowed(width, height);
}

// Decoded pictures by source index, bounded in bytes.
struct KestFrameSource::Kept {
    struct Held {
        kest::FramePtr frame;
        int64_t bytes = 0;
    };
    std::map<int64_t, Held> pictures;
    int64_t bytes = 0;
    int64_t limit = 0;

    const AVFrame* find(int64_t index) const {
        auto it = pictures.find(index);
        return it == pictures.end() ? nullptr : it->second.frame.get();
    }

    // Keeps `d`, then drops the pictures farthest from `wanted` while over the bound; the one
    // nearest `wanted` always stays.
    const AVFrame* add(KestFrameDecoder::Decoded d, int64_t wanted) {
        // operator[] makes an empty entry for a new index; for an index already held it first
        // takes back the old bytes, so the total counts each index once.
        Held& h = pictures[d.index];
        bytes -= h.bytes;
        h.bytes = kest::frameBytes(d.frame.get());
        h.frame = std::move(d.frame);
        bytes += h.bytes;
        while (pictures.size() > 1 && bytes > limit) {
            auto low = pictures.begin();
            auto high = std::prev(pictures.end());
            // Only the lowest or highest index can go, whichever lies farther from wanted, with
            // ties dropping the low one: with wanted 10 and held 7 and 13, 10-7 >= 13-10 drops 7.
            // One picture always stays, even when it alone exceeds the limit.
            auto out = wanted - low->first >= high->first - wanted ? low : high;
            bytes -= out->second.bytes;
            pictures.erase(out);
        }
        return find(d.index);
    }
};

KestFrameSource::KestFrameSource() : kept_(std::make_unique<Kept>()) {}

std::unique_ptr<KestFrameSource> KestFrameSource::open(std::shared_ptr<const KestMediaProbe> probe,
                                                       const Options& options) {
    if (!options.sizeAllowed())
        return nullptr;
    std::unique_ptr<KestFrameDecoder> decoder =
        KestFrameDecoder::open(std::move(probe), options.threads);
    if (!decoder)
        return nullptr;
    std::unique_ptr<KestFrameSource> s(new KestFrameSource());
    s->rotator_ = std::make_unique<KestFrameRotator>(decoder->probe().rotation());
    s->decoder_ = std::move(decoder);
    s->scaler_ = std::make_unique<KestFrameScaler>();
    s->options_ = options;
    // A negative keepBytes counts as 0, which turns keeping off in frameAt.
    s->kept_->limit = std::max<int64_t>(0, options.keepBytes);
    return s;
}

std::unique_ptr<KestFrameSource> KestFrameSource::open(const std::string& path,
                                                       const Options& options) {
    return open(KestProbeCache::probe(path), options);
}

KestFrameSource::~KestFrameSource() = default;

const KestMediaProbe& KestFrameSource::probe() const {
    return decoder_->probe();
}

std::shared_ptr<const KestMediaProbe> KestFrameSource::sharedProbe() const {
    return decoder_->sharedProbe();
}

int64_t KestFrameSource::frameCount() const {
    return decoder_->probe().frameCount();
}

bool KestFrameSource::setRenderSize(int width, int height) {
    // A temporary Options holding only the size applies the same rule as open.
    if (!Options{width, height}.sizeAllowed())
        return false;
    if (width == options_.width && height == options_.height)
        return true;
    options_.width = width;
    options_.height = height;
    // The cached frame has the old size; kept pictures need no reset since they are held unscaled.
    last_.reset();
    return true;
}

void KestFrameSource::setPixelFormat(KestPixelFormat format) {
    if (format == options_.format)
        return;
    options_.format = format;
    last_.reset();
}

int64_t KestFrameSource::decodedPictures() const {
    return decodedPictures_;
}

size_t KestFrameSource::keptPictures() const {
    return kept_->pictures.size();
}

int64_t KestFrameSource::keptBytes() const {
    return kept_->bytes;
}

KestVideoFramePtr KestFrameSource::frameAt(int64_t index) {
    // The cache is checked before the range, so a repeated index costs no decode.
    if (last_ && last_->index() == index)
        return last_;
    if (index < 0 || index >= frameCount())
        return nullptr;
    const AVFrame* picture = nullptr;
    std::optional<KestFrameDecoder::Decoded> d;
    if (kept_->limit > 0) {
        picture = kept_->find(index);
        if (!picture) {
            // Decode one picture at a time from where the decoder goes on (or from the keyframe
            // it must seek to), keeping each: the same decoding as one jump to `index`.
            const int64_t at = decoder_->position();
            const int64_t key = decoder_->keyframeAtOrBefore(index);
            // Go on from at + 1 only when moving forward with no keyframe past at + 1: at 40,
            // index 45, key 30 decodes 41 to 45, while key 44 starts at 44. A negative position
            // always starts at the keyframe.
            const int64_t from = at >= 0 && index > at && key <= at + 1 ? at + 1 : key;
            for (int64_t i = from; i < index; ++i) {
                std::optional<KestFrameDecoder::Decoded> on = decoder_->decodeTo(i);
                // A failed step ends the walk; decodeTo(index) is still tried.
                if (!on)
                    break;
                ++decodedPictures_;
                kept_->add(std::move(*on), index);
            }
            if ((d = decoder_->decodeTo(index))) {
                ++decodedPictures_;
                // Non-null here: index equals wanted, which is always nearest and so never
                // dropped.
                picture = kept_->add(std::move(*d), index);
            }
        }
    } else if ((d = decoder_->decodeTo(index))) {
        ++decodedPictures_;
        picture = d->frame.get();
    }
    if (!picture)
        return nullptr;
    kest::FramePtr upright;
    // A failed turn returns null and leaves last_ as it was.
    if (rotator_->turns() && !(upright = rotator_->upright(picture)))
        return nullptr;
    last_ = scaler_->convert(upright ? upright.get() : picture, index, options_.width,
                             options_.height, options_.format);
    return last_;
}
