#include "ShakyClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>
#include <span>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestFrameSource.h"

namespace shaky {

namespace {

// The scene, in units of the picture's height so that a clip looks alike at any size.
constexpr double kDiscRows = 6;     // disc spacing: height / 6
constexpr double kRadiusRows = 90;  // disc radius: height / 90
// Texture blotches: cell sizes (height / n) and weights, coarse to fine.
constexpr double kBlotchRows[] = {8, 24, 64, 144};
constexpr double kBlotchWeights[] = {0.45, 0.28, 0.17, 0.10};
constexpr double kTextureLow = 50;
constexpr double kTextureHigh = 170;
constexpr double kTextureGain = 2.2;  // the blotch sum spans about -0.5..0.5 before it
constexpr double kDiscLuma = 255;
constexpr uint8_t kFlatLuma = 128;
constexpr uint8_t kNeutralChroma = 128;
constexpr int kRimSamples = 8;  // per side, for the pixels on a disc's rim
// The largest texture table (scene pixels, 4 bytes each); a wider scene is drawn untabulated.
constexpr int64_t kMaxTable = int64_t(1) << 26;

// The camera's shake: a few sines in this band, weighted towards the low ones as a hand shakes.
constexpr double kShakeLowHz = 1.5;
constexpr double kShakeHighHz = 7;

// x264 settings of the clip: detail kept well above what a motion search needs.
constexpr const char* kPreset = "faster";
constexpr const char* kCrf = "16";
// A fixed number, as x264's output depends on it: the same options make the same file on any
// machine with the same x264.
constexpr int kEncoderThreads = 8;

// The meter.
constexpr int kDiscThreshold = 215;         // well above the texture, below the discs' 255
constexpr double kWindowMargin = 0.1;       // each side: the middle 80% is searched
constexpr int kMinDiscArea = 3;             // pixels over the threshold
constexpr double kMaxRadiusRows = 30;       // a blob wider than height / 15 is no disc
constexpr double kMatchFraction = 1.0 / 3;  // of the spacing: how far a disc may move a frame
constexpr size_t kMinMatches = 3;
// Around a disc found over the threshold (radius from its area): its centre is weighed out to
// kDiscReach pixels past that radius (the rim, softened by scaling and coding), and the
// background is fitted to a ring from kRingFrom to kRingTo pixels past it.
constexpr double kDiscReach = 2;
constexpr double kRingFrom = 3;
constexpr double kRingTo = 6;
// A matched disc whose position misses the fit by more than this many times the median miss
// (and by more than a small part of the spacing) is a torn or stale disc: left out of the fit.
constexpr double kOutlierFactor = 4;
constexpr double kOutlierSpacing = 0.004;

struct Point {
    double x = 0;
    double y = 0;
};

// std::floor is a library call on the baseline x86-64 target; this one is not. For values well
// inside the range of int64_t, which scene coordinates are.
inline double floorOf(double v) {
    const double t = double(int64_t(v));
    return t > v ? t - 1 : t;
}

// splitmix64: small, fast and the same everywhere, so a seed always makes the same clip.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform(double low, double high) {
        return low + (high - low) * double(next() >> 11) * 0x1.0p-53;
    }

  private:
    uint64_t state_;
};

// Smooth value noise: random values on a square grid of `cell` pixels, blended with a cubic
// fade. It repeats every kCells cells, far wider than any picture at the finest cell size.
class ValueNoise {
  public:
    static constexpr int kCells = 512;

    ValueNoise(Random& random, double cell) : inverseCell_(1 / cell), values_(kCells * kCells) {
        for (float& v : values_)
            v = float(random.uniform(-1, 1));
    }

    double at(double x, double y) const {
        const double u = x * inverseCell_;
        const double v = y * inverseCell_;
        const double fu = floorOf(u);
        const double fv = floorOf(v);
        const int iu = int(int64_t(fu) & (kCells - 1));
        const int iv = int(int64_t(fv) & (kCells - 1));
        const int iu1 = (iu + 1) & (kCells - 1);
        const int iv1 = (iv + 1) & (kCells - 1);
        double a = u - fu;
        double b = v - fv;
        a = a * a * (3 - 2 * a);
        b = b * b * (3 - 2 * b);
        const float* row0 = &values_[size_t(iv) * kCells];
        const float* row1 = &values_[size_t(iv1) * kCells];
        const double top = row0[iu] + a * (row0[iu1] - row0[iu]);
        const double bottom = row1[iu] + a * (row1[iu1] - row1[iu]);
        return top + b * (bottom - top);
    }

