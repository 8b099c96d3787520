/*
 * Turns a timeline state into pictures and audio for playback. refresh takes a snapshot of the
 * state (generation, marks switch, time map, output size, preview copy, effects) and drops or
 * keeps the readers depending on what changed. Later calls use that snapshot until the next
 * refresh. Frames are located through the time map, decoded forward by KestFrameSource or backward
 * by KestReverseReader, run through the effects and cached for a repeat request. Audio is split
 * into time map pieces, each read from SourceAudio, reversed, or passed through a stretch that
 * keeps running across calls when the speed differs.
 */
#include "Kest/Playback/KestRenderer.h"

#include <algorithm>
#include <cstring>

#include "Kest/Edit/KestAudioStretch.h"
#include "Kest/Edit/KestEffects.h"
#include "Kest/Media/KestAudioReader.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestPicturePool.h"
#include "Kest/Media/KestReverseReader.h"
#include "Kest/Runtime/KestRenderLimits.h"

namespace kest {
namespace {

// A piece whose source and rendered lengths differ by no more than this many samples plays at
// speed 1 (the time map's integer rounding), so no stretch runs for it.
constexpr int64_t kSpeedOneSlack = 2;
// Source samples fed to a stretch at a time, and how far beyond a block's own source it may be
// fed to give the block in full (the filter emits in bursts of its window).
constexpr int64_t kStretchFeedFrames = 2048;
constexpr int64_t kStretchLookahead = 16384;
// Source frames of audio decoded per read while filling the sample buffer.
constexpr int64_t kAudioReadFrames = 8;

// Source samples by sample index over one KestAudioReader, with a small buffer so that reads
// that continue the previous one keep the reader's sequential path.
class SourceAudio {
  public:
    // Without audio in the probe no reader is opened, and read gives only silence.
    SourceAudio(std::shared_ptr<const KestMediaProbe> probe, int rate, int channels)
        : probe_(std::move(probe)), rate_(rate), channels_(channels) {
        if (probe_ && probe_->hasAudio()) {
            KestAudioReader::Options o;
            o.sampleRate = rate;
            o.channels = channels;
            o.format = KestSampleFormat::Float;
            reader_ = KestAudioReader::open(probe_, o);
        }
    }

    // count x channels floats of source samples [start, start + count); silence where the clip
    // has none.
    std::vector<float> read(int64_t start, int64_t count) {
        std::vector<float> out(static_cast<size_t>(std::max<int64_t>(0, count) * channels_), 0.f);
        if (!reader_ || count <= 0)
            return out;
        const int64_t frames = probe_->frameCount();
        // One past the clip's last audio sample: where the frame after the last one would start.
        const int64_t total = reader_->sampleOfFrame(frames);
        const int64_t lo = std::max<int64_t>(start, 0), hi = std::min(start + count, total);
        if (lo >= hi)
            return out;
        // A read that starts inside the buffer, while frames remain, appends to it; any other read
        // outside the buffer restarts at the frame holding lo.
        const bool continues =
            !buffer_.empty() && lo >= bufStart_ && lo <= bufEnd() && nextFrame_ < frames;
        if (!(lo >= bufStart_ && hi <= bufEnd()) && !continues) {
            buffer_.clear();
            nextFrame_ = frameOfSample(lo);
            // The buffer starts at the frame's first sample, matching what the reader decodes
            // first.
            bufStart_ = reader_->sampleOfFrame(nextFrame_);
        }
        while (bufEnd() < hi && nextFrame_ < frames) {
            const int64_t last = std::min(frames - 1, nextFrame_ + kAudioReadFrames - 1);
            std::vector<uint8_t> bytes = reader_->read(nextFrame_, last);
            const float* f = reinterpret_cast<const float*>(bytes.data());
            buffer_.insert(buffer_.end(), f, f + bytes.size() / sizeof(float));
            nextFrame_ = last + 1;
        }
        // n can fall short of hi - lo when the reader gives fewer samples; the rest of out stays
        // silent.
        const int64_t n = std::min(hi, bufEnd()) - lo;
        if (n > 0)
            std::copy_n(buffer_.begin() + (lo - bufStart_) * channels_, n * channels_,
                        out.begin() + (lo - start) * channels_);
        // Keep only what a following read may still need.
        const int64_t drop = std::max<int64_t>(0, lo - bufStart_);
        // Afterwards the buffer starts at lo: with the buffer at 1000 and lo at 2500, 1500 sample
        // frames are dropped.
        buffer_.erase(buffer_.begin(), buffer_.begin() + drop * channels_);
        bufStart_ += drop;
        return out;
    }

