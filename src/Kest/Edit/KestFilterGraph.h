#pragma once

// The two ends every engine filter graph starts from. Engine-internal (names FFmpeg types).

#include <string>

#include "Kest/Media/KestFFmpeg.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/opt.h>
}

namespace kest {

// Adds to `graph` the source "in" (filter `sourceFilter` made with `sourceArgs`) and the sink
// "out" (filter `sinkFilter`), the sink limited through its option `formatsOption` to the one
// pixel or sample `format`. Both contexts are owned by the graph. Answers the FFmpeg error of
// the first step that failed, else 0.
template <class Format>
int addGraphEnds(AVFilterGraph* graph, const char* sourceFilter, const std::string& sourceArgs,
                 const char* sinkFilter, const char* formatsOption, Format format,
                 AVFilterContext** source, AVFilterContext** sink) {
    int err = avfilter_graph_create_filter(source, avfilter_get_by_name(sourceFilter), "in",
                                           sourceArgs.c_str(), nullptr, graph);
    if (err >= 0)
        err = avfilter_graph_create_filter(sink, avfilter_get_by_name(sinkFilter), "out", nullptr,
                                           nullptr, graph);
    if (err >= 0) {
        // Both format enums end their lists with -1 (AV_PIX_FMT_NONE, AV_SAMPLE_FMT_NONE).
        const Format formats[] = {format, Format(-1)};
        err =
            av_opt_set_int_list(*sink, formatsOption, formats, Format(-1), AV_OPT_SEARCH_CHILDREN);
    }
    return err;
}

}  // namespace kest