  private:
    double inverseCell_;
    std::vector<float> values_;
};

// Where the content stands in one frame: turned by `angle` about the picture's centre, then
// shifted by (dx, dy).
struct Pose {
    double dx = 0;
    double dy = 0;
    double angle = 0;
};

// Scene point shown at picture point (x, y) by `pose` in a picture centred on (cx, cy).
Point sceneOf(const Pose& pose, double cx, double cy, double x, double y) {
    const double c = std::cos(pose.angle);
    const double s = std::sin(pose.angle);
    const double qx = x - cx - pose.dx;
    const double qy = y - cy - pose.dy;
    return {cx + c * qx + s * qy, cy - s * qx + c * qy};
}

// Runs fn(top, bottom) over bands of rows [0, rows) on a few threads; every row is computed the
// same way on any thread, so the result does not depend on their number.
template <typename Fn>
void inBands(int rows, const Fn& fn) {
    const int threads =
        std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(1, rows / 16));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(
            [&fn, rows, t, threads] { fn(rows * t / threads, rows * (t + 1) / threads); });
    fn(0, rows / threads);
    for (std::thread& w : workers)
        w.join();
}

// A still scene: texture blotches under a square lattice of bright discs, in scene pixels (the
// pixels of the picture when the camera stands at rest).
class Scene {
  public:
    Scene(uint32_t seed, int height, bool shifted)
        : spacing_(height / kDiscRows),
          radius_(height / kRadiusRows),
          inverseSpacing_(1 / spacing_),
          origin_(shifted ? spacing_ / 2 : 0) {
        Random random(0x5CE4E000ull ^ (uint64_t(seed) << 8) ^ (shifted ? 0xC07ull : 0));
        for (double rows : kBlotchRows)
            blotches_.emplace_back(random, height / rows);
    }

    // Tabulates the texture at every whole scene pixel that the pictures of `poses` show, so
    // that a picture samples the table instead of summing the blotches at each pixel. Left
    // untabulated (slower, the same scene) when the table would be too large.
    void tabulate(std::span<const Pose> poses, int width, int height);

    double texture(double x, double y) const {
        if (table_.empty())
            return blotchesAt(x, y);
        const double u = x - tableX_;
        const double v = y - tableY_;
        const double fu = floorOf(u);
        const double fv = floorOf(v);
        const int64_t iu = int64_t(fu);
        const int64_t iv = int64_t(fv);
        if (iu < 0 || iv < 0 || iu + 1 >= tableWidth_ || iv + 1 >= tableHeight_)
            return blotchesAt(x, y);
        const float* p = &table_[size_t(iv * tableWidth_ + iu)];
        const double a = u - fu;
        const double top = p[0] + a * (p[1] - p[0]);
        const double bottom = p[tableWidth_] + a * (p[tableWidth_ + 1] - p[tableWidth_]);
        return top + (v - fv) * (bottom - top);
    }

    // The part of the output pixel around scene point (x, y) that a disc covers; (ux, uy) and
    // (vx, vy) are the scene steps of one output pixel right and down.
    double discCover(double x, double y, double ux, double uy, double vx, double vy) const {
        const double nx = origin_ + spacing_ * floorOf((x - origin_) * inverseSpacing_ + 0.5);
        const double ny = origin_ + spacing_ * floorOf((y - origin_) * inverseSpacing_ + 0.5);
        const double ex = x - nx;
        const double ey = y - ny;
        const double d2 = ex * ex + ey * ey;
        // A pixel reaches at most sqrt(1/2) from its centre; 0.75 leaves a margin.
        const double outer = radius_ + 0.75;
        if (d2 >= outer * outer)
            return 0;
        const double inner = radius_ - 0.75;
        if (inner > 0 && d2 <= inner * inner)
            return 1;
        int inside = 0;
        const double r2 = radius_ * radius_;
        for (int j = 0; j < kRimSamples; ++j) {
            const double oy = (j + 0.5) / kRimSamples - 0.5;
            for (int i = 0; i < kRimSamples; ++i) {
                const double ox = (i + 0.5) / kRimSamples - 0.5;
                const double sx = ex + ox * ux + oy * vx;
                const double sy = ey + ox * uy + oy * vy;
                inside += sx * sx + sy * sy < r2 ? 1 : 0;
            }
        }
        return double(inside) / (kRimSamples * kRimSamples);
    }

