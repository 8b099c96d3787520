// The stabilisation's plan over analyses whose camera path is known exactly: the zoom it picks
// for the clip and its cap, where each frame lands, and the window it smooths over at any frame
// rate.
#include "Kest/Edit/KestStabilization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "Kest/Edit/KestMotionAnalysis.h"

using kest::KestMotionAnalysis;
using kest::KestMotionSample;
using kest::KestStabilization;
using kest::KestStabilizationPlan;

namespace {

constexpr int kWidth = 640, kHeight = 360;

// A handheld shake in seconds (sines between 1.5 and 6 Hz, peaks of about `peakX` / `peakY`
// pixels and `peakDegrees` of roll) sampled at `fps` for `seconds`.
KestMotionAnalysis shaken(double fps, double seconds, double peakX, double peakY,
                          double peakDegrees) {
    KestMotionAnalysis a;
    a.width = kWidth;
    a.height = kHeight;
    a.framesPerSecond = fps;
    const int n = int(std::lround(fps * seconds));
    for (int f = 0; f < n; ++f) {
        const double t = f / fps;
        auto wave = [t](double phase) {
            return 0.5 * std::sin(2 * M_PI * 1.5 * t + phase) +
                   0.3 * std::sin(2 * M_PI * 3.1 * t + 2 * phase) +
                   0.2 * std::sin(2 * M_PI * 5.7 * t + 3 * phase);
        };
        kest::KestMotionSample s;
        s.dx = peakX * wave(0.3) / kWidth;
        s.dy = peakY * wave(1.1) / kHeight;
        s.angle = peakDegrees * M_PI / 180 * wave(2.3);
        a.frames.push_back(s);
    }
    return a;
}

// Whether the output's corner pixels, taken back through correction `s` at zoom `zoom`, all land
// within the centres of the source's outermost pixels (else the edge shows).
bool hidesTheEdge(const KestStabilization& s, double zoom) {
    const double w = kWidth / 2.0 - 0.5, h = kHeight / 2.0 - 0.5;
    const double c = std::cos(-s.angle), n = std::sin(-s.angle);
    for (double ox : {-w, w})
        for (double oy : {-h, h}) {
            const double qx = ox / zoom - s.shiftX, qy = oy / zoom - s.shiftY;
            if (std::abs(c * qx - n * qy) > w + 1e-9 || std::abs(n * qx + c * qy) > h + 1e-9)
                return false;
        }
    return true;
}

// Where the content's reference point stands once frame `f` is corrected: on the smooth path.
void steadied(const KestMotionAnalysis& a, const KestStabilizationPlan& plan, int f, double& x,
              double& y) {
    const KestStabilization s = plan.at(f, kWidth, kHeight);
    const double px = a.frames[size_t(f)].dx * kWidth, py = a.frames[size_t(f)].dy * kHeight;
    x = std::cos(s.angle) * px - std::sin(s.angle) * py + s.shiftX;
    y = std::sin(s.angle) * px + std::cos(s.angle) * py + s.shiftY;
}

// The path the plan aims at, worked out here on its own: the analysed place (pixels of the
// analysed picture) and turn averaged with Gaussian weights, standard deviation half the window,
// over +-0.5 s * level/100 of the source, the path mirrored through its end frames beyond them.
struct PathPoint {
    double x = 0, y = 0, angle = 0;
};

std::vector<PathPoint> smoothPath(const KestMotionAnalysis& a, int level) {
    const int n = int(a.frames.size());
    const int radius = int(std::lround(0.5 * level / 100.0 * a.framesPerSecond));
    auto place = [&](int i) {
        auto raw = [&](int k) {
            const KestMotionSample& m = a.frames[size_t(k)];
            return PathPoint{m.dx * kWidth, m.dy * kHeight, m.angle};
        };
        if (i >= 0 && i < n)
            return raw(i);
        const int end = i < 0 ? 0 : n - 1;
        const PathPoint e = raw(end), p = raw(2 * end - i);
        return PathPoint{2 * e.x - p.x, 2 * e.y - p.y, 2 * e.angle - p.angle};
    };
    std::vector<PathPoint> path(static_cast<size_t>(n));
    for (int f = 0; f < n; ++f) {
        double sum = 0;
        PathPoint& s = path[size_t(f)];
        for (int i = f - radius; i <= f + radius; ++i) {
            const double d = (i - f) / (radius / 2.0);
            const double w = std::exp(-0.5 * d * d);
            const PathPoint p = place(i);
            sum += w;
            s.x += w * p.x;
            s.y += w * p.y;
            s.angle += w * p.angle;
        }
        s.x /= sum;
        s.y /= sum;
        s.angle /= sum;
    }
    return path;
}

double capOf(int level) {
    return 1 / (1 - 2 * kest::kStabilizationMaxMargin * level / 100);
}

}  // namespace

