#include "Kest/Edit/KestStabilization.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kest/Edit/KestMotionAnalysis.h"

namespace kest {
namespace {

// The smoothing's standard deviation, as a share of the window's half width: the window holds
// two of them each side. vid.stab's own path smoothing keeps the same window at 1/(2 sqrt 2),
// which lets about half of a 2 Hz shake through at level 50 (60 fps); at 1/2 under a third does,
// and the truncated tails stay small (exp(-2) at the window's ends).
constexpr double kSpread = 0.5;

// What an analysis that does not say takes for its picture and its rate.
constexpr double kDefaultWidth = 1920, kDefaultHeight = 1080, kDefaultFramesPerSecond = 60;

// The zoom is worked out in the analysed picture with this many pixels kept from each side: the
// interpolation's half pixel, at render sizes down to half the analysed one (a smaller picture
// may have its largest corrections held in by a fraction of a pixel).
constexpr double kZoomEdgePixels = 1.0;

// The warp steps its source position in 16.16 fixed point and weighs neighbours in 1/256: along
// a row of 8192 pixels the position may drift this far past where it should be.
constexpr double kWarpSlackPixels = 1.0 / 16 + 1.0 / 256;

// The room left for a shift, per axis, once the picture is turned by `angle` and magnified by
// `zoom`: the centres of the output's corner pixels, taken back into the source, must stay
// within the centres of its outermost pixels (less the warp's slack), where interpolation still
// reads nothing from outside. Negative when the turn alone already shows an edge. Pixels.
void shiftRoom(double angle, double zoom, double halfW, double halfH, double& roomX,
               double& roomY) {
    const double c = std::cos(angle), s = std::abs(std::sin(angle));
    const double w = halfW - 0.5, h = halfH - 0.5;
    roomX = w - kWarpSlackPixels - (w * c + h * s) / zoom;
    roomY = h - kWarpSlackPixels - (w * s + h * c) / zoom;
}

// The largest turn (of `angle`'s sign, at most |angle|) that leaves room for no shift at all.
double turnWithinMargin(double angle, double zoom, double halfW, double halfH) {
    double roomX = 0, roomY = 0;
    shiftRoom(angle, zoom, halfW, halfH, roomX, roomY);
    if (roomX >= 0 && roomY >= 0)
        return angle;
    double lo = 0, hi = std::abs(angle);
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        shiftRoom(mid, zoom, halfW, halfH, roomX, roomY);
        (roomX >= 0 && roomY >= 0 ? lo : hi) = mid;
    }
    return std::copysign(lo, angle);
}

// The zoom at which a turn of `turn` and a shift of (x, y) show no edge in a picture whose
// half sides, less the kept pixels, are `w` x `h`; infinite when no zoom can hide it.
double zoomNeeded(double turn, double x, double y, double w, double h) {
    if (turn == 0 && x == 0 && y == 0)
        return 1;
    const double c = std::cos(turn), s = std::abs(std::sin(turn));
    // The shift as the source sees it (turned back).
    const double backX = std::abs(c * x + std::sin(turn) * y);
    const double backY = std::abs(-std::sin(turn) * x + c * y);
    const double roomX = w - backX, roomY = h - backY;
    if (roomX <= 0 || roomY <= 0)
        return std::numeric_limits<double>::infinity();
    return std::max((w * c + h * s) / roomX, (w * s + h * c) / roomY);
}

}  // namespace

