#include "Kest/Media/KestReverseReader.h"

#include <algorithm>

#include "Kest/Media/KestFrameDecoder.h"
#include "Kest/Media/KestFrameScaler.h"

struct KestReverseReader::Window {
    std::vector<KestFrameDecoder::Decoded> frames;  // ascending; handed out from the back
};

KestReverseReader::KestReverseReader() : window_(std::make_unique<Window>()) {}
KestReverseReader::~KestReverseReader() = default;

std::unique_ptr<KestReverseReader> KestReverseReader::open(
    std::shared_ptr<const KestMediaProbe> probe, int64_t first, int64_t last,
    const Options& options) {
    if (!probe || !options.sizeAllowed())
        return nullptr;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, probe->frameCount() - 1);
    if (first > last)
        return nullptr;
    std::unique_ptr<KestFrameDecoder> decoder =
        KestFrameDecoder::open(std::move(probe), options.threads);
    if (!decoder)
        return nullptr;
    std::unique_ptr<KestReverseReader> r(new KestReverseReader());
    r->decoder_ = std::move(decoder);
    r->scaler_ = std::make_unique<KestFrameScaler>();
    r->options_ = options;
    r->options_.maxWindowFrames = std::max(1, options.maxWindowFrames);
    r->first_ = first;
    r->cursor_ = last;
    return r;
}

size_t KestReverseReader::heldFrames() const {
    return window_->frames.size();
}

bool KestReverseReader::fillWindow() {
    const int64_t end = cursor_;
    const int64_t start = std::max(
        {decoder_->keyframeAtOrBefore(end), first_, end - int64_t(options_.maxWindowFrames) + 1});
    window_->frames.reserve(size_t(end - start + 1));
    for (int64_t i = start; i <= end; ++i) {
        std::optional<KestFrameDecoder::Decoded> d = decoder_->decodeTo(i);
        if (!d) {
            window_->frames.clear();
            return false;
        }
        window_->frames.push_back(std::move(*d));
    }
    cursor_ = start - 1;
    return true;
}

KestVideoFramePtr KestReverseReader::next() {
    if (window_->frames.empty()) {
        if (cursor_ < first_ || !fillWindow())
            return nullptr;
    }
    KestFrameDecoder::Decoded d = std::move(window_->frames.back());
    window_->frames.pop_back();
    return scaler_->convert(d.frame.get(), d.index, options_.width, options_.height,
                            options_.format);
}