// The clip's zoom is the smallest that hides the edge on every frame: no frame shows it, and a
// zoom showing one more pixel on each side would show it on some frame. It stays below the
// level's margin, so nothing is held in.
TEST(KestStabilization, TheZoomIsWhatTheLargestCorrectionNeeds) {
    for (double degrees : {0.0, 0.5}) {
        const KestMotionAnalysis a = shaken(30, 4, 12, 8, degrees);
        for (int level : {50, 100}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, level " + std::to_string(level));
            const KestStabilizationPlan plan(a, level);
            const double zoom = plan.zoom();
            EXPECT_GT(zoom, 1);
            EXPECT_LT(zoom, 1 / (1 - 2 * kest::kStabilizationMaxMargin * level / 100));
            const double wider = 1 / (1 / zoom + 2.0 / kWidth);  // one more pixel a side
            bool edgeAtWider = false;
            for (int f = 0; f < int(a.frames.size()); ++f) {
                const KestStabilization s = plan.at(f, kWidth, kHeight);
                EXPECT_EQ(s.zoom, zoom);
                EXPECT_TRUE(hidesTheEdge(s, zoom)) << "frame " << f;
                edgeAtWider = edgeAtWider || !hidesTheEdge(s, wider);
            }
            EXPECT_TRUE(edgeAtWider) << "zoom " << zoom << " crops more than the shake needs";
            RecordProperty("zoom_" + std::to_string(level), std::to_string(zoom));
        }
    }
}

// Nothing to correct, no zoom: a clip at rest at any level, level 0, a frame the analysis does
// not cover.
TEST(KestStabilization, NothingToCorrectMeansNoZoom) {
    const KestMotionAnalysis still = shaken(30, 2, 0, 0, 0);
    for (int level : {1, 50, 100}) {
        const KestStabilizationPlan plan(still, level);
        EXPECT_EQ(plan.zoom(), 1) << "level " << level;
        for (int f = 0; f < int(still.frames.size()); ++f)
            EXPECT_TRUE(plan.at(f, kWidth, kHeight).isIdentity()) << "frame " << f;
    }
    const KestMotionAnalysis moving = shaken(30, 2, 12, 8, 0.5);
    EXPECT_TRUE(KestStabilizationPlan(moving, 0).at(10, kWidth, kHeight).isIdentity());
    const KestStabilizationPlan plan(moving, 100);
    EXPECT_TRUE(plan.at(-1, kWidth, kHeight).isIdentity());
    EXPECT_TRUE(plan.at(int64_t(moving.frames.size()), kWidth, kHeight).isIdentity());
}

// A hand shakes at the same frequencies whatever the camera's rate: the same shake at 30 and at
// 120 frames a second leaves the same share at the same level (within a quarter), as the window
// is counted in seconds of the source (+-0.5 s at level 100: 30 frames each side at 60 fps).
TEST(KestStabilization, TheLevelMeansTheSameAtAnyFrameRate) {
    for (int level : {50, 100}) {
        double share[2] = {0, 0};
        const double rates[2] = {30, 120};
        for (int r = 0; r < 2; ++r) {
            const KestMotionAnalysis a = shaken(rates[r], 6, 12, 8, 0);
            const KestStabilizationPlan plan(a, level);
            EXPECT_EQ(plan.radius(), std::lround(0.5 * level / 100 * rates[r]));
            // Away from the ends, where the mirrored path keeps the end frames' own shake.
            const int skip = int(rates[r] / 2), n = int(a.frames.size());
            double before = 0, after = 0;
            for (int f = skip; f < n - skip; ++f) {
                double x = 0, y = 0;
                steadied(a, plan, f, x, y);
                before += std::pow(a.frames[size_t(f)].dx * kWidth, 2) +
                          std::pow(a.frames[size_t(f)].dy * kHeight, 2);
                after += x * x + y * y;
            }
            share[r] = std::sqrt(after / before);
        }
        EXPECT_NEAR(share[1], share[0], 0.25 * share[0]) << "level " << level;
        RecordProperty("share_30_120_level_" + std::to_string(level),
                       std::to_string(share[0]) + " " + std::to_string(share[1]));
    }
}