  private:
    // One past the last buffered sample; buffer_ is interleaved, hence the division by channels.
    int64_t bufEnd() const { return bufStart_ + int64_t(buffer_.size()) / channels_; }
    // A 128-bit estimate, corrected down while that frame starts after s and up while the next
    // starts at or before s. At 48000 Hz and 25 fps, s = 96100 estimates frame 50.
    int64_t frameOfSample(int64_t s) const {
        const KestRational fr = probe_->frameRate();
        int64_t n = fr.isValid() ? int64_t((__int128)s * fr.num / (__int128(fr.den) * rate_)) : 0;
        while (n > 0 && reader_->sampleOfFrame(n) > s)
            --n;
        while (reader_->sampleOfFrame(n + 1) <= s)
            ++n;
        return n;
    }

    std::shared_ptr<const KestMediaProbe> probe_;
    int rate_;
    int channels_;
    std::unique_ptr<KestAudioReader> reader_;
    std::vector<float> buffer_;
    int64_t bufStart_ = 0;
    int64_t nextFrame_ = 0;
};

// Reverses the order of sample frames but keeps channel order within each: [L0 R0 L1 R1 L2 R2]
// becomes [L2 R2 L1 R1 L0 R0].
void reverseFrames(std::vector<float>& samples, int channels) {
    const int64_t frames = int64_t(samples.size()) / channels;
    for (int64_t i = 0, j = frames - 1; i < j; ++i, --j)
        std::swap_ranges(samples.begin() + i * channels, samples.begin() + (i + 1) * channels,
                         samples.begin() + j * channels);
}

// Copies width x 4 bytes of plane 0 row by row into a pooled picture, since strides may differ. It
// is called only for RGBA frames.
std::shared_ptr<KestPicture> toPicture(const KestVideoFrame& frame, KestPicturePool& pool) {
    std::shared_ptr<KestPicture> pic = pool.get(frame.width(), frame.height());
    const size_t rowBytes = size_t(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(pic->row(y), frame.plane(0) + size_t(y) * frame.stride(0), rowBytes);
    return pic;
}

}  // namespace

struct KestRenderer::Impl {
    std::shared_ptr<KestTimelineState> state;
    KestRendererOptions options;

    // The snapshot.
    uint64_t generation = 0;
    uint64_t effectsGeneration = 0;
    bool switchOn = false;
    std::shared_ptr<const KestPreviewCopy> preview;  // the one in use, or null
    // The state's copy as last seen, even when it was rejected, so refresh notices only a new one;
    // `preview` is the accepted copy.
    std::shared_ptr<const KestPreviewCopy> seenPreview;
    // Opened again only when the accepted copy changes.
    std::shared_ptr<const KestMediaProbe> previewProbe;
    KestTimeMap map;
    KestSize size;
    KestEffects effects;
    bool effectsNeutral = true;
    // What the readers give: 4:2:0 when asked for and no effect needs RGBA.
    KestPixelFormat readFormat = KestPixelFormat::Rgba;
    bool timingChanged = false;
    // Render size read from the state, used to tell a size edit from a time map edit.
    KestSize stateSize;

    // Readers.
    std::unique_ptr<KestFrameSource> source;
    std::unique_ptr<KestReverseReader> reverse;
    // The reverse reader covers [reverseFirst, reverseUpper]; it gives frames downward only.
    int64_t reverseFirst = 0;
    int64_t reverseUpper = -1;  // frames above this one were already given out
    KestVideoFramePtr reverseCurrent;
    // Opened on first use: a renderer that gives only pictures never reads it.
    std::unique_ptr<SourceAudio> audio;

    // Opened lazily with the sample rate and channels clamped in the constructor.
    SourceAudio& sourceAudio() {
        if (!audio)
            audio = std::make_unique<SourceAudio>(state->sharedProbe(), options.sampleRate,
                                                  options.channels);
        return *audio;
    }
    // Pictures decoded by both readers together, reported by decodedPictures.
    int64_t decoded = 0;

