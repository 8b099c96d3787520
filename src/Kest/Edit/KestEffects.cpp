/*
 * Builds libavfilter chains from the repair and light-room settings and runs them on RGBA pictures
 * or on 4:2:0 frames, together with its own stabilisation warp and LUT pass. Every setting and the
 * cached graph sit behind one mutex, and each apply holds it for the whole frame. An apply
 * describes the chain for the picture's size and reuses the built graph while the description,
 * size and format are unchanged. The warp runs before the graph, the LUT after it, and render mode
 * 1 then puts the unprocessed left half back.
 */
#include "Kest/Edit/KestEffects.h"

#include <locale.h>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Kest/Edit/KestCubeLUTParser.h"
#include "Kest/Edit/KestFilterGraph.h"
#include "Kest/Edit/KestLensTemplate.h"
#include "Kest/Edit/KestMotionAnalysis.h"
#include "Kest/Edit/KestStabilization.h"
#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestFrameScaler.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace kest {

namespace {

// Slice threads per graph: several pipelines (player, thumbnails, export) may run at once.
// The scale filters (ours and those the graph inserts between formats) get as many swscale
// threads; both split a picture into bands of rows and give the same pixels as one thread.
constexpr int kGraphThreads = 4;
// Starts with ':' so it can be appended to scale arguments; buildGraph skips that colon for the
// graph's own option.
const std::string kSwsThreads = ":threads=" + std::to_string(kGraphThreads);
// At brightness +100 the offset is 0.25 * 255 = 63.75 levels.
constexpr double kBrightnessSpan = 0.25;
constexpr double kTemperatureRedBlueGain = 0.15;
constexpr double kTintGreenGain = 0.10;
constexpr double kTintRedBlueGain = 0.05;
// At a vignette of plus or minus 100 the vignette filter's angle is a quarter turn of pi, that is
// pi/4.
constexpr double kVignetteMaxAngle = M_PI / 4;
// hqdn3d spatial strengths at denoise level 100; lower levels scale them linearly.
constexpr double kDenoiseLumaMax = 20.0;
constexpr double kDenoiseChromaMax = 15.0;
// hqdn3d reads a temporal strength of 0 as "use the default"; this one mixes nothing in.
constexpr const char* kNoTemporal = "0.0001";
// Conversions into and out of the YUV part of the graph: full range, no chroma subsampling.
const std::string kToYuv = "scale=out_range=full:flags=bicubic+accurate_rnd+full_chroma_int" +
                           kSwsThreads + ",format=yuv444p";
const std::string kToRgba =
    "scale=in_range=full:flags=bicubic+accurate_rnd+full_chroma_int+full_chroma_inp" + kSwsThreads +
    ",format=rgba";

// Range changes of 4:2:0 frames inside the graph (same size and format).
const std::string kYuvToFullRange = "scale=in_range=tv:out_range=pc" + kSwsThreads;
const std::string kYuvToLimitedRange = "scale=in_range=pc:out_range=tv" + kSwsThreads;

// Locale-independent number text for filter arguments.
std::string num(double v) {
    // Fixed notation with six decimals: 0.5 becomes "0.500000". A conversion that fails gives "0".
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Levels 0..100 map to 0..1 and signed values -100..100 to -1..1; out-of-range inputs are clamped
// first.
double level01(int level) {
    return std::clamp(level, 0, 100) / 100.0;
}
double signed01(int value) {
    return std::clamp(value, -100, 100) / 100.0;
}

// Maps the temperature to -1..1, with each side of the neutral point scaled separately: the
// neutral value gives 0, the maximum 1 and the minimum -1.
double warmth(int temperature) {
    const int t = std::clamp(temperature, KestLightRoomValues::kMinTemperature,
                             KestLightRoomValues::kMaxTemperature);
    const int n = KestLightRoomValues::kNeutralTemperature;
    return t >= n ? double(t - n) / (KestLightRoomValues::kMaxTemperature - n)
                  : double(t - n) / (n - KestLightRoomValues::kMinTemperature);
}

// Sets LC_NUMERIC to "C" for this thread while FFmpeg parses filter arguments (strtod).
class CNumericLocale {
  public:
    // uselocale changes only the calling thread, so other threads keep their locale. When
    // newlocale fails, nothing is changed or restored.
    CNumericLocale() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)) {
        if (c_)
            old_ = uselocale(c_);
    }
    ~CNumericLocale() {
        if (c_) {
            uselocale(old_);
            freelocale(c_);
        }
    }