// A strong roll still fits the margin at level 100: the zoom covers the turn as well as the
// shift, so every frame is turned and moved in full and its reference point lands on the smooth
// path; nothing shows the edge.
TEST(KestStabilization, EveryFrameOfAStrongRollLandsOnTheSmoothPath) {
    constexpr int kLevel = 100;
    for (double degrees : {3.0, 5.0}) {
        SCOPED_TRACE(std::to_string(degrees) + " degrees of roll");
        const KestMotionAnalysis a = shaken(30, 4, 12, 8, degrees);
        const KestStabilizationPlan plan(a, kLevel);
        ASSERT_LT(plan.zoom(), capOf(kLevel)) << "the case must fit inside the margin";
        const std::vector<PathPoint> path = smoothPath(a, kLevel);
        int turnedShort = 0, worstFrame = 0;
        double worst = 0, shake = 0, left = 0;  // pixels; sums of squares
        for (int f = 0; f < int(a.frames.size()); ++f) {
            const KestStabilization s = plan.at(f, kWidth, kHeight);
            const KestMotionSample& m = a.frames[size_t(f)];
            const PathPoint& p = path[size_t(f)];
            if (std::abs(m.angle + s.angle - p.angle) > 1e-9)
                ++turnedShort;
            double x = 0, y = 0;
            steadied(a, plan, f, x, y);
            const double off = std::hypot(x - p.x, y - p.y);
            if (off > worst) {
                worst = off;
                worstFrame = f;
            }
            shake += std::pow(m.dx * kWidth - p.x, 2) + std::pow(m.dy * kHeight - p.y, 2);
            left += off * off;
            EXPECT_TRUE(hidesTheEdge(s, plan.zoom())) << "frame " << f;
        }
        EXPECT_EQ(turnedShort, 0) << "frames turned short of the smooth path, of "
                                  << a.frames.size();
        EXPECT_LT(worst, 1.0) << std::fixed << std::setprecision(2) << "frame " << worstFrame
                              << " lands " << worst << " px off the smooth path; "
                              << 100 * std::sqrt(left / shake) << " % of the position shake left";
        RecordProperty("zoom_" + std::to_string(int(degrees)), std::to_string(plan.zoom()));
        RecordProperty("worst_px_" + std::to_string(int(degrees)), std::to_string(worst));
    }
}

// Where the correction needs more than the level's margin (a frame measured far off, a strong
// shake), the clip's zoom is exactly the margin's, and each frame's correction is held inside
// it: no edge shows.
TEST(KestStabilization, TheZoomStopsAtTheLevelsMargin) {
    KestMotionAnalysis farOff = shaken(30, 4, 12, 8, 0.5);
    farOff.frames[60] = {0.25, -0.2, 0.05};
    const struct {
        const char* name;
        KestMotionAnalysis analysis;
    } cases[] = {{"a frame measured far off", farOff},
                 {"a strong shake", shaken(30, 4, 80, 60, 3)}};
    for (const auto& c : cases)
        for (int level : {50, 100}) {
            SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
            const KestMotionAnalysis& a = c.analysis;
            // The case needs more: some frame's shift alone leaves its smooth place by more than
            // the margin's share of the picture.
            const std::vector<PathPoint> path = smoothPath(a, level);
            const double margin = kest::kStabilizationMaxMargin * level / 100;
            double worstShare = 0;
            for (int f = 0; f < int(a.frames.size()); ++f)
                worstShare = std::max(
                    {worstShare,
                     std::abs(a.frames[size_t(f)].dx * kWidth - path[size_t(f)].x) / kWidth,
                     std::abs(a.frames[size_t(f)].dy * kHeight - path[size_t(f)].y) / kHeight});
            ASSERT_GT(worstShare, margin) << "the case must need more than the margin";

            const KestStabilizationPlan plan(a, level);
            EXPECT_DOUBLE_EQ(plan.zoom(), capOf(level));
            for (int f = 0; f < int(a.frames.size()); ++f) {
                const KestStabilization s = plan.at(f, kWidth, kHeight);
                EXPECT_EQ(s.zoom, plan.zoom()) << "frame " << f;
                EXPECT_TRUE(hidesTheEdge(s, plan.zoom())) << "frame " << f;
            }
        }
}
