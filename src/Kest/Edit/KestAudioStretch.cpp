/*
 * Pitch-keeping time stretch of interleaved float audio through a libavfilter graph of a buffer
 * source, a chain of atempo filters and a buffer sink. `reset` builds the graph for one tempo and
 * clears all stream state; `push` feeds frames and `finish` flushes the input, and both drain
 * whatever the sink has ready into `pending`. `pull` then hands out those frames in order.
 * `stretch` runs the whole sequence once on a temporary instance. `push`, `finish` and `pull` are
 * meaningful only after a successful `reset`.
 */
#include "Kest/Edit/KestAudioStretch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Kest/Edit/KestFilterGraph.h"
#include "Kest/Media/KestFFmpeg.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace kest {

namespace {

// Bounds of the tempo accepted by chainFor; anything outside is clamped to them first.
constexpr double kMinTempo = 0.05;
constexpr double kMaxTempo = 40.0;
// Each atempo in the chain gets 0.5 or 2 while the remaining tempo lies outside these steps.
constexpr double kStepDown = 0.5;
constexpr double kStepUp = 2.0;

}  // namespace

// Stream state shared by reset, push, finish and pull; a failed reset leaves `graph` empty, and
// push and finish then refuse.
struct KestAudioStretch::Impl {
    int channels = 1;
    int sampleRate = 48000;
    FilterGraphPtr graph;
    AVFilterContext* source = nullptr;  // owned by graph
    AVFilterContext* sink = nullptr;    // owned by graph
    // Next input timestamp, counted in samples since the time base is 1/sampleRate.
    int64_t pts = 0;
    std::vector<float> pending;  // stretched frames not yet pulled
    size_t pendingRead = 0;

    // Moves every frame the sink holds into `pending`. EAGAIN (it needs more input) and EOF (input
    // ended and flushed) both end the loop as success; any other error answers false.
    bool drain() {
        FramePtr frame = makeFrame();
        for (;;) {
            int err = av_buffersink_get_frame(sink, frame.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0)
                return false;
            const float* data = reinterpret_cast<const float*>(frame->data[0]);
            // The sink delivers packed float, so plane 0 holds nb_samples * channels values in
            // frame order.
            pending.insert(pending.end(), data, data + size_t(frame->nb_samples) * channels);
            // Unreferenced so the same AVFrame can be filled again by the next get_frame.
            av_frame_unref(frame.get());
        }
    }
};

KestAudioStretch::KestAudioStretch(int channels, int sampleRate) : d(std::make_unique<Impl>()) {
    // Zero or negative counts become 1, so pull never divides by zero.
    d->channels = std::max(1, channels);
    d->sampleRate = std::max(1, sampleRate);
}

KestAudioStretch::~KestAudioStretch() = default;

// Example: tempo 0.1 gives 0.5, 0.5, 0.5 and a remainder of 0.8; tempo 5 gives 2, 2 and 1.25. The
// product is always the clamped tempo.
std::vector<double> KestAudioStretch::chainFor(double tempo) {
    tempo = std::clamp(tempo, kMinTempo, kMaxTempo);
    std::vector<double> chain;
    while (tempo < kStepDown) {
        chain.push_back(kStepDown);
        tempo /= kStepDown;
    }
    while (tempo > kStepUp) {
        chain.push_back(kStepUp);
        tempo /= kStepUp;
    }
    chain.push_back(tempo);
    return chain;
}