  private:
    double blotchesAt(double x, double y) const {
        double sum = 0;
        for (size_t i = 0; i < blotches_.size(); ++i)
            sum += kBlotchWeights[i] * blotches_[i].at(x, y);
        const double mid = (kTextureLow + kTextureHigh) / 2;
        const double half = (kTextureHigh - kTextureLow) / 2;
        return std::clamp(mid + half * kTextureGain * sum, kTextureLow, kTextureHigh);
    }

    double spacing_;
    double radius_;
    double inverseSpacing_;
    double origin_;  // of the lattice, in x and y
    std::vector<ValueNoise> blotches_;
    std::vector<float> table_;  // row by row from (tableX_, tableY_), one value a scene pixel
    int64_t tableX_ = 0, tableY_ = 0, tableWidth_ = 0, tableHeight_ = 0;
};

void Scene::tabulate(std::span<const Pose> poses, int width, int height) {
    if (poses.empty())
        return;
    double left = std::numeric_limits<double>::infinity(), right = -left;
    double top = left, bottom = -left;
    for (const Pose& pose : poses) {
        for (const Point corner : {Point{0, 0}, Point{double(width), 0}, Point{0, double(height)},
                                   Point{double(width), double(height)}}) {
            const Point p = sceneOf(pose, width / 2.0, height / 2.0, corner.x, corner.y);
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    }
    tableX_ = int64_t(std::floor(left)) - 2;
    tableY_ = int64_t(std::floor(top)) - 2;
    tableWidth_ = int64_t(std::ceil(right)) + 3 - tableX_;
    tableHeight_ = int64_t(std::ceil(bottom)) + 3 - tableY_;
    if (tableWidth_ * tableHeight_ > kMaxTable)
        return;
    table_.resize(size_t(tableWidth_ * tableHeight_));
    inBands(int(tableHeight_), [this](int from, int to) {
        for (int64_t j = from; j < to; ++j) {
            float* row = &table_[size_t(j * tableWidth_)];
            for (int64_t i = 0; i < tableWidth_; ++i)
                row[i] = float(blotchesAt(double(tableX_ + i), double(tableY_ + j)));
        }
    });
}

// A sum of a few sines in the shake band, scaled so that its largest excursion over the clip's
// frames is `peak`.
std::vector<double> shakeCurve(Random& random, const ClipOptions& o, double peak) {
    std::vector<double> curve(size_t(o.frames), 0.0);
    const int count = 3 + int(random.next() & 1);
    struct Wave {
        double hz, phase, weight;
    };
    std::vector<Wave> waves;
    for (int k = 0; k < count; ++k) {
        const double hz = random.uniform(kShakeLowHz, kShakeHighHz);
        waves.push_back({hz, random.uniform(0, 2 * std::numbers::pi), random.uniform(0.6, 1) / hz});
    }
    double largest = 0;
    for (int n = 0; n < o.frames; ++n) {
        const double t = double(n) / o.fps;
        for (const Wave& w : waves)
            curve[size_t(n)] += w.weight * std::sin(2 * std::numbers::pi * w.hz * t + w.phase);
        largest = std::max(largest, std::abs(curve[size_t(n)]));
    }
    for (double& v : curve)
        v = largest > 0 ? v * peak / largest : 0;
    return curve;
}

std::vector<Pose> cameraPath(const ClipOptions& o) {
    Random random(0xCA3E7A00ull ^ uint64_t(o.seed));
    const std::vector<double> x = shakeCurve(random, o, o.shakeX);
    const std::vector<double> y = shakeCurve(random, o, o.shakeY);
    const std::vector<double> roll = shakeCurve(random, o, o.rollDegrees * std::numbers::pi / 180);
    std::vector<Pose> path(size_t(o.frames));
    for (size_t n = 0; n < path.size(); ++n)
        path[n] = {x[n] - o.panPerFrame * double(n), y[n], roll[n]};
    for (const ClipOptions::Jolt& j : o.jolts) {
        for (size_t n = size_t(std::max(0, j.frame)); n < path.size(); ++n) {
            path[n].dx += j.dx;
            path[n].dy += j.dy;
        }
    }
    return path;
}

// Frame n's content against frame 0's, as the meter reports it: where frame 0's centre went
// and how far the content turned since.
Sample relativeToFirst(const Pose& first, const Pose& now) {
    const double turn = now.angle - first.angle;
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    return {now.dx - (c * first.dx - s * first.dy), now.dy - (s * first.dx + c * first.dy), turn,
            1};
}

// Luma of frame rows [top, bottom) for `pose`: every output pixel taken back through the pose
// into the scene, so that a move of any fraction of a pixel is drawn exactly.
void renderRows(const Scene& scene, const Pose& pose, int width, int height, uint8_t* luma,
                int stride, int top, int bottom) {
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double c = std::cos(pose.angle);
    const double s = std::sin(pose.angle);
    // scene = centre + R(-angle) (picture - centre - shift)
    const double ux = c, uy = -s;  // one output pixel right
    const double vx = s, vy = c;   // one output pixel down
    for (int y = top; y < bottom; ++y) {
        uint8_t* row = luma + int64_t(y) * stride;
        const double qy = y + 0.5 - cy - pose.dy;
        for (int x = 0; x < width; ++x) {
            const double qx = x + 0.5 - cx - pose.dx;
            const double sx = cx + qx * ux + qy * vx;
            const double sy = cy + qx * uy + qy * vy;
            const double cover = scene.discCover(sx, sy, ux, uy, vx, vy);
            const double texture = scene.texture(sx, sy);
            const double value = texture + cover * (kDiscLuma - texture);
            row[x] = uint8_t(std::min(255.0, value + 0.5));
        }
    }
}

void renderFrame(const Scene& scene, const Pose& pose, int width, int height, uint8_t* luma,
                 int stride) {
    inBands(height, [&](int top, int bottom) {
        renderRows(scene, pose, width, height, luma, stride, top, bottom);
    });
}

// One H.264 video stream in an MP4 file.
class ClipWriter {
  public:
    bool open(const ClipOptions& o, const std::string& path) {
        AVFormatContext* raw = nullptr;
        if (int err = avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str()); err < 0)
            return fail("no MP4 muxer", err);
        out_.reset(raw);
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            return fail("no libx264 encoder");
        encoder_.reset(avcodec_alloc_context3(codec));
        if (!encoder_)
            return fail("no encoder context");
        encoder_->width = o.width;
        encoder_->height = o.height;
        encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder_->time_base = AVRational{1, o.fps};
        encoder_->framerate = AVRational{o.fps, 1};
        encoder_->gop_size = o.fps;
        encoder_->thread_count = kEncoderThreads;
        if (out_->oformat->flags & AVFMT_GLOBALHEADER)
            encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "preset", kPreset, 0);
        av_dict_set(&options, "crf", kCrf, 0);
        // Keyframes only at every second, the cut included, as the header promises; x264's
        // errors only, not its statistics.
        av_dict_set(&options, "x264-params", "scenecut=0:log=0", 0);
        const int opened = avcodec_open2(encoder_.get(), codec, &options);
        av_dict_free(&options);
        if (opened < 0)
            return fail("cannot open libx264", opened);
        stream_ = avformat_new_stream(out_.get(), nullptr);
        if (!stream_)
            return fail("no stream");
        if (int err = avcodec_parameters_from_context(stream_->codecpar, encoder_.get()); err < 0)
            return fail("stream parameters", err);
        stream_->time_base = encoder_->time_base;
        stream_->avg_frame_rate = encoder_->framerate;
        stream_->r_frame_rate = encoder_->framerate;
        if (int err = avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE); err < 0)
            return fail("cannot open the file", err);
        if (int err = avformat_write_header(out_.get(), nullptr); err < 0)
            return fail("cannot write the header", err);
        frame_ = kest::makeFrame();
        packet_ = kest::makePacket();
        if (!frame_ || !packet_)
            return fail("out of memory");
        frame_->width = o.width;
        frame_->height = o.height;
        frame_->format = AV_PIX_FMT_YUV420P;
        if (int err = av_frame_get_buffer(frame_.get(), 0); err < 0)
            return fail("frame buffer", err);
        return true;
    }

    // The picture to draw the next frame into (its chroma planes left to the caller).
    AVFrame* picture() {
        if (int err = av_frame_make_writable(frame_.get()); err < 0) {
            fail("frame buffer", err);
            return nullptr;
        }
        return frame_.get();
    }

    bool write(int64_t index) {
        frame_->pts = index;
        if (int err = avcodec_send_frame(encoder_.get(), frame_.get()); err < 0)
            return fail("cannot encode", err);
        return drain();
    }

    bool finish() {
        if (int err = avcodec_send_frame(encoder_.get(), nullptr); err < 0)
            return fail("cannot flush the encoder", err);
        if (!drain())
            return false;
        if (int err = av_write_trailer(out_.get()); err < 0)
            return fail("cannot write the trailer", err);
        out_.reset();  // closes the file
        return true;
    }

  private:
    bool fail(const char* what, int err = 0) {
        std::fprintf(stderr, "shaky-clip: %s%s%s\n", what, err ? ": " : "",
                     err ? kest::errorText(err).c_str() : "");
        return false;
    }

    bool drain() {
        for (;;) {
            const int got = avcodec_receive_packet(encoder_.get(), packet_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return fail("cannot encode", got);
            av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (int err = av_interleaved_write_frame(out_.get(), packet_.get()); err < 0)
                return fail("cannot write a packet", err);
        }
    }

    kest::OutputFormatContextPtr out_;
    kest::CodecContextPtr encoder_;
    AVStream* stream_ = nullptr;
    kest::FramePtr frame_;
    kest::PacketPtr packet_;
};