    // The speed-changed piece being played: its stretch runs on across renderAudio() calls, so a
    // piece read in small blocks is one continuous stream (no seams every block). The stretch
    // is fed ahead from the source as far as it needs to give each block in full.
    struct Stretching {
        std::unique_ptr<KestAudioStretch> stretch;
        KestAudioMode mode = KestAudioMode::Silence;
        double tempo = 0;
        int64_t nextRender = -1;
        int64_t nextSource = -1;  // where the next piece must start to continue the stream
        int64_t fedSource = 0;    // the feed cursor (forward: next sample; backward: one past)
    } stretching;

    std::vector<float> stretchPiece(const KestAudioPiece& p) {
        const int ch = options.channels;
        // Source per rendered sample: 96000 source samples into 48000 rendered ones give tempo 2.
        const double tempo = double(p.sourceCount) / double(p.renderCount);
        const bool forward = p.mode == KestAudioMode::Forward;
        Stretching& st = stretching;
        // A backward piece is read downward from its source end, so that is where it joins the
        // previous one.
        const int64_t join = forward ? p.sourceStart : p.sourceStart + p.sourceCount;
        // The stream continues only when the mode matches, rendering resumes where the last piece
        // ended, the source joins within the slack and the tempo is within 2%.
        const bool continues = st.stretch && st.mode == p.mode && st.nextRender == p.renderStart &&
                               std::abs(st.nextSource - join) <= kSpeedOneSlack &&
                               std::abs(st.tempo - tempo) <= tempo * 0.02;
        if (!continues) {
            if (!st.stretch)
                st.stretch = std::make_unique<KestAudioStretch>(ch, options.sampleRate);
            // If the stretch cannot reset, the piece is stretched on its own, with no continuity,
            // and the next piece tries a fresh stretch.
            if (!st.stretch->reset(tempo)) {
                st.stretch.reset();
                std::vector<float> src = sourceAudio().read(p.sourceStart, p.sourceCount);
                if (!forward)
                    reverseFrames(src, ch);
                return KestAudioStretch::stretch(src.data(), int(p.sourceCount), int(p.renderCount),
                                                 ch, options.sampleRate);
            }
            st.mode = p.mode;
            st.tempo = tempo;
            st.fedSource = join;
        }
        st.nextRender = p.renderStart + p.renderCount;
        // Where the next piece must start to continue the stream: the end of a forward piece, the
        // start of a backward one.
        st.nextSource = forward ? p.sourceStart + p.sourceCount : p.sourceStart;

        std::vector<float> out(static_cast<size_t>(p.renderCount * ch), 0.f);
        int64_t have = 0, fed = 0;
        // Bounds the loop when the stretch yields less than asked; the shortfall stays silent.
        const int64_t feedLimit = p.sourceCount + kStretchLookahead;
        while (true) {
            // Output already buffered from earlier feeding is taken before more source is pushed.
            have += st.stretch->pull(out.data() + have * ch, int(p.renderCount - have));
            if (have >= p.renderCount || fed >= feedLimit)
                break;
            const int64_t n = kStretchFeedFrames;
            // Backward reads the n samples below the cursor and reverses them: a cursor at 10000
            // reads [7952, 10000). Negative starts read as silence.
            std::vector<float> src =
                sourceAudio().read(forward ? st.fedSource : st.fedSource - n, n);
            if (!forward)
                reverseFrames(src, ch);
            st.stretch->push(src.data(), int(n));
            st.fedSource += forward ? n : -n;
            fed += n;
        }
        return out;  // a shortfall (only at a stream's very start) stays silence at the end
    }

    std::shared_ptr<KestPicturePool> pictures = KestPicturePool::create();

    // The last picture given, answered again for the same frame.
    int64_t lastFrame = -1;
    std::shared_ptr<const KestPicture> lastPicture;
    KestVideoFramePtr lastYuv;

    void forgetLast() {
        lastFrame = -1;
        lastPicture.reset();
        lastYuv.reset();
    }

    // The time map is used when the options force it or the state's switch is on; otherwise frames
    // and samples map one to one to the source.
    bool applyMarks() const {
        return options.marks == KestRendererOptions::Marks::Always || switchOn;
    }

    void dropReaders() {
        source.reset();
        reverse.reset();
        reverseCurrent.reset();
        forgetLast();
    }

    // While a preview copy is accepted, both readers decode that all-intra file instead of the
    // clip.
    std::shared_ptr<const KestMediaProbe> framesProbe() const {
        return preview ? previewProbe : state->sharedProbe();
    }

