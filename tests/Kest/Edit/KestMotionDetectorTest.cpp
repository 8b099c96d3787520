// The motion detector over vid.stab: its runs go to several workers side by side, and the path
// must not depend on how many.
#include "Kest/Edit/KestMotionDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kest/Media/KestMediaProbe.h"
#include "ShakyClip.h"
#include "support/TempDir.h"

using kest::KestMotionAnalysis;
using kest::KestMotionDetector;

namespace {

KestMotionAnalysis analysed(const std::string& path, int workers) {
    auto probe = KestMediaProbe::open(path);
    auto frames = KestMotionDetector::openFrames(probe);
    EXPECT_TRUE(frames);
    KestMotionDetector detector(workers);
    for (int64_t i = 0; frames && i < frames->frameCount(); ++i)
        detector.addFrame(frames->frameAt(i));
    return detector.take(probe ? probe->frameRate() : KestRational{});
}

// In one run after another (the detector's runs of 8 frames, led by frame 0, 8, ...), the
// content creeps 4 pixels a frame for four frames, stands still for one, then jumps `jump`
// pixels: in x, in y, and back in each. The pace so far (16 pixels from the lead, standing) does
// not foresee the jump, and the frame before is `jump` away, inside vid.stab's search (51 pixels
// at 360 lines). A jump of 46 takes the frame 62 pixels from its run's lead, far enough past the
// search to be lost there; one of 39 takes it 55 pixels away, just past the search's edge, where
// vid.stab mostly takes a wrong match instead (on this scene, 3 of the 4 jumps).
std::vector<shaky::ClipOptions::Jolt> creepsThenJumps(double jump) {
    constexpr int kRun = 8;
    constexpr double kCreep = 4;
    const double directions[][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    std::vector<shaky::ClipOptions::Jolt> jolts;
    int lead = 0;
    for (const auto& [ux, uy] : directions) {
        for (int f = 1; f <= 4; ++f)
            jolts.push_back({lead + f, kCreep * ux, kCreep * uy});
        jolts.push_back({lead + 6, jump * ux, jump * uy});
        lead += kRun;
    }
    return jolts;
}

}  // namespace

// Where the detector places the frames, against the path each clip was made with: every move
// from one frame to the next within a pixel and a tenth of a degree, and every place within a
// few pixels over the whole clip, so that a move composed wrongly (its turn left out) cannot
// drift the path while each step still looks right. A fast pan carries frames far from their
// run's lead, where vid.stab's search would lose them or take the scene's lattice one period
// off; they are still followed. So are sudden jolts that the pace so far did not foresee, lost
// or mistaken from the run's lead but not from the frame before.
TEST(KestMotionDetector, PlacesEveryFrameWhereTheCameraPutIt) {
    TempDir dir;
    struct Case {
        const char* name;
        double pan;  // pixels per frame, leftwards
        double rollDegrees;
        double shakeX, shakeY;
        std::vector<shaky::ClipOptions::Jolt> jolts = {};
    };
    const Case cases[] = {{"fast pan", 12, 0, 6, 4},
                          {"pan with roll", 5, 2, 4, 3},
                          {"shake with roll", 0, 0.5, 8, 6},
                          {"jolts", 0, 0, 0, 0, creepsThenJumps(46)},
                          {"jolts just past the search", 0, 0, 0, 0, creepsThenJumps(39)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        shaky::ClipOptions o;
        o.width = 640;
        o.height = 360;
        o.frames = 60;
        o.panPerFrame = k.pan;
        o.rollDegrees = k.rollDegrees;
        o.shakeX = k.shakeX;
        o.shakeY = k.shakeY;
        o.jolts = k.jolts;
        const std::string path = dir.file(QString(k.name) + ".mp4").toStdString();
        std::vector<shaky::Sample> truth;
        ASSERT_TRUE(shaky::makeClip(o, path, &truth));
        const KestMotionAnalysis a = analysed(path, 2);
        ASSERT_EQ(a.frames.size(), truth.size());
        EXPECT_EQ(a.width, o.width);
        EXPECT_EQ(a.height, o.height);
        double worstStep = 0, worstPlace = 0;
        for (size_t f = 1; f < truth.size(); ++f) {
            const kest::KestMotionSample& p = a.frames[f - 1];
            const kest::KestMotionSample& q = a.frames[f];
            const double stepX = (q.dx - p.dx) * o.width - (truth[f].x - truth[f - 1].x);
            const double stepY = (q.dy - p.dy) * o.height - (truth[f].y - truth[f - 1].y);
            const double stepDegrees =
                (q.angle - p.angle - (truth[f].angle - truth[f - 1].angle)) * 180 / M_PI;
            EXPECT_LE(std::hypot(stepX, stepY), 1.0) << "move into frame " << f;
            EXPECT_NEAR(stepDegrees, 0, 0.15) << "move into frame " << f;
            const double placeX = q.dx * o.width - truth[f].x;
            const double placeY = q.dy * o.height - truth[f].y;
            EXPECT_LE(std::hypot(placeX, placeY), 4.0) << "frame " << f;
            worstStep = std::max(worstStep, std::hypot(stepX, stepY));
            worstPlace = std::max(worstPlace, std::hypot(placeX, placeY));
        }
        RecordProperty(std::string(k.name) + "_worst_move_and_place",
                       std::to_string(worstStep) + " " + std::to_string(worstPlace));
    }
}

TEST(KestMotionDetector, ThePathIsTheSameForAnyNumberOfWorkers) {
    TempDir dir;
    shaky::ClipOptions o;
    o.width = 320;
    o.height = 180;
    o.frames = 45;  // runs of 8: the last one short
    o.shakeX = 6;
    o.shakeY = 4;
    o.rollDegrees = 0.5;
    const std::string path = dir.file("shaken.mp4").toStdString();
    ASSERT_TRUE(shaky::makeClip(o, path));
    const KestMotionAnalysis one = analysed(path, 1);
    ASSERT_EQ(one.frames.size(), size_t(o.frames));
    for (int workers : {2, 5}) {
        const KestMotionAnalysis many = analysed(path, workers);
        ASSERT_EQ(many.frames.size(), one.frames.size());
        for (size_t f = 0; f < one.frames.size(); ++f) {
            const kest::KestMotionSample& a = one.frames[f];
            const kest::KestMotionSample& b = many.frames[f];
            EXPECT_TRUE(a.dx == b.dx && a.dy == b.dy && a.angle == b.angle)
                << workers << " workers, frame " << f;
        }
    }
}