// Stream state is cleared before building, so when the build fails the instance has no graph and
// no old output.
bool KestAudioStretch::reset(double tempo) {
    d->graph.reset();
    d->source = d->sink = nullptr;
    d->pending.clear();
    d->pendingRead = 0;
    d->pts = 0;

    FilterGraphPtr g(avfilter_graph_alloc());
    if (!g)
        return false;
    AVChannelLayout layout;
    // The layout text for the source arguments is the default layout for this channel count.
    av_channel_layout_default(&layout, d->channels);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof(layoutName));
    av_channel_layout_uninit(&layout);
    const std::string args = "sample_rate=" + std::to_string(d->sampleRate) +
                             ":sample_fmt=flt:channel_layout=" + layoutName + ":time_base=1/" +
                             std::to_string(d->sampleRate);
    AVFilterContext* src = nullptr;
    AVFilterContext* snk = nullptr;
    int err = addGraphEnds(g.get(), "abuffer", args, "abuffersink", "sample_fmts",
                           AV_SAMPLE_FMT_FLT, &src, &snk);
    AVFilterContext* prev = src;
    int index = 0;
    // Filter names must be unique within one graph, hence the index suffix; a failure at any step
    // stops adding filters.
    for (double factor : chainFor(tempo)) {
        if (err < 0)
            break;
        // Set as a double, not parsed from text: no locale can change the value.
        const std::string name = "atempo" + std::to_string(index++);
        AVFilterContext* f =
            avfilter_graph_alloc_filter(g.get(), avfilter_get_by_name("atempo"), name.c_str());
        err = f ? av_opt_set_double(f, "tempo", factor, AV_OPT_SEARCH_CHILDREN) : AVERROR(ENOMEM);
        if (err >= 0)
            err = avfilter_init_str(f, nullptr);
        if (err >= 0)
            err = avfilter_link(prev, 0, f, 0);
        prev = f;
    }
    // The last filter of the chain (or the source, for an empty chain) feeds the sink.
    if (err >= 0)
        err = avfilter_link(prev, 0, snk, 0);
    if (err >= 0)
        err = avfilter_graph_config(g.get(), nullptr);
    if (err < 0) {
        std::fprintf(stderr, "[Kest] audio stretch graph failed: %s\n", errorText(err).c_str());
        return false;
    }
    // Only a fully configured graph is kept; on failure `g` frees everything it built.
    d->graph = std::move(g);
    d->source = src;
    d->sink = snk;
    return true;
}

bool KestAudioStretch::push(const float* interleaved, int frames) {
    if (!d->graph)
        return false;
    // An empty push is not an error and sends nothing to the graph.
    if (frames <= 0)
        return true;
    FramePtr frame = makeFrame();
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->sample_rate = d->sampleRate;
    av_channel_layout_default(&frame->ch_layout, d->channels);
    frame->nb_samples = frames;
    frame->pts = d->pts;
    // Advanced by the frame count so the next push continues the timeline without a gap.
    d->pts += frames;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    // Packed float has one plane, so the whole block is copied into data[0].
    std::memcpy(frame->data[0], interleaved, sizeof(float) * size_t(frames) * d->channels);
    if (av_buffersrc_add_frame(d->source, frame.get()) < 0)
        return false;
    return d->drain();
}

bool KestAudioStretch::finish() {
    if (!d->graph)
        return false;
    // A null frame marks the end of input and makes atempo flush what it still holds.
    if (av_buffersrc_add_frame(d->source, nullptr) < 0)
        return false;
    return d->drain();
}

// Example: 10 pending frames, 4 already read, maxFrames 4 gives 4 and leaves 2. A negative
// maxFrames counts as 0.
int KestAudioStretch::pull(float* interleaved, int maxFrames) {
    const size_t available = (d->pending.size() - d->pendingRead) / d->channels;
    const size_t n = std::min<size_t>(available, std::max(0, maxFrames));
    std::copy_n(d->pending.data() + d->pendingRead, n * d->channels, interleaved);
    d->pendingRead += n * d->channels;
    // The buffer is emptied only once every pending value has been taken.
    if (d->pendingRead == d->pending.size()) {
        d->pending.clear();
        d->pendingRead = 0;
    }
    return static_cast<int>(n);
}

std::vector<float> KestAudioStretch::stretch(const float* interleaved, int inFrames, int outFrames,
                                             int channels, int sampleRate) {
    channels = std::max(1, channels);
    // Zero-filled first, so any part the filter does not produce stays silent.
    std::vector<float> out(size_t(std::max(0, outFrames)) * channels, 0.0f);
    if (outFrames <= 0 || inFrames <= 0 || !interleaved)
        return out;
    if (inFrames == outFrames) {
        std::copy_n(interleaved, out.size(), out.begin());
        return out;
    }
    KestAudioStretch s(channels, sampleRate);
    // Tempo is source over rendered length: 48000 frames into 24000 gives 2.
    if (!s.reset(double(inFrames) / outFrames) || !s.push(interleaved, inFrames) || !s.finish())
        return out;  // silence rather than wrong audio
    // Output beyond outFrames stays pending and is discarded with the temporary instance.
    s.pull(out.data(), outFrames);
    return out;
}

}  // namespace kest