    // Opened lazily; on failure source stays null, so the next call tries again.
    bool openSource() {
        if (source)
            return true;
        KestFrameSource::Options o;
        o.width = size.width;
        o.height = size.height;
        o.format = readFormat;
        o.threads = options.decoderThreads;
        o.keepBytes = options.keepDecodedBytes;
        source = KestFrameSource::open(framesProbe(), o);
        return source != nullptr;
    }

    // The open reader is reused while f is within its range. A frame above reverseUpper (already
    // passed) or below the mark's start opens a new reader spanning markFirst..f.
    KestVideoFramePtr backwardFrame(int64_t f, int64_t markFirst) {
        const bool reusable = reverse && f >= reverseFirst && f <= reverseUpper;
        if (!reusable) {
            KestReverseReader::Options o;
            o.width = size.width;
            o.height = size.height;
            o.format = readFormat;
            o.threads = options.decoderThreads;
            reverse = KestReverseReader::open(framesProbe(), markFirst, f, o);
            reverseFirst = markFirst;
            reverseUpper = f;
            reverseCurrent.reset();
            if (!reverse)
                return nullptr;
        }
        // The current frame is kept, so the same f asked again decodes nothing.
        while (!reverseCurrent || reverseCurrent->index() > f) {
            reverseCurrent = reverse->next();
            if (!reverseCurrent) {
                reverse.reset();
                return nullptr;
            }
            ++decoded;
        }
        reverseUpper = reverseCurrent->index();
        // Null when the reader stepped past f; render then decodes f forward instead.
        return reverseCurrent->index() == f ? reverseCurrent : nullptr;
    }

