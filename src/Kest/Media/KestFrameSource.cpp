#include "Kest/Media/KestFrameSource.h"

#include <algorithm>

#include "Kest/Media/KestFrameDecoder.h"
#include "Kest/Media/KestFrameRotator.h"
#include "Kest/Media/KestFrameScaler.h"
#include "Kest/Media/KestProbeCache.h"
#include "Kest/Runtime/KestRenderLimits.h"

bool KestFrameSource::Options::sizeAllowed() const {
    return (width == 0 && height == 0) || kest::isRenderSizeAllowed(width, height);
}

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
    if (!Options{width, height}.sizeAllowed())
        return false;
    if (width == options_.width && height == options_.height)
        return true;
    options_.width = width;
    options_.height = height;
    last_.reset();
    return true;
}

void KestFrameSource::setPixelFormat(KestPixelFormat format) {
    if (format == options_.format)
        return;
    options_.format = format;
    last_.reset();
}

KestVideoFramePtr KestFrameSource::frameAt(int64_t index) {
    if (last_ && last_->index() == index)
        return last_;
    std::optional<KestFrameDecoder::Decoded> d = decoder_->decodeTo(index);
    if (!d)
        return nullptr;
    kest::FramePtr upright;
    if (rotator_->turns() && !(upright = rotator_->upright(d->frame.get())))
        return nullptr;
    last_ = scaler_->convert(upright ? upright.get() : d->frame.get(), index, options_.width,
                             options_.height, options_.format);
    return last_;
}
