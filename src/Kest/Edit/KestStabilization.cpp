#include "Kest/Edit/KestStabilization.h"

#include <algorithm>
#include <cmath>

#include "Kest/Edit/KestMotionAnalysis.h"

namespace kest {
namespace {

// The smoothing's standard deviation, as a share of the window's half width: the window holds
// two of them each side. vid.stab's own path smoothing keeps the same window at 1/(2 sqrt 2),
// which lets about half of a 2 Hz shake through at level 50 (60 fps); at 1/2 under a third does,
// and the truncated tails stay small (exp(-2) at the window's ends).
constexpr double kSpread = 0.5;

// The room left for a shift, per axis, once the picture is turned by `angle` and magnified by
// `zoom`: the output's corners, taken back into the source, must stay within the centres of its
// outermost pixels, where interpolation still reads nothing from outside. Negative when the turn
// alone already shows an edge. Pixels.
void shiftRoom(double angle, double zoom, double halfW, double halfH, double& roomX,
               double& roomY) {
    const double c = std::cos(angle), s = std::abs(std::sin(angle));
    roomX = halfW - 0.5 - (halfW * c + halfH * s) / zoom;
    roomY = halfH - 0.5 - (halfW * s + halfH * c) / zoom;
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

}  // namespace

KestStabilization stabilizationFor(const KestMotionAnalysis& motion, int64_t frame, int level,
                                   int width, int height) {
    KestStabilization out;
    const double l = std::clamp(level, 0, 100) / 100.0;
    if (l <= 0 || !motion.covers(frame) || width <= 0 || height <= 0)
        return out;
    const double margin = kStabilizationMaxMargin * l;
    out.zoom = 1.0 / (1.0 - 2.0 * margin);

    // The path in this picture's pixels: the content's place about the centre, and its turn.
    const auto& f = motion.frames;
    const double W = width, H = height;
    const int radius = static_cast<int>(std::lround(kStabilizationMaxRadius * l));
    const int64_t last = static_cast<int64_t>(f.size()) - 1;
    const double sigma = std::max(radius * kSpread, 1e-9);
    double sum = 0, x = 0, y = 0, a = 0;
    for (int64_t i = frame - radius; i <= frame + radius; ++i) {
        const double d = double(i - frame) / sigma;
        const double w = std::exp(-d * d / 2);
        // Past an end the path goes on as its mirror through the end frame, so that a steady
        // move keeps its pace up to the ends (a cut window would drag the ends inwards).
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
        double px = p.dx * W, py = p.dy * H, pa = p.angle;
        if (end >= 0) {
            const KestMotionSample& e = f[size_t(end)];
            px = 2 * e.dx * W - px;
            py = 2 * e.dy * H - py;
            pa = 2 * e.angle - pa;
        }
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
    const double halfW = W / 2, halfH = H / 2;
    const double turn = turnWithinMargin(a - f[frame].angle, out.zoom, halfW, halfH);
    const double c = std::cos(turn), s = std::sin(turn);
    const double fx = f[frame].dx * W, fy = f[frame].dy * H;
    const double shiftX = x - (c * fx - s * fy);
    const double shiftY = y - (s * fx + c * fy);

    // The shift as the source sees it (turned back), held to the room the turn leaves.
    double roomX = 0, roomY = 0;
    shiftRoom(turn, out.zoom, halfW, halfH, roomX, roomY);
    roomX = std::max(0.0, roomX);
    roomY = std::max(0.0, roomY);
    const double backX = std::clamp(c * shiftX + s * shiftY, -roomX, roomX);
    const double backY = std::clamp(-s * shiftX + c * shiftY, -roomY, roomY);
    out.angle = turn;
    out.shiftX = c * backX - s * backY;
    out.shiftY = s * backX + c * backY;
    return out;
}

}  // namespace kest