bool writeClip(const ClipOptions& o, const std::vector<Pose>& path, const std::string& file) {
    ClipWriter writer;
    if (!writer.open(o, file))
        return false;
    const std::span<const Pose> poses(path);
    const size_t cut = o.cutAt >= 0 ? std::min(path.size(), size_t(o.cutAt)) : path.size();
    Scene first(o.seed, o.height, false);
    first.tabulate(poses.first(cut), o.width, o.height);
    // A cut shows another texture and a lattice half a spacing off the first one's.
    Scene second(o.seed + 0x9E37u, o.height, true);
    second.tabulate(poses.subspan(cut), o.width, o.height);
    for (int n = 0; n < o.frames; ++n) {
        AVFrame* f = writer.picture();
        if (!f)
            return false;
        if (o.flat) {
            for (int y = 0; y < o.height; ++y)
                std::fill_n(f->data[0] + int64_t(y) * f->linesize[0], o.width, kFlatLuma);
        } else {
            const Scene& scene = size_t(n) < cut ? first : second;
            renderFrame(scene, path[size_t(n)], o.width, o.height, f->data[0], f->linesize[0]);
        }
        for (int p = 1; p < 3; ++p) {
            for (int y = 0; y < o.height / 2; ++y)
                std::fill_n(f->data[p] + int64_t(y) * f->linesize[p], o.width / 2, kNeutralChroma);
        }
        if (!writer.write(n))
            return false;
    }
    return writer.finish();
}