    KestVideoFramePtr forwardFrame(int64_t f) {
        if (!openSource())
            return nullptr;
        const int64_t before = source->decodedPictures();
        KestVideoFramePtr frame = source->frameAt(f);
        // The source's own counter is sampled around the call, so only this request's decoding is
        // added.
        decoded += source->decodedPictures() - before;
        return frame;
    }
};

KestRenderer::KestRenderer(std::shared_ptr<KestTimelineState> state, KestRendererOptions options)
    : d(std::make_unique<Impl>()) {
    d->state = std::move(state);
    d->options = options;
    // Clamped to at least 1 because later code divides by the channel count and the time map takes
    // the rate.
    d->options.sampleRate = std::max(1, d->options.sampleRate);
    d->options.channels = std::max(1, d->options.channels);
    refresh();
}

KestRenderer::~KestRenderer() = default;

// False when the generation, switch and state's preview copy are all as last seen. timingChanged
// is cleared each call, so it holds only for the refresh that saw the change.
bool KestRenderer::refresh() {
    KestTimelineState& st = *d->state;
    const uint64_t gen = st.generation();
    const bool on = st.markdownsEnabled();
    auto preview = d->options.usePreviewCopy ? st.previewCopy() : nullptr;
    d->timingChanged = false;
    if (gen == d->generation && on == d->switchOn && preview == d->seenPreview)
        return false;
    // Each edit bumps the generation once; effect edits bump the effects generation too, and a
    // render-size change alters no timing. Anything else changed the time map (a size changed
    // and changed back counts as a time map edit: a harmless false alarm).
    const uint64_t egenNow = st.effectsGeneration();
    const KestSize stateSize = st.renderSize();
    const bool stateSizeChanged =
        stateSize.width != d->stateSize.width || stateSize.height != d->stateSize.height;
    d->stateSize = stateSize;
    // Generation bumps explained without a timing edit. Going from 10 to 13 with effects from 4 to
    // 6 and a size change gives 3: no timing change. With effects only from 4 to 5 it gives 1, so
    // 3 > 1 flags one. It must be computed before d->effectsGeneration is updated below.
    const uint64_t picture = (egenNow - d->effectsGeneration) + (stateSizeChanged ? 1 : 0);
    d->timingChanged = on != d->switchOn || gen - d->generation > picture;
    d->generation = gen;
    d->switchOn = on;
    d->map = st.timeMapSnapshot();

    // An allowed explicit output size wins; otherwise the clip's size is fitted to the state's
    // render size.
    KestSize size = d->options.outputSize;
    if (!isRenderSizeAllowed(size))
        size = fittedPictureSize({st.probe().width(), st.probe().height()}, stateSize);
    const bool sizeChanged = size.width != d->size.width || size.height != d->size.height;
    d->size = size;

    // A copy is used only at exactly the output size and with as many frames as the clip.
    if (preview && (preview->size.width != size.width || preview->size.height != size.height ||
                    preview->frameCount != st.probe().frameCount()))
        preview.reset();
    const bool previewChanged = preview != d->preview;
    d->seenPreview = d->options.usePreviewCopy ? st.previewCopy() : nullptr;
    if (previewChanged) {
        // A copy that cannot be probed, or whose probe counts other frames, is not used.
        d->previewProbe = preview ? KestMediaProbe::open(preview->path) : nullptr;
        if (!d->previewProbe || d->previewProbe->frameCount() != st.probe().frameCount())
            preview.reset();
        d->preview = preview;
    }
    // A new preview means another file, so every reader goes; a size change keeps the forward
    // source and resizes it.
    if (previewChanged) {
        d->dropReaders();
    } else if (sizeChanged) {
        // The decoded pictures stay good at any size: only what was converted goes.
        auto source = std::move(d->source);
        d->dropReaders();
        if (source)
            source->setRenderSize(size.width, size.height);
        d->source = std::move(source);
    }

    const uint64_t egen = egenNow;
    const bool effectsChanged = egen != d->effectsGeneration;
    d->effectsGeneration = egen;
    // Effects are rebuilt only when applied; forgetLast keeps a cached picture made with the old
    // settings from being answered again.
    if (effectsChanged && d->options.applyEffects) {
        KestEffectSettings e = st.effects();
        d->effects.setRepair(e.repair);
        d->effects.setLightRoom(e.lightRoom);
        // The table the LUT stage parsed once, shared: never read from disk again here.
        d->effects.setLut(e.lut, e.lutPath);
        d->effects.setRenderMode(e.renderMode);
        d->effects.setMotionAnalysis(e.motion);
        d->effectsNeutral = d->effects.isNeutral();
        d->forgetLast();
    }
    // 4:2:0 is read only when asked for and no applied effect needs RGBA. A change of format
    // reopens the readers.
    const bool yuv = d->options.pixelFormat == KestPixelFormat::Yuv420p &&
                     !(d->options.applyEffects && d->effects.needsRgba());
    const KestPixelFormat readFormat = yuv ? KestPixelFormat::Yuv420p : KestPixelFormat::Rgba;
    if (readFormat != d->readFormat) {
        d->readFormat = readFormat;
        d->dropReaders();
    }
    return true;
}

bool KestRenderer::timingChanged() const {
    return d->timingChanged;
}

bool KestRenderer::marksApplied() const {
    return d->applyMarks();
}

// In frames: the rendered length with marks applied, else the clip's length.
int64_t KestRenderer::duration() const {
    return d->applyMarks() ? d->map.renderDuration() : d->map.sourceDuration();
}

KestRenderPosition KestRenderer::locate(int64_t r) const {
    if (d->applyMarks())
        return d->map.locate(r);
    // Without marks r is a source frame; out of range it leaves p with no source frame set.
    KestRenderPosition p;
    if (r >= 0 && r < d->map.sourceDuration())
        p.sourceFrame = r;
    return p;
}

int64_t KestRenderer::renderFrameOfSource(int64_t sourceFrame) const {
    if (!d->applyMarks())
        return sourceFrame >= 0 && sourceFrame < d->map.sourceDuration() ? sourceFrame : -1;
    return d->map.firstRenderFrame(sourceFrame);
}

KestSize KestRenderer::outputSize() const {
    return d->size;
}

KestPixelFormat KestRenderer::pixelFormat() const {
    return d->readFormat;
}

KestRational KestRenderer::frameRate() const {
    return d->state->renderFrameRate();
}

const KestTimeMap& KestRenderer::timeMap() const {
    return d->map;
}

bool KestRenderer::usingPreviewCopy() const {
    return d->preview != nullptr;
}

// Bypasses the time map, so the frame is always decoded forward.
KestRenderedFrame KestRenderer::renderSourceFrame(int64_t sourceFrame) {
    KestRenderedFrame out;
    if (sourceFrame < 0 || sourceFrame >= d->map.sourceDuration())
        return out;
    out.position.sourceFrame = sourceFrame;
    return render(std::move(out));
}

KestRenderedFrame KestRenderer::renderFrame(int64_t r) {
    KestRenderedFrame out;
    out.position = locate(r);
    if (!out.position.valid())
        return out;
    return render(std::move(out));
}

KestRenderedFrame KestRenderer::render(KestRenderedFrame out) {
    const int64_t f = out.position.sourceFrame;
    // The same source frame asked again is answered with what was kept, with no decoding.
    if (f == d->lastFrame && (d->lastPicture || d->lastYuv)) {
        out.picture = d->lastPicture;
        out.frame = d->lastYuv;
        return out;
    }
    KestVideoFramePtr frame;
    // Backward decoding is bounded below by the mark's first frame, or frame 0 if the mark is not
    // found; freezes decode forward.
    if (out.position.backward && out.position.markIndex >= 0 && !out.position.isFreeze) {
        const auto id = d->map.markIdAt(out.position.markIndex);
        const KestMarkValues* m = id ? d->map.mark(*id) : nullptr;
        frame = d->backwardFrame(f, m ? m->first : 0);
    }
    if (!frame)
        frame = d->forwardFrame(f);
    if (!frame)
        return out;
    if (frame->format() == KestPixelFormat::Yuv420p) {
        // A graph failure leaves the frame unprocessed, as for RGBA.
        if (d->options.applyEffects && !d->effectsNeutral && !d->options.callerAppliesEffects)
            d->effects.apply(frame);
        d->forgetLast();
        d->lastFrame = f;
        d->lastYuv = frame;
        out.frame = std::move(frame);
        return out;
    }
    std::shared_ptr<const KestPicture> picture;
    // Effects run on a pooled copy, so the decoded picture is left unchanged.
    if (d->options.applyEffects && !d->effectsNeutral && !d->options.callerAppliesEffects) {
        std::shared_ptr<KestPicture> edited = toPicture(*frame, *d->pictures);
        d->effects.apply(*edited, f);
        picture = std::move(edited);
    } else if (frame->picture()) {
        picture = frame->picture();  // shown as decoded: no copy
    } else {
        picture = toPicture(*frame, *d->pictures);
    }
    d->forgetLast();
    d->lastFrame = f;
    d->lastPicture = picture;
    out.picture = std::move(picture);
    return out;
}

int KestRenderer::sampleRate() const {
    return d->options.sampleRate;
}

int KestRenderer::channels() const {
    return d->options.channels;
}

// Duration in frames times seconds per frame times the rate: 250 frames at 25 fps and 48000 Hz
// give 480000. The 128-bit intermediate avoids overflow.
int64_t KestRenderer::audioSampleCount() const {
    const KestRational fr = frameRate();
    if (!fr.isValid())
        return 0;
    return int64_t((__int128)duration() * d->options.sampleRate * fr.den / fr.num);
}

std::vector<float> KestRenderer::renderAudio(int64_t sampleStart, int64_t count) {
    const int ch = d->options.channels;
    const int rate = d->options.sampleRate;
    std::vector<float> out(static_cast<size_t>(std::max<int64_t>(0, count) * ch), 0.f);
    const KestRational fr = frameRate();
    if (count <= 0 || !fr.isValid())
        return out;
    std::vector<KestAudioPiece> pieces;
    if (d->applyMarks()) {
        pieces = d->map.audioPieces(sampleStart, count, rate, fr);
    } else {
        const int64_t lo = std::max<int64_t>(0, sampleStart);
        const int64_t hi = std::min(sampleStart + count, audioSampleCount());
        if (lo < hi)
            pieces.push_back({lo, hi - lo, KestAudioMode::Forward, lo, hi - lo});
    }
    for (const KestAudioPiece& p : pieces) {
        if (p.mode == KestAudioMode::Silence || p.renderCount <= 0)
            continue;
        std::vector<float> src;
        // Pieces whose lengths differ by more than the slack change speed and go through the
        // stretch; others are read directly.
        if (std::abs(p.sourceCount - p.renderCount) > kSpeedOneSlack) {
            src = d->stretchPiece(p);
        } else {
            src = d->sourceAudio().read(p.sourceStart, p.sourceCount);
            if (p.mode == KestAudioMode::Backward)
                reverseFrames(src, ch);
        }
        // Pads or trims to renderCount so the piece fills exactly its slot, placed relative to
        // sampleStart.
        src.resize(static_cast<size_t>(p.renderCount * ch), 0.f);
        std::copy(src.begin(), src.end(), out.begin() + (p.renderStart - sampleStart) * ch);
    }
    return out;
}

int64_t KestRenderer::decodedPictures() const {
    return d->decoded;
}

// 0 while no reverse reader is open.
size_t KestRenderer::heldReverseFrames() const {
    return d->reverse ? d->reverse->heldFrames() : 0;
}

}  // namespace kest