KestStabilizationPlan::KestStabilizationPlan(const KestMotionAnalysis& motion, int level)
    : level_(std::clamp(level, 0, 100)) {
    const double l = level_ / 100.0;
    const auto& f = motion.frames;
    if (l <= 0 || f.empty())
        return;
    const bool sized = motion.width > 0 && motion.height > 0;
    width_ = sized ? motion.width : kDefaultWidth;
    height_ = sized ? motion.height : kDefaultHeight;
    const double fps =
        motion.framesPerSecond > 0 ? motion.framesPerSecond : kDefaultFramesPerSecond;
    radius_ = static_cast<int>(std::lround(kStabilizationMaxSeconds * l * fps));

    std::vector<double> weights(size_t(radius_) + 1);
    const double sigma = std::max(radius_ * kSpread, 1e-9);
    for (int d = 0; d <= radius_; ++d)
        weights[size_t(d)] = std::exp(-0.5 * (d / sigma) * (d / sigma));

    // The path in the analysed picture's pixels: the content's place about the centre, and its
    // turn. Past an end it goes on as its mirror through the end frame, so that a steady move
    // keeps its pace up to the ends (a cut window would drag the ends inwards).
    const double W = width_, H = height_;
    const int64_t last = static_cast<int64_t>(f.size()) - 1;
    auto place = [&](int64_t i, double& px, double& py, double& pa) {
        int64_t k = i, end = -1;
        if (i < 0) {
            k = -i;
            end = 0;
        } else if (i > last) {
            k = 2 * last - i;
            end = last;
        }
        k = std::clamp<int64_t>(k, 0, last);
        const KestMotionSample& p = f[size_t(k)];
        px = p.dx * W;
        py = p.dy * H;
        pa = p.angle;
        if (end >= 0) {
            const KestMotionSample& e = f[size_t(end)];
            px = 2 * e.dx * W - px;
            py = 2 * e.dy * H - py;
            pa = 2 * e.angle - pa;
        }
    };

    corrections_.resize(f.size());
    const double keptW = W / 2 - kZoomEdgePixels, keptH = H / 2 - kZoomEdgePixels;
    double zoom = 1;
    bool moves = false;
    for (int64_t frame = 0; frame <= last; ++frame) {
        double sum = 0, x = 0, y = 0, a = 0;
        for (int64_t i = frame - radius_; i <= frame + radius_; ++i) {
            const double w = weights[size_t(std::abs(i - frame))];
            double px = 0, py = 0, pa = 0;
            place(i, px, py, pa);
            sum += w;
            x += w * px;
            y += w * py;
            a += w * pa;
        }
        x /= sum;
        y /= sum;
        a /= sum;
        // From the frame's place onto the smooth one: turn by the difference, then shift so that
        // the content's reference point lands where the smooth path has it.
        const KestMotionSample& p = f[size_t(frame)];
        Correction& k = corrections_[size_t(frame)];
        k.turn = a - p.angle;
        const double c = std::cos(k.turn), s = std::sin(k.turn);
        const double fx = p.dx * W, fy = p.dy * H;
        k.x = x - (c * fx - s * fy);
        k.y = y - (s * fx + c * fy);
        k.placeX = fx;
        k.placeY = fy;
        if (k.turn != 0 || k.x != 0 || k.y != 0)
            moves = true;
        zoom = std::max(zoom, zoomNeeded(k.turn, k.x, k.y, keptW, keptH));
    }
    if (!moves) {
        corrections_.clear();
        return;
    }
    zoom_ = std::min(zoom, 1.0 / (1.0 - 2.0 * kStabilizationMaxMargin * l));
}

KestStabilization KestStabilizationPlan::at(int64_t frame, int width, int height) const {
    KestStabilization out;
    if (frame < 0 || frame >= static_cast<int64_t>(corrections_.size()) || width <= 0 ||
        height <= 0)
        return out;
    const Correction& k = corrections_[size_t(frame)];
    out.zoom = zoom_;
    const double halfW = width / 2.0, halfH = height / 2.0;
    const double scaleX = width / width_, scaleY = height / height_;

    // The turn, then the shift as the source sees it (turned back), held to the room the zoom
    // leaves; nothing is held where the zoom covers the correction.
    const double turn = turnWithinMargin(k.turn, zoom_, halfW, halfH);
    const double c = std::cos(turn), s = std::sin(turn);
    double shiftX = k.x, shiftY = k.y;
    if (turn != k.turn) {  // the reference point still lands on the smooth path
        const double smoothX = k.x + std::cos(k.turn) * k.placeX - std::sin(k.turn) * k.placeY;
        const double smoothY = k.y + std::sin(k.turn) * k.placeX + std::cos(k.turn) * k.placeY;
        shiftX = smoothX - (c * k.placeX - s * k.placeY);
        shiftY = smoothY - (s * k.placeX + c * k.placeY);
    }
    shiftX *= scaleX;
    shiftY *= scaleY;
    double roomX = 0, roomY = 0;
    shiftRoom(turn, zoom_, halfW, halfH, roomX, roomY);
    roomX = std::max(0.0, roomX);
    roomY = std::max(0.0, roomY);
    const double backX = std::clamp(c * shiftX + s * shiftY, -roomX, roomX);
    const double backY = std::clamp(-s * shiftX + c * shiftY, -roomY, roomY);
    out.angle = turn;
    out.shiftX = c * backX - s * backY;
    out.shiftY = s * backX + c * backY;
    return out;
}

KestStabilization stabilizationFor(const KestMotionAnalysis& motion, int64_t frame, int level,
                                   int width, int height) {
    return KestStabilizationPlan(motion, level).at(frame, width, height);
}

}  // namespace kest
