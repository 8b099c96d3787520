/*
 * Stretches or squeezes interleaved float audio to an exact number of sample frames without
 * changing its pitch. It runs the audio through an FFmpeg filter graph of atempo stages at speed
 * inFrames/outFrames. Input goes in blocks of 4096 frames, and output is drained after each block
 * and again after the end-of-stream flush; the result is then padded with silence or cut to
 * outFrames. When the graph cannot be built or run, or the sample rate is not positive, it falls
 * back to picking input frames by index, and then the pitch follows the speed.
 */
#include "Kest/KestAudioStretch.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Kest/KestFFmpeg.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace kest {
namespace {

// One atempo stage accepts 0.5 .. 100 in this FFmpeg.
constexpr double kMinTempo = 0.5;
constexpr double kMaxTempo = 100.0;
constexpr int kFeedFrames = 4096;

// Splits a speed outside one stage's range into a product of stages. For example, 0.2 becomes
// atempo=0.5, then atempo=0.5 with 0.4 left, then atempo=0.800000000 with 0.8 left, because 0.5 ×
// 0.5 × 0.8 = 0.2.
std::string tempoChain(double speed) {
    std::string chain;
    char buf[64];
    while (speed < kMinTempo) {
        chain += chain.empty() ? "" : ",";
        chain += "atempo=0.5";
        speed /= kMinTempo;
    }
    while (speed > kMaxTempo) {
        chain += chain.empty() ? "" : ",";
        chain += "atempo=100";
        speed /= kMaxTempo;
    }
    std::snprintf(buf, sizeof buf, "%satempo=%.9f", chain.empty() ? "" : ",", speed);
    return chain + buf;
}

// Maps each output frame to input frame i*inFrames/outFrames, using integer division and capped at
// the last frame. For example, 3 input frames to 6 output frames picks frames 0,0,1,1,2,2.
std::vector<float> pickSamples(const float* input, int64_t inFrames, int channels,
                               int64_t outFrames) {
    std::vector<float> out(static_cast<size_t>(outFrames * channels), 0.0f);
    if (inFrames <= 0)
        return out;
    for (int64_t i = 0; i < outFrames; ++i) {
        const int64_t src = std::min(inFrames - 1, i * inFrames / outFrames);
        std::copy_n(input + src * channels, channels, out.begin() + i * channels);
    }
    return out;
}

bool runChain(const float* input, int64_t inFrames, int channels, int sampleRate, double speed,
              std::vector<float>& out) {
    FilterGraphPtr graph(avfilter_graph_alloc());
    if (!graph)
        return false;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    char layoutName[64] = {};
    // abuffer takes the layout by name, so the default layout for the channel count is turned into
    // its text form and then freed.
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    av_channel_layout_uninit(&layout);
    char args[256];
    // With a time base of 1/sampleRate, a frame's pts counts in samples, which matches in->pts =
    // at below.
    std::snprintf(args, sizeof args,
                  "sample_rate=%d:sample_fmt=flt:channel_layout=%s:time_base=1/%d", sampleRate,
                  layoutName, sampleRate);
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    if (avfilter_graph_create_filter(&src, avfilter_get_by_name("abuffer"), "in", args, nullptr,
                                     graph.get()) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                     nullptr, graph.get()) < 0)
        return false;
    const AVSampleFormat fmts[] = {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_NONE};
    // The sink is limited to packed float, so each output frame's data[0] holds nb_samples ×
    // channels interleaved values for drain to copy.
    if (av_opt_set_int_list(sink, "sample_fmts", fmts, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN) <
        0)
        return false;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // The chain is parsed between the source's output, labelled "in", and the sink's input,
    // labelled "out".
    outputs->name = av_strdup("in");
    outputs->filter_ctx = src;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const std::string chain = tempoChain(speed);
    int err = avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (err < 0 || avfilter_graph_config(graph.get(), nullptr) < 0)
        return false;

    FramePtr frame = makeFrame();
    auto drain = [&]() {
        // Reads until the sink has nothing more, whether it needs input or has reached the end.
        // Draining after every block keeps filtered frames from piling up in the graph.
        while (av_buffersink_get_frame(sink, frame.get()) >= 0) {
            const float* data = reinterpret_cast<const float*>(frame->data[0]);
            out.insert(out.end(), data, data + int64_t(frame->nb_samples) * channels);
            av_frame_unref(frame.get());
        }
    };
    for (int64_t at = 0; at < inFrames; at += kFeedFrames) {
        const int n = static_cast<int>(std::min<int64_t>(kFeedFrames, inFrames - at));
        FramePtr in = makeFrame();
        in->format = AV_SAMPLE_FMT_FLT;
        in->sample_rate = sampleRate;
        av_channel_layout_default(&in->ch_layout, channels);
        in->nb_samples = n;
        in->pts = at;
        if (av_frame_get_buffer(in.get(), 0) < 0)
            return false;
        std::copy_n(input + at * channels, int64_t(n) * channels,
                    reinterpret_cast<float*>(in->data[0]));
        if (av_buffersrc_add_frame(src, in.get()) < 0)
            return false;
        drain();
    }
    // A null frame marks the end of the stream, so atempo gives up its buffered tail for the last
    // drain.
    if (av_buffersrc_add_frame(src, nullptr) < 0)
        return false;
    drain();
    return true;
}

}  // namespace

std::vector<float> stretchKeepingPitch(const float* input, int64_t inFrames, int channels,
                                       int sampleRate, int64_t outFrames) {
    if (outFrames <= 0 || channels <= 0)
        return {};
    // With no input there is nothing to stretch, so the result is outFrames of silence.
    if (inFrames <= 0)
        return std::vector<float>(static_cast<size_t>(outFrames * channels), 0.0f);
    if (inFrames == outFrames)
        return std::vector<float>(input, input + inFrames * channels);
    std::vector<float> out;
    out.reserve(static_cast<size_t>(outFrames * channels));
    const double speed = double(inFrames) / double(outFrames);
    if (sampleRate <= 0 || !runChain(input, inFrames, channels, sampleRate, speed, out))
        return pickSamples(input, inFrames, channels, outFrames);
    // atempo's output length only comes close to outFrames, so the result is padded with zeros or
    // cut to length.
    out.resize(static_cast<size_t>(outFrames * channels), 0.0f);
    return out;
}

}  // namespace kest