// Meter helpers.

// The centre of the disc found at `rough` (picture pixels) with about `radius`: the centroid of
// its brightness over the background, a plane fitted to a ring of texture around it. Weights
// that grow with each pixel's cover make the centre follow a move of any fraction of a pixel;
// a centroid of the pixels over a threshold moves in small steps as pixels cross it. `rough`
// when the ring does not fit in the picture.
Point refineCentre(const uint8_t* luma, int stride, int width, int height, Point rough,
                   double radius) {
    const double inner = radius + kDiscReach;
    const double ringInner = radius + kRingFrom;
    const double ringOuter = radius + kRingTo;
    const int x0 = int(std::floor(rough.x - ringOuter));
    const int x1 = int(std::ceil(rough.x + ringOuter));
    const int y0 = int(std::floor(rough.y - ringOuter));
    const int y1 = int(std::ceil(rough.y + ringOuter));
    if (x0 < 0 || y0 < 0 || x1 >= width || y1 >= height)
        return rough;
    // Least squares of b0 + bx dx + by dy over the ring: the normal equations, 3 x 3.
    double m[3][4] = {};
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - rough.x;
            const double dy = y + 0.5 - rough.y;
            const double d = std::hypot(dx, dy);
            if (d < ringInner || d > ringOuter)
                continue;
            const double row[3] = {1, dx, dy};
            const double v = luma[int64_t(y) * stride + x];
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    m[i][j] += row[i] * row[j];
                m[i][3] += row[i] * v;
            }
        }
    }
    for (int c = 0; c < 3; ++c) {  // Gauss-Jordan; the ring's sums are well conditioned
        if (std::abs(m[c][c]) < 1e-9)
            return rough;
        for (int r = 0; r < 3; ++r) {
            if (r == c)
                continue;
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 4; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    const double b0 = m[0][3] / m[0][0], bx = m[1][3] / m[1][1], by = m[2][3] / m[2][2];
    double weight = 0, wx = 0, wy = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - rough.x;
            const double dy = y + 0.5 - rough.y;
            if (std::hypot(dx, dy) > inner)
                continue;
            const double w = luma[int64_t(y) * stride + x] - (b0 + bx * dx + by * dy);
            if (w <= 0)
                continue;
            weight += w;
            wx += w * (x + 0.5);
            wy += w * (y + 0.5);
        }
    }
    return weight > 0 ? Point{wx / weight, wy / weight} : rough;
}