  private:
    locale_t c_ = nullptr;
    locale_t old_ = nullptr;
};

// Row bands for our own per-pixel stages (the LUT, the stabilisation warp): each row depends
// only on its own inputs, so bands give the same pixels as one pass. Below this many pixels a
// band is not worth a thread.
constexpr int kMinBandPixels = 16 * 1024;

// hardware_concurrency may answer 0; the clamp turns that into 1 and caps the count at 8.
int defaultRowThreads() {
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// Runs fn(y0, y1) over [0, rows) in up to `threads` bands, the first on the calling thread.
template <class Fn>
void forRowBands(int rows, int width, int threads, const Fn& fn) {
    // Example: 1920x1080 is 2073600 pixels, 126 bands' worth, so 8 threads give 8 bands; a 64x64
    // picture gives 1.
    const int64_t pixels = int64_t(rows) * width;
    const int bands =
        int(std::clamp<int64_t>(std::min<int64_t>(threads, pixels / kMinBandPixels), 1, rows));
    if (bands <= 1) {
        fn(0, rows);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(bands - 1));
    for (int b = 1; b < bands; ++b)
        helpers.emplace_back([&fn, rows, bands, b] {
            fn(int(int64_t(rows) * b / bands), int(int64_t(rows) * (b + 1) / bands));
        });
    // Band 0 ends at rows / bands, where band 1 begins, so the bands tile [0, rows) with no gap or
    // overlap.
    fn(0, rows / bands);
    // `fn` is captured by reference, so every helper is joined before returning.
    for (std::thread& t : helpers)
        t.join();
}

// Graph builds still to fail (KestEffects::failGraphBuildsForTesting).
std::atomic<int> graphBuildsToFail{0};

// Takes one pending failure atomically; a failed exchange reloads `left` and retries while any
// remain.
bool takeGraphBuildFailure() {
    int left = graphBuildsToFail.load();
    while (left > 0 && !graphBuildsToFail.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

// avfilter_inout_free frees the whole linked list.
struct InOutDeleter {
    void operator()(AVFilterInOut* p) const { avfilter_inout_free(&p); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutDeleter>;

}  // namespace

// `mutex` guards every field, and the public methods take it before touching any of them.
struct KestEffects::Impl {
    mutable std::mutex mutex;
    KestRepairValues repair;
    KestLightRoomValues light;
    int renderMode = 0;
    std::optional<KestLensTemplate> lens;  // the template read from repair.lensTemplatePath
    std::shared_ptr<const KestLut3D> lut;
    std::string lutPath;
    std::shared_ptr<const KestMotionAnalysis> motion;
    // The stabilisation's plan for `planMotion` at its level: made again only when the analysis
    // or the level changes (copies share it).
    std::shared_ptr<const KestMotionAnalysis> planMotion;
    std::shared_ptr<const KestStabilizationPlan> plan;

    // `graphDescription`, `graphWidth`, `graphHeight` and `graphFormat` describe the graph that
    // was built, so prepareGraph can tell whether it still fits.
    FilterGraphPtr graph;
    AVFilterContext* source = nullptr;  // owned by graph
    AVFilterContext* sink = nullptr;    // owned by graph
    std::string graphDescription;
    int graphWidth = 0, graphHeight = 0;
    AVPixelFormat graphFormat = AV_PIX_FMT_NONE;
    int64_t pts = 0;
    int builds = 0;
    int rowThreads = defaultRowThreads();

    // The graph for a picture of this size; `yuv`: for 4:2:0 frames (no RGB-only filter then).
    std::string describe(int width, int height, bool yuv = false) const;
    // Needs the switch, a level above 0 and an analysis with frames; apply also checks that the
    // analysis covers the frame.
    bool stabilizationActive() const {
        return repair.stabilizationEnabled && level01(repair.stabilizationLevel) > 0 && motion &&
               !motion->frames.empty();
    }
    bool lutActive() const { return light.lutEnabled && lut; }
    // brightness/contrast (lutrgb) and saturation/temperature/tint (colorchannelmixer) exist
    // for RGB only.
    bool rgbFiltersActive() const {
        return light.brightness != 0 || light.contrast != 0 || light.saturation != 0 ||
               warmth(light.temperature) != 0 || light.tint != 0;
    }
    // The 4:2:0 path refuses to run while any of these is active.
    bool needsRgba() const { return stabilizationActive() || lutActive() || rgbFiltersActive(); }
    // The lens template is reloaded when its path changes, or when the lens is being enabled while
    // no template is loaded. A refused template leaves `lens` empty.
    bool setRepairLocked(const KestRepairValues& values) {
        if (values.lensTemplatePath != repair.lensTemplatePath || (!lens && values.lensEnabled)) {
            lens.reset();
            if (!values.lensTemplatePath.empty()) {
                std::string why;
                lens = KestLensTemplate::load(values.lensTemplatePath, &why);
                if (!lens)
                    std::fprintf(stderr, "[Kest] lens template refused: %s\n", why.c_str());
            }
        }
        repair = values;
        // The values are stored either way; false means the lens is enabled but has no template.
        return !values.lensEnabled || lens.has_value();
    }
    bool buildGraph(const std::string& description, int width, int height, AVPixelFormat format);
    // Makes the graph current for this picture; false when it cannot be built.
    bool prepareGraph(const std::string& description, int width, int height, AVPixelFormat format);
    bool runGraph(KestPicture& picture);
    FramePtr runGraph(const KestVideoFramePtr& frame);
    void dropGraph(int err);
    // The warped picture of source frame `frame`, written into `out` (same size as `in`).
    void stabilize(const KestPicture& in, KestPicture& out, int64_t frame);
    const KestStabilizationPlan& stabilizationPlan();
};

// The stage order is lens correction, denoise, brightness and contrast, colour mix, vignette. An
// empty string means no graph is needed.
std::string KestEffects::Impl::describe(int width, int height, bool yuv) const {
    std::vector<std::string> chain;
    if (repair.lensEnabled && lens) {
        KestLensTemplate t = lens->atLevel(repair.lensLevel);
        if (!t.isNeutral()) {
            chain.push_back("lenscorrection=cx=" + num(t.cx) + ":cy=" + num(t.cy) +
                            ":k1=" + num(t.k1) + ":k2=" + num(t.k2) + ":i=bilinear");
            if (t.zoom != 1) {
                // Magnify about the centre, back to the picture size.
                int w = std::max(2, static_cast<int>(std::lround(width / t.zoom)));
                int h = std::max(2, static_cast<int>(std::lround(height / t.zoom)));
                if (t.zoom > 1)
                    chain.push_back("crop=" + std::to_string(w) + ":" + std::to_string(h) + ":" +
                                    std::to_string((width - w) / 2) + ":" +
                                    std::to_string((height - h) / 2));
                else
                    chain.push_back("pad=" + std::to_string(w) + ":" + std::to_string(h) + ":" +
                                    std::to_string((w - width) / 2) + ":" +
                                    std::to_string((h - height) / 2) + ":black");
                chain.push_back("scale=" + std::to_string(width) + ":" + std::to_string(height) +
                                ":flags=bicubic" + kSwsThreads);
            }
        }
    }
    if (repair.denoiseEnabled && level01(repair.denoiseLevel) > 0) {
        double l = level01(repair.denoiseLevel);
        // hqdn3d works on YUV, so an RGBA picture is converted to full-range 4:4:4 and back around
        // it.
        if (!yuv)
            chain.push_back(kToYuv);
        chain.push_back("hqdn3d=luma_spatial=" + num(kDenoiseLumaMax * l) +
                        ":chroma_spatial=" + num(kDenoiseChromaMax * l) +
                        ":luma_tmp=" + kNoTemporal + ":chroma_tmp=" + kNoTemporal);
        if (!yuv)
            chain.push_back(kToRgba);
    }
    // Example: contrast +100 gives a factor 2 and -100 a factor 0.5; brightness +100 adds 63.75
    // before the clip to 0..255.
    if (light.brightness != 0 || light.contrast != 0) {
        // out = (in - mid) * contrast + mid + offset, per channel, rounded.
        const std::string e = "'clip((val-127.5)*" + num(std::pow(2.0, signed01(light.contrast))) +
                              "+128+" + num(kBrightnessSpan * 255 * signed01(light.brightness)) +
                              ",0,255)'";
        chain.push_back("lutrgb=r=" + e + ":g=" + e + ":b=" + e);
    }
    const double sat = 1 + signed01(light.saturation);
    const double w = warmth(light.temperature), t = signed01(light.tint);
    if (sat != 1 || w != 0 || t != 0) {
        // gains x (sat * identity + (1 - sat) * luma weights in every row)
        const double luma[3] = {0.299, 0.587, 0.114};
        const double gain[3] = {1 + kTemperatureRedBlueGain * w + kTintRedBlueGain * t,
                                1 - kTintGreenGain * t,
                                1 - kTemperatureRedBlueGain * w + kTintRedBlueGain * t};
        const char* names[3][3] = {{"rr", "rg", "rb"}, {"gr", "gg", "gb"}, {"br", "bg", "bb"}};
        std::string mix = "colorchannelmixer=";
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // Example: saturation -100 gives sat 0, so each row is its gain times the luma
                // weights, which is a grey picture.
                double m = gain[row] * ((row == col ? sat : 0) + (1 - sat) * luma[col]);
                // The first entry (row and column 0) has no leading colon.
                mix += std::string(row + col ? ":" : "") + names[row][col] + "=" +
                       num(std::clamp(m, -2.0, 2.0));
            }
        chain.push_back(mix);
    }
    // A positive vignette uses forward mode and a negative one backward, both with an angle
    // proportional to its size.
    if (light.vignette != 0) {
        double v = signed01(light.vignette);
        // The filter scales sample values: on limited-range luma that would move black too,
        // so in 4:2:0 it works on full range, as on RGB.
        if (yuv)
            chain.push_back(kYuvToFullRange);
        chain.push_back("vignette=angle=" + num(std::abs(v) * kVignetteMaxAngle) +
                        ":mode=" + (v > 0 ? "forward" : "backward") + ":dither=0");
        if (yuv)
            chain.push_back(kYuvToLimitedRange);
    }
    std::string desc;
    for (const auto& f : chain)
        desc += (desc.empty() ? "" : ",") + f;
    return desc;
}

// The old graph is dropped first, so a failed build leaves none and the next prepareGraph tries
// again.
bool KestEffects::Impl::buildGraph(const std::string& description, int width, int height,
                                   AVPixelFormat format) {
    graph.reset();
    source = sink = nullptr;
    graphDescription.clear();
    // Forced failures consume the test counter and still leave the graph dropped.
    if (takeGraphBuildFailure()) {
        std::fprintf(stderr, "[Kest] effects graph \"%s\" failed: a failure for tests\n",
                     description.c_str());
        return false;
    }
    // Held while the description is parsed and the graph configured, since both read numbers from
    // text.
    CNumericLocale cLocale;
    FilterGraphPtr g(avfilter_graph_alloc());
    if (!g)
        return false;
    g->nb_threads = kGraphThreads;
    // The conversions the graph inserts between formats take these options.
    g->scale_sws_opts = av_strdup(kSwsThreads.c_str() + 1);
    // The format goes in as its enum number. The time base is fixed at 1/25 because `pts` counts
    // frames.
    char args[160];
    std::snprintf(args, sizeof(args), "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1",
                  width, height, static_cast<int>(format));
    AVFilterContext* src = nullptr;
    AVFilterContext* snk = nullptr;
    int err = addGraphEnds(g.get(), "buffer", args, "buffersink", "pix_fmts", format, &src, &snk);
    if (err >= 0) {
        // The description's unlabelled first input and last output get the default labels "in" and
        // "out", which join them to the source and the sink.
        InOutPtr outputs(avfilter_inout_alloc()), inputs(avfilter_inout_alloc());
        if (!outputs || !inputs)
            return false;
        outputs->name = av_strdup("in");
        outputs->filter_ctx = src;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = snk;
        // The parse call takes these lists and updates them, so they are released first and
        // whatever it returns is freed after.
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        err = avfilter_graph_parse_ptr(g.get(), description.c_str(), &in, &out, nullptr);
        avfilter_inout_free(&in);
        avfilter_inout_free(&out);
    }
    if (err >= 0)
        err = avfilter_graph_config(g.get(), nullptr);
    if (err < 0) {
        std::fprintf(stderr, "[Kest] effects graph \"%s\" failed: %s\n", description.c_str(),
                     errorText(err).c_str());
        return false;
    }
    graph = std::move(g);
    source = src;
    sink = snk;
    graphDescription = description;
    graphWidth = width;
    graphHeight = height;
    graphFormat = format;
    // Counts successful builds only; graphBuildCount reports it, so tests can see when a graph is
    // reused.
    ++builds;
    return true;
}

bool KestEffects::Impl::prepareGraph(const std::string& description, int width, int height,
                                     AVPixelFormat format) {
    // The cached graph is reused only when description, size and format all match.
    if (graph && description == graphDescription && width == graphWidth && height == graphHeight &&
        format == graphFormat)
        return true;
    return buildGraph(description, width, height, format);
}

void KestEffects::Impl::dropGraph(int err) {
    std::fprintf(stderr, "[Kest] effects graph run failed: %s\n", errorText(err).c_str());
    // With `graph` empty, prepareGraph builds a new one for the next frame.
    graph.reset();  // rebuilt on the next frame
    graphDescription.clear();
}

// One frame goes in and one must come out at once; a missing frame or a change of size or format
// drops the graph.
bool KestEffects::Impl::runGraph(KestPicture& picture) {
    FramePtr in = makeFrame(), out = makeFrame();
    if (!in || !out)
        return false;
    in->format = AV_PIX_FMT_RGBA;
    in->width = picture.width;
    in->height = picture.height;
    in->data[0] = picture.pixels.data();
    in->linesize[0] = picture.stride;
    in->sample_aspect_ratio = AVRational{1, 1};
    // `pts` only needs to rise by one per frame, to match the 1/25 time base.
    in->pts = pts++;
    // The frame owns no buffer, so the source copies it.
    int err = av_buffersrc_add_frame_flags(source, in.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
    if (err >= 0)
        err = av_buffersink_get_frame(sink, out.get());
    if (err < 0 || out->width != picture.width || out->height != picture.height ||
        out->format != AV_PIX_FMT_RGBA) {
        dropGraph(err < 0 ? err : AVERROR(EINVAL));
        return false;
    }
    // Copied row by row, because the sink's line size may differ from the picture's stride.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(out->data[0] + static_cast<ptrdiff_t>(y) * out->linesize[0], picture.width * 4,
                    picture.row(y));
    return true;
}

// Passes the frame's planes to the graph without copying them and answers the graph's own output
// frame, or null on failure.
FramePtr KestEffects::Impl::runGraph(const KestVideoFramePtr& frame) {
    FramePtr in = makeFrame(), out = makeFrame();
    if (!in || !out)
        return nullptr;
    in->format = AV_PIX_FMT_YUV420P;
    in->width = frame->width();
    in->height = frame->height();
    for (int i = 0; i < 3; ++i) {
        in->data[i] = const_cast<uint8_t*>(frame->plane(i));
        in->linesize[i] = frame->stride(i);
    }
    // The graph reads the frame's planes where they are: the buffer holds the frame and is
    // read-only, so a filter that works in place copies first.
    auto* holder = new KestVideoFramePtr(frame);
    in->buf[0] = av_buffer_create(
        in->data[0], size_t(frame->stride(0)) * size_t(frame->height()),
        [](void* opaque, uint8_t*) { delete static_cast<KestVideoFramePtr*>(opaque); }, holder,
        AV_BUFFER_FLAG_READONLY);
    // No buffer was created, so the callback will never run and the holder is deleted here.
    if (!in->buf[0]) {
        delete holder;
        return nullptr;
    }
    in->sample_aspect_ratio = AVRational{1, 1};
    in->pts = pts++;
    int err = av_buffersrc_add_frame_flags(source, in.get(), 0);
    if (err >= 0)
        err = av_buffersink_get_frame(sink, out.get());
    if (err < 0 || out->width != frame->width() || out->height != frame->height() ||
        out->format != AV_PIX_FMT_YUV420P) {
        dropGraph(err < 0 ? err : AVERROR(EINVAL));
        return nullptr;
    }
    return out;
}

// Rebuilt when the analysis pointer changes or the clamped level differs. Copies made by
// sameSettings share one plan until either changes.
const KestStabilizationPlan& KestEffects::Impl::stabilizationPlan() {
    if (!plan || planMotion != motion ||
        plan->level() != std::clamp(repair.stabilizationLevel, 0, 100)) {
        plan = std::make_shared<const KestStabilizationPlan>(*motion, repair.stabilizationLevel);
        planMotion = motion;
    }
    return *plan;
}

// Each output pixel is sampled bilinearly from its source position, in row bands on several
// threads.
void KestEffects::Impl::stabilize(const KestPicture& src, KestPicture& picture, int64_t frame) {
    const KestStabilization k = stabilizationPlan().at(frame, src.width, src.height);
    const double zoom = k.zoom, ca = k.angle;
    const int W = src.width, H = src.height;
    const double cx = W / 2.0, cy = H / 2.0;
    const double cosA = std::cos(-ca), sinA = std::sin(-ca);
    // Source position of output pixel (x, y), the inverse of
    //   out = centre + zoom * (rotate(ca) * (in - centre) + shift),
    // is affine in x and y; it is stepped along each row in 16.16 fixed point.
    constexpr int kShift = 16;
    constexpr double kOne = 1 << kShift;
    // One pixel to the right moves the source position by (cos, sin) / zoom, so each row needs one
    // exact start and then only additions.
    const int64_t stepX = std::llround(cosA / zoom * kOne);
    const int64_t stepY = std::llround(sinA / zoom * kOne);
    forRowBands(H, W, rowThreads, [&](int yBegin, int yEnd) {
        for (int y = yBegin; y < yEnd; ++y) {
            // Pixel centres sit at +0.5; the start is the inverse transform of column 0 of this
            // row.
            const double px = (0.5 - cx) / zoom - k.shiftX;
            const double py = (y + 0.5 - cy) / zoom - k.shiftY;
            int64_t sx = std::llround((cx + cosA * px - sinA * py - 0.5) * kOne);
            int64_t sy = std::llround((cy + sinA * px + cosA * py - 0.5) * kOne);
            uint8_t* out = picture.row(y);
            for (int x = 0; x < W; ++x, out += 4, sx += stepX, sy += stepY) {
                const int x0 = static_cast<int>(sx >> kShift), y0 = static_cast<int>(sy >> kShift);
                // The top 8 fractional bits give weights in 1/256, and the four weights sum to
                // 65536.
                const int fx = static_cast<int>((sx >> (kShift - 8)) & 255);  // weights in 1/256
                const int fy = static_cast<int>((sy >> (kShift - 8)) & 255);
                const int w[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy,
                                  fx * fy};
                // When all four neighbours are inside the picture, they are read without
                // per-corner checks.
                if (x0 >= 0 && y0 >= 0 && x0 + 1 < W && y0 + 1 < H) {
                    const uint8_t* p00 = src.at(x0, y0);
                    const uint8_t* p10 = p00 + src.stride;
                    for (int c = 0; c < 4; ++c)
                        out[c] = static_cast<uint8_t>((p00[c] * w[0] + p00[4 + c] * w[1] +
                                                       p10[c] * w[2] + p10[4 + c] * w[3] + 32768) >>
                                                      16);
                    continue;
                }
                // At the border: pixels outside the picture count as opaque black.
                int acc[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    const int xi = x0 + (k & 1), yj = y0 + (k >> 1);
                    if (xi < 0 || yj < 0 || xi >= W || yj >= H) {
                        acc[3] += 255 * w[k];
                        continue;
                    }
                    const uint8_t* p = src.at(xi, yj);
                    for (int c = 0; c < 4; ++c)
                        acc[c] += p[c] * w[k];
                }
                for (int c = 0; c < 4; ++c)
                    out[c] = static_cast<uint8_t>((acc[c] + 32768) >> 16);
            }
        }
    });
}

KestEffects::KestEffects() : d(std::make_unique<Impl>()) {}
KestEffects::~KestEffects() = default;

// Answers false when the lens is enabled but its template could not be loaded.
bool KestEffects::setRepair(const KestRepairValues& values) {
    std::lock_guard lock(d->mutex);
    return d->setRepairLocked(values);
}

// The LUT path is cleared when the settings carry no table.
void KestEffects::configure(const KestEffectSettings& settings) {
    std::lock_guard lock(d->mutex);
    d->setRepairLocked(settings.repair);
    d->light = settings.lightRoom;
    d->lut = settings.lut;
    d->lutPath = settings.lut ? settings.lutPath : std::string();
    d->renderMode = settings.renderMode;
    d->motion = settings.motion;
}

// Copies the settings, the loaded lens template and the stabilisation plan, but not the graph, so
// the copy builds its own on first use.
std::unique_ptr<KestEffects> KestEffects::sameSettings() const {
    auto copy = std::make_unique<KestEffects>();
    Impl& to = *copy->d;
    std::lock_guard lock(d->mutex);
    to.repair = d->repair;
    to.light = d->light;
    to.renderMode = d->renderMode;
    to.lens = d->lens;
    to.lut = d->lut;
    to.lutPath = d->lutPath;
    to.motion = d->motion;
    to.planMotion = d->planMotion;
    to.plan = d->plan;
    to.rowThreads = d->rowThreads;
    return copy;
}

KestRepairValues KestEffects::repair() const {
    std::lock_guard lock(d->mutex);
    return d->repair;
}

void KestEffects::setLightRoom(const KestLightRoomValues& values) {
    std::lock_guard lock(d->mutex);
    d->light = values;
}

KestLightRoomValues KestEffects::lightRoom() const {
    std::lock_guard lock(d->mutex);
    return d->light;
}

// An empty path clears the table. A file that fails leaves the current table and path untouched.
bool KestEffects::setLutFile(const std::string& path, std::string* error) {
    std::shared_ptr<const KestLut3D> table;
    if (!path.empty()) {
        auto parsed = loadLutFile(path, error);  // outside the lock: big files take a while
        if (!parsed)
            return false;
        table = std::make_shared<const KestLut3D>(std::move(*parsed));
    }
    std::lock_guard lock(d->mutex);
    d->lut = std::move(table);
    d->lutPath = path;
    return true;
}

std::string KestEffects::lutFile() const {
    std::lock_guard lock(d->mutex);
    return d->lutPath;
}

void KestEffects::setLut(std::shared_ptr<const KestLut3D> table, const std::string& path) {
    std::lock_guard lock(d->mutex);
    d->lut = std::move(table);
    d->lutPath = d->lut ? path : std::string();
}

void KestEffects::setRenderMode(int mode) {
    std::lock_guard lock(d->mutex);
    d->renderMode = mode;
}

int KestEffects::renderMode() const {
    std::lock_guard lock(d->mutex);
    return d->renderMode;
}

void KestEffects::setMotionAnalysis(std::shared_ptr<const KestMotionAnalysis> analysis) {
    std::lock_guard lock(d->mutex);
    d->motion = std::move(analysis);
}

bool KestEffects::needsRgba() const {
    std::lock_guard lock(d->mutex);
    return d->needsRgba();
}

// The size passed to describe only shapes the lens crop numbers, never whether the chain is empty.
bool KestEffects::isNeutral() const {
    std::lock_guard lock(d->mutex);
    return d->describe(16, 16).empty() && !d->stabilizationActive() && !d->lutActive();
}

void KestEffects::setRowThreads(int threads) {
    std::lock_guard lock(d->mutex);
    d->rowThreads = threads > 0 ? threads : defaultRowThreads();
}

// The counter is shared by every instance in the process.
void KestEffects::failGraphBuildsForTesting(int count) {
    graphBuildsToFail.store(std::max(0, count));
}

int KestEffects::graphBuildCount() const {
    std::lock_guard lock(d->mutex);
    return d->builds;
}

// Answers false without changes for a malformed picture. When the graph fails it answers false
// with the pixels as they came in.
bool KestEffects::apply(KestPicture& picture, int64_t sourceFrame) {
    std::lock_guard lock(d->mutex);
    // The stride must hold a full RGBA row, and the buffer every row.
    if (picture.isEmpty() || picture.stride < picture.width * 4 ||
        picture.pixels.size() < static_cast<size_t>(picture.stride) * picture.height)
        return false;
    const std::string desc = d->describe(picture.width, picture.height);
    const bool stab = d->stabilizationActive();
    const bool lut = d->lutActive();
    if (desc.empty() && !stab && !lut)
        return true;

    // Kept for the left half of render mode 1, and to undo the warp when the graph fails. The
    // warp writes a new picture, so the unwarped one is kept without a copy.
    std::optional<KestPicture> original;
    if (stab && d->motion->covers(sourceFrame)) {
        KestPicture warped;
        warped.width = picture.width;
        warped.height = picture.height;
        warped.stride = picture.stride;
        // When rows are tightly packed the warp writes every byte, so fresh storage is enough;
        // otherwise the copy keeps the padding bytes.
        if (picture.pixels.size() == size_t(picture.width) * 4 * size_t(picture.height))
            warped.pixels.resize(picture.pixels.size());
        else
            warped.pixels = picture.pixels;  // padding kept as it was
        d->stabilize(picture, warped, sourceFrame);
        // The unwarped picture moves into `original`, and the warped one takes its place.
        original = std::move(picture);
        picture = std::move(warped);
    } else if (d->renderMode == 1) {
        original = picture;
    }

    bool ok = true;
    if (!desc.empty()) {
        ok = d->prepareGraph(desc, picture.width, picture.height, AV_PIX_FMT_RGBA);
        if (ok)
            ok = d->runGraph(picture);
    }
    if (!ok) {
        if (original)
            picture = *original;
        return false;
    }
    // The LUT runs after the graph, each band getting its own rows through a pointer offset and
    // row count.
    if (lut) {
        uint8_t* pixels = picture.pixels.data();
        forRowBands(picture.height, picture.width, d->rowThreads, [&](int y0, int y1) {
            applyLut(*d->lut, pixels + ptrdiff_t(y0) * picture.stride, picture.width, y1 - y0,
                     picture.stride);
        });
    }
    // In render mode 1 the left half shows the input before any stage, including the warp.
    if (original && d->renderMode == 1) {
        const int half = picture.width / 2;
        for (int y = 0; y < picture.height; ++y)
            std::copy_n(original->row(y), half * 4, picture.row(y));
    }
    return true;
}

// Answers false, with the frame unchanged, for anything other than a 4:2:0 frame of at least 2x2
// or while an RGB-only stage is active.
bool KestEffects::apply(KestVideoFramePtr& frame) {
    std::lock_guard lock(d->mutex);
    if (!frame || frame->format() != KestPixelFormat::Yuv420p || frame->width() < 2 ||
        frame->height() < 2 || d->needsRgba())
        return false;
    const std::string desc = d->describe(frame->width(), frame->height(), true);
    if (desc.empty())
        return true;
    if (!d->prepareGraph(desc, frame->width(), frame->height(), AV_PIX_FMT_YUV420P))
        return false;
    FramePtr out = d->runGraph(frame);
    if (!out)
        return false;
    if (d->renderMode == 1) {
        // The unprocessed picture on the left half: luma columns below width/2, chroma below
        // width/4.
        if (av_frame_make_writable(out.get()) < 0)
            return false;
        for (int p = 0; p < 3; ++p) {
            const int shift = p == 0 ? 0 : 1;
            const int rows = (frame->height() + shift) >> shift;
            // Example: 1920 wide copies 960 luma bytes and 480 chroma bytes per row; chroma has
            // (height + 1) / 2 rows.
            const size_t bytes = size_t(frame->width() / 2) >> shift;
            for (int y = 0; y < rows; ++y)
                std::memcpy(out->data[p] + ptrdiff_t(y) * out->linesize[p],
                            frame->plane(p) + ptrdiff_t(y) * frame->stride(p), bytes);
        }
    }
    // Keeps the source frame's index on the new frame.
    frame = KestFrameScaler::wrap(std::move(out), frame->index(), KestPixelFormat::Yuv420p);
    return true;
}

}  // namespace kest
