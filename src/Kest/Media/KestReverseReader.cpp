/*
 * Plays a frame range backwards by filling a Window, a deque of decoded pictures with a running
 * byte total, and handing its frames out from the back. fillWindow() decodes forward from the
 * latest of three starts (the keyframe at or before cursor_, first_, and cursor_ less the window
 * length plus one), then moves cursor_ below what it kept. next() refills only once the window is
 * empty, then turns and scales each picture as it leaves. pictureBytes_ only grows, so once a
 * large picture is seen later windows hold fewer frames to stay under the byte bound.
 */
#include "Kest/Media/KestReverseReader.h"

#include <algorithm>
#include <deque>

#include "Kest/Media/KestFrameDecoder.h"
#include "Kest/Media/KestFrameRotator.h"
#include "Kest/Media/KestFrameScaler.h"

struct KestReverseReader::Window {
    struct Held {
        KestFrameDecoder::Decoded decoded;
        // Measured once at push, so each pop subtracts exactly what was added and `bytes` stays
        // the sum over `frames`.
        int64_t bytes;
    };
    std::deque<Held> frames;  // ascending; handed out from the back
    int64_t bytes = 0;

    void push(KestFrameDecoder::Decoded d) {
        const int64_t b = kest::frameBytes(d.frame.get());
        bytes += b;
        frames.push_back({std::move(d), b});
    }
    const KestFrameDecoder::Decoded& back() const { return frames.back().decoded; }
    KestFrameDecoder::Decoded popFront() {
        Held h = std::move(frames.front());
        frames.pop_front();
        bytes -= h.bytes;
        return std::move(h.decoded);
    }
    KestFrameDecoder::Decoded popBack() {
        Held h = std::move(frames.back());
        frames.pop_back();
        bytes -= h.bytes;
        return std::move(h.decoded);
    }
};

KestReverseReader::KestReverseReader() : window_(std::make_unique<Window>()) {}
KestReverseReader::~KestReverseReader() = default;

std::unique_ptr<KestReverseReader> KestReverseReader::open(
    std::shared_ptr<const KestMediaProbe> probe, int64_t first, int64_t last,
    const Options& options) {
    if (!probe || !options.sizeAllowed())
        return nullptr;
    // Clipping example: first -5 and last 1000 on a 300-frame clip give the range 0..299.
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, probe->frameCount() - 1);
    if (first > last)
        return nullptr;
    std::unique_ptr<KestFrameDecoder> decoder =
        KestFrameDecoder::open(std::move(probe), options.threads);
    if (!decoder)
        return nullptr;
    std::unique_ptr<KestReverseReader> r(new KestReverseReader());
    r->rotator_ = std::make_unique<KestFrameRotator>(decoder->probe().rotation());
    r->pictureBytes_ = decoder->pictureBytes();
    r->decoder_ = std::move(decoder);
    r->scaler_ = std::make_unique<KestFrameScaler>();
    r->options_ = options;
    // At least one frame, and a negative byte bound becomes 0; windowFrames() still yields one
    // frame for it.
    r->options_.maxWindowFrames = std::max(1, options.maxWindowFrames);
    r->options_.maxWindowBytes = std::max<int64_t>(0, options.maxWindowBytes);
    r->first_ = first;
    // The window starts empty, so the first next() fills it from `last`.
    r->cursor_ = last;
    return r;
}

size_t KestReverseReader::heldFrames() const {
    return window_->frames.size();
}

int64_t KestReverseReader::heldBytes() const {
    return window_->bytes;
}

int64_t KestReverseReader::windowFrames() const {
    // Before any decode pictureBytes_ is 0 and the divisor is 1. Example: the default 512 MiB over
    // 8,294,400-byte pictures gives 64, clamped to at most maxWindowFrames.
    const int64_t byBytes = options_.maxWindowBytes / std::max<int64_t>(1, pictureBytes_);
    return std::clamp<int64_t>(byBytes, 1, options_.maxWindowFrames);
}

bool KestReverseReader::fillWindow() {
    Window& w = *window_;
    // Loops because a window may yield nothing (decodeTo fails at its start); the cursor then
    // drops below it and the next window is tried.
    while (w.frames.empty() && cursor_ >= first_) {
        const int64_t end = cursor_;
        // Example: end 200, keyframe 120, first_ 0, windowFrames() 64 gives start 137, window
        // 137..200, next cursor 136.
        const int64_t start =
            std::max({decoder_->keyframeAtOrBefore(end), first_, end - windowFrames() + 1});
        // If decoding fails at once, the whole span start..end is skipped.
        int64_t next = start - 1;  // the cursor after this window
        for (int64_t i = start; i <= end; ++i) {
            std::optional<KestFrameDecoder::Decoded> d = decoder_->decodeTo(i);
            if (!d)
                break;  // no picture from here on: keep the ones decoded

            // Growing the estimate shrinks windowFrames() for the following windows.
            pictureBytes_ = std::max(pictureBytes_, kest::frameBytes(d->frame.get()));
            w.push(std::move(*d));
            // Over the byte bound (the estimate was low): the lowest frames go to the next
            // window.
            while (w.frames.size() > 1 && w.bytes > options_.maxWindowBytes)
                next = w.popFront().index;
        }
        // When frames were popped from the front, `next` is the index of the last one popped, so
        // the next window ends there and decodes it again.
        cursor_ = next;
    }
    return !w.frames.empty();
}

KestVideoFramePtr KestReverseReader::next() {
    if (window_->frames.empty() && !fillWindow())
        return nullptr;
    // The back holds the highest index, the next one due going backwards.
    KestFrameDecoder::Decoded d = window_->popBack();
    kest::FramePtr upright;
    // Rotation only when the rotator turns; a failed rotation makes this call return null.
    if (rotator_->turns() && !(upright = rotator_->upright(d.frame.get())))
        return nullptr;
    return scaler_->convert(upright ? upright.get() : d.frame.get(), d.index, options_.width,
                            options_.height, options_.format);
}