// Centres of the discs in the middle 80% of the picture, about the picture's centre. `seen` is
// scratch space.
std::vector<Point> findDiscs(const uint8_t* luma, int stride, int width, int height,
                             std::vector<uint8_t>& seen, std::vector<int>& stack) {
    const int x0 = int(std::lround(width * kWindowMargin));
    const int x1 = width - x0;
    const int y0 = int(std::lround(height * kWindowMargin));
    const int y1 = height - y0;
    const int w = x1 - x0;
    const int h = y1 - y0;
    std::vector<Point> discs;
    if (w < 3 || h < 3)
        return discs;
    seen.assign(size_t(w) * size_t(h), 0);
    const double maxRadius = height / kMaxRadiusRows;
    const double maxArea = std::numbers::pi * maxRadius * maxRadius;
    auto value = [&](int x, int y) { return int(luma[int64_t(y + y0) * stride + x + x0]); };
    for (int sy = 0; sy < h; ++sy) {
        for (int sx = 0; sx < w; ++sx) {
            if (seen[size_t(sy) * w + sx] || value(sx, sy) <= kDiscThreshold)
                continue;
            // One blob, 8-connected.
            double weight = 0, wx = 0, wy = 0;
            int area = 0;
            int left = sx, right = sx, top = sy, bottom = sy;
            bool touches = false;
            seen[size_t(sy) * w + sx] = 1;
            stack.assign(1, sy * w + sx);
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                const int x = at % w;
                const int y = at / w;
                const double v = value(x, y) - kDiscThreshold;
                weight += v;
                wx += v * (x + x0 + 0.5);
                wy += v * (y + y0 + 0.5);
                ++area;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                touches = touches || x == 0 || y == 0 || x == w - 1 || y == h - 1;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        uint8_t& mark = seen[size_t(ny) * w + nx];
                        if (!mark && value(nx, ny) > kDiscThreshold) {
                            mark = 1;
                            stack.push_back(ny * w + nx);
                        }
                    }
                }
            }
            const int bw = right - left + 1;
            const int bh = bottom - top + 1;
            const bool round = std::max(bw, bh) <= 2 * std::min(bw, bh) + 1;
            if (touches || area < kMinDiscArea || area > maxArea || !round)
                continue;
            const Point centre =
                refineCentre(luma, stride, width, height, {wx / weight, wy / weight},
                             std::sqrt(area / std::numbers::pi));
            discs.push_back({centre.x - width / 2.0, centre.y - height / 2.0});
        }
    }
    return discs;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    return values[mid];
}

// The median distance from each disc to its nearest neighbour: the lattice's spacing.
double spacingOf(const std::vector<Point>& discs) {
    std::vector<double> nearest;
    for (size_t i = 0; i < discs.size(); ++i) {
        double best = std::numeric_limits<double>::infinity();
        for (size_t j = 0; j < discs.size(); ++j) {
            if (i != j)
                best = std::min(best, std::hypot(discs[i].x - discs[j].x, discs[i].y - discs[j].y));
        }
        nearest.push_back(best);
    }
    return median(std::move(nearest));
}

// q = [a -b; b a] p + t: a turn by atan2(b, a) and a scale by hypot(a, b), then a shift.
struct Similarity {
    double a = 1, b = 0, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x - b * p.y + tx, b * p.x + a * p.y + ty}; }
    Point invert(Point q) const {
        const double n = a * a + b * b;
        const double x = q.x - tx;
        const double y = q.y - ty;
        return {(a * x + b * y) / n, (-b * x + a * y) / n};
    }
    double scale() const { return std::hypot(a, b); }
};

