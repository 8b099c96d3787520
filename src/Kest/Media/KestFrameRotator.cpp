/*
 * Turns decoded pictures upright by passing them through a small FFmpeg filter graph: a buffer
 * source, the turn filter chosen by the rotation, and a buffer sink. upright returns a new
 * reference when the rotation is 0; otherwise it lets configure build or reuse the graph, pushes
 * one picture and pulls one back. configure rebuilds the graph only when the picture's width,
 * height or pixel format differ from the last setup. Any failure drops the graph, so the next
 * picture starts with a fresh one.
 */
#include "Kest/Media/KestFrameRotator.h"

#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace {

// Slices turned in parallel, as the scaler converts them.
constexpr int kTurnThreads = 4;

// Any rotation other than 90, 180 or 270 maps to the pass-through "null" filter; 180 is done as
// two flips rather than two transposes.
const char* turnFilter(int rotation) {
    switch (rotation) {
        case 90:
            return "transpose=dir=clock";
        case 180:
            return "hflip,vflip";
        case 270:
            return "transpose=dir=cclock";
        default:
            return "null";
    }
}

}  // namespace

bool KestFrameRotator::configure(const AVFrame* picture) {
    const Setup setup{picture->width, picture->height, picture->format};
    // A stream of same-sized pictures, say 1920x1080 yuv420p, builds the graph once and reuses it
    // for every later picture.
    if (graph_ && setup == setup_)
        return true;
    graph_.reset(avfilter_graph_alloc());
    source_ = sink_ = nullptr;
    if (!graph_)
        return false;
    graph_->nb_threads = kTurnThreads;
    // An unset aspect ratio (num 0) is given to the source as 1/1.
    const AVRational sar =
        picture->sample_aspect_ratio.num > 0 ? picture->sample_aspect_ratio : AVRational{1, 1};
    char args[160];
    std::snprintf(args, sizeof(args),
                  "video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=%d/%d", picture->width,
                  picture->height, picture->format, sar.num, sar.den);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    int err = AVERROR(ENOMEM);
    if (outputs && inputs) {
        err = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args,
                                           nullptr, graph_.get());
    }
    if (err >= 0) {
        err = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, graph_.get());
    }
    // The parsed chain is linked from the source's open output, labelled "in", to the sink's open
    // input, labelled "out".
    if (err >= 0) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        err = avfilter_graph_parse_ptr(graph_.get(), turnFilter(rotation_), &inputs, &outputs,
                                       nullptr);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (err >= 0)
        err = avfilter_graph_config(graph_.get(), nullptr);
    // On failure graph_ is null and setup_ stays unchanged, so the next call builds the graph
    // again.
    if (err < 0) {
        std::fprintf(stderr, "Kest: cannot set up turning pictures upright: %s\n",
                     kest::errorText(err).c_str());
        graph_.reset();
        return false;
    }
    setup_ = setup;
    return true;
}

kest::FramePtr KestFrameRotator::upright(const AVFrame* picture) {
    if (!picture)
        return nullptr;
    if (!turns())
        return kest::FramePtr(av_frame_clone(picture));
    if (!configure(picture))
        return nullptr;
    // KEEP_REF: the graph takes its own reference; the caller's picture stays as it is.
    int err = av_buffersrc_add_frame_flags(source_, const_cast<AVFrame*>(picture),
                                           AV_BUFFERSRC_FLAG_KEEP_REF);
    kest::FramePtr out = kest::makeFrame();
    if (err >= 0 && out)
        err = av_buffersink_get_frame(sink_, out.get());
    if (err < 0 || !out) {
        std::fprintf(stderr, "Kest: cannot turn a picture upright: %s\n",
                     kest::errorText(err).c_str());
        graph_.reset();  // start clean with the next picture
        return nullptr;
    }
    return out;
}