// The least-squares similarity taking each `from` onto its `to`.
Similarity fitSimilarity(const std::vector<Point>& from, const std::vector<Point>& to) {
    const double n = double(from.size());
    Point mf, mt;
    for (size_t i = 0; i < from.size(); ++i) {
        mf.x += from[i].x / n;
        mf.y += from[i].y / n;
        mt.x += to[i].x / n;
        mt.y += to[i].y / n;
    }
    double spread = 0, dot = 0, cross = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        const double px = from[i].x - mf.x, py = from[i].y - mf.y;
        const double qx = to[i].x - mt.x, qy = to[i].y - mt.y;
        spread += px * px + py * py;
        dot += px * qx + py * qy;
        cross += px * qy - py * qx;
    }
    Similarity s;
    if (spread > 0) {
        s.a = dot / spread;
        s.b = cross / spread;
    }
    s.tx = mt.x - (s.a * mf.x - s.b * mf.y);
    s.ty = mt.y - (s.b * mf.x + s.a * mf.y);
    return s;
}

}  // namespace

bool makeClip(const ClipOptions& options, const std::string& path, std::vector<Sample>* truth) {
    const ClipOptions& o = options;
    if (o.width <= 0 || o.height <= 0 || o.width % 2 || o.height % 2 || o.fps <= 0 ||
        o.frames <= 0) {
        std::fprintf(stderr,
                     "shaky-clip: cannot make a %dx%d clip of %d frames at %d fps (4:2:0 needs "
                     "an even size)\n",
                     o.width, o.height, o.frames, o.fps);
        return false;
    }
    const std::vector<Pose> poses = cameraPath(o);
    if (!writeClip(o, poses, path)) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);  // no half-written clip left to be taken for one
        return false;
    }
    if (truth) {
        truth->clear();
        for (const Pose& p : poses)
            truth->push_back(relativeToFirst(poses.front(), p));
    }
    return true;
}

bool Meter::addFrame(const uint8_t* luma, int stride, int width, int height) {
    if (lost_)
        return false;
    const std::vector<Point> found = luma && width > 0 && height > 0
                                         ? findDiscs(luma, stride, width, height, seen_, stack_)
                                         : std::vector<Point>();
    if (found.size() < kMinMatches) {
        lost_ = true;
        return false;
    }
    const double spacing = spacingOf(found);
    const double scale = spacing / (height / kDiscRows);

    if (path_.empty()) {
        previous_.clear();
        for (const Point& p : found)
            previous_.push_back({p.x, p.y, p.x, p.y});
        known_ = previous_;
        path_.push_back({0, 0, 0, scale});
        return true;
    }

    // Each disc takes the place in frame 0 of the nearest disc of the previous frame; a previous
    // disc goes to one disc only, its nearest.
    const double reach = spacing * kMatchFraction;
    std::vector<int> match(found.size(), -1);
    std::vector<double> matchDistance(previous_.size(), std::numeric_limits<double>::infinity());
    std::vector<int> takenBy(previous_.size(), -1);
    for (size_t i = 0; i < found.size(); ++i) {
        int best = -1;
        double bestDistance = reach;
        for (size_t j = 0; j < previous_.size(); ++j) {
            const double d = std::hypot(found[i].x - previous_[j].x, found[i].y - previous_[j].y);
            if (d < bestDistance) {
                bestDistance = d;
                best = int(j);
            }
        }
        if (best < 0 || bestDistance >= matchDistance[size_t(best)])
            continue;
        if (takenBy[size_t(best)] >= 0)
            match[size_t(takenBy[size_t(best)])] = -1;
        takenBy[size_t(best)] = int(i);
        matchDistance[size_t(best)] = bestDistance;
        match[i] = best;
    }
    std::vector<Point> from, to;
    for (size_t i = 0; i < found.size(); ++i) {
        if (match[i] >= 0) {
            const Disc& d = previous_[size_t(match[i])];
            from.push_back({d.anchorX, d.anchorY});
            to.push_back(found[i]);
        }
    }
    if (from.size() < kMinMatches) {
        lost_ = true;
        return false;
    }

    // Fitted against the discs' places in frame 0 rather than chained from frame to frame, so
    // that the centres' small errors do not add up into a drift over a long clip.
    Similarity fit = fitSimilarity(from, to);
    std::vector<double> misses;
    for (size_t i = 0; i < from.size(); ++i) {
        const Point q = fit.apply(from[i]);
        misses.push_back(std::hypot(q.x - to[i].x, q.y - to[i].y));
    }
    const double limit = std::max(kOutlierFactor * median(misses), kOutlierSpacing * spacing);
    std::vector<Point> keptFrom, keptTo;
    for (size_t i = 0; i < from.size(); ++i) {
        if (misses[i] <= limit) {
            keptFrom.push_back(from[i]);
            keptTo.push_back(to[i]);
        }
    }
    if (keptFrom.size() >= kMinMatches && keptFrom.size() < from.size())
        fit = fitSimilarity(keptFrom, keptTo);

    // Discs new to this frame: their place in frame 0 through the fit, or the place kept for a
    // disc seen before at that spot (one that left the window and came back).
    std::vector<Disc> now;
    const double knownReach = reach / fit.scale();
    for (size_t i = 0; i < found.size(); ++i) {
        if (match[i] >= 0) {
            const Disc& d = previous_[size_t(match[i])];
            now.push_back({found[i].x, found[i].y, d.anchorX, d.anchorY});
            continue;
        }
        const Point place = fit.invert(found[i]);
        const Disc* seenBefore = nullptr;
        double bestDistance = knownReach;
        for (const Disc& k : known_) {
            const double d = std::hypot(place.x - k.anchorX, place.y - k.anchorY);
            if (d < bestDistance) {
                bestDistance = d;
                seenBefore = &k;
            }
        }
        if (seenBefore) {
            now.push_back({found[i].x, found[i].y, seenBefore->anchorX, seenBefore->anchorY});
        } else {
            now.push_back({found[i].x, found[i].y, place.x, place.y});
            known_.push_back(now.back());
        }
    }
    previous_ = std::move(now);
    path_.push_back({fit.tx, fit.ty, std::atan2(fit.b, fit.a), scale});
    return true;
}

std::vector<Sample> measureClip(const std::string& path, int width, int height) {
    KestFrameSource::Options options;
    options.width = width;
    options.height = height;
    options.format = KestPixelFormat::Yuv420p;
    std::unique_ptr<KestFrameSource> source = KestFrameSource::open(path, options);
    if (!source)
        return {};
    const int64_t count = source->frameCount();
    if (count <= 0)
        return {};
    Meter meter;
    for (int64_t i = 0; i < count; ++i) {
        const KestVideoFramePtr frame = source->frameAt(i);
        if (!frame ||
            !meter.addFrame(frame->plane(0), frame->stride(0), frame->width(), frame->height()))
            return {};
    }
    return meter.path();
}

Shake shakeLeft(const std::vector<Sample>& path, int fps) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (fps <= 0)
        return {none, none, none};
    const int n = int(path.size());
    const int half = fps / 2;
    // One second centred on each sample: fps samples when fps is odd; fps + 1 with the two ends
    // at half weight when it is even, so that a steady pan leaves nothing.
    const bool even = fps % 2 == 0;
    double sx = 0, sy = 0, sa = 0;
    int used = 0;
    for (int i = half; i < n - half; ++i) {
        double wsum = 0, mx = 0, my = 0, ma = 0;
        for (int k = -half; k <= half; ++k) {
            const int j = i + k;
            if (j < 0 || j >= n)
                continue;
            const double w = even && std::abs(k) == half ? 0.5 : 1;
            wsum += w;
            mx += w * path[size_t(j)].x;
            my += w * path[size_t(j)].y;
            ma += w * path[size_t(j)].angle;
        }
        const double ex = path[size_t(i)].x - mx / wsum;
        const double ey = path[size_t(i)].y - my / wsum;
        const double ea = path[size_t(i)].angle - ma / wsum;
        sx += ex * ex;
        sy += ey * ey;
        sa += ea * ea;
        ++used;
    }
    if (used == 0)
        return {none, none, none};
    return {std::sqrt(sx / used), std::sqrt(sy / used),
            std::sqrt(sa / used) * 180 / std::numbers::pi};
}

double panLength(const std::vector<Sample>& path, int fps) {
    if (path.empty() || fps <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    const size_t second = std::min(path.size(), size_t(fps));
    double first = 0, last = 0, scale = 0;
    for (size_t i = 0; i < second; ++i) {
        first += path[i].x / double(second);
        last += path[path.size() - second + i].x / double(second);
    }
    for (const Sample& s : path)
        scale += s.scale / double(path.size());
    return (last - first) / scale;
}

}  // namespace shaky
