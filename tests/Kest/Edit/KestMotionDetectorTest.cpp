// The motion detector over vid.stab: its runs go to several workers side by side, and the path
// must not depend on how many.
#include "Kest/Edit/KestMotionDetector.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace

// Where the detector places the frames, against the path each clip was made with: every move
// from one frame to the next within a pixel and a tenth of a degree, and every place within a
// few pixels over the whole clip, so that a move composed wrongly (its turn left out) cannot
// drift the path while each step still looks right. A fast pan carries frames far from their
// run's lead, where vid.stab's search would lose them or take the scene's lattice one period
// off; they are still followed.
TEST(KestMotionDetector, PlacesEveryFrameWhereTheCameraPutIt) {
    TempDir dir;
    struct Case {
        const char* name;
        double pan;  // pixels per frame, leftwards
        double rollDegrees;
        double shakeX, shakeY;
    };
    const Case cases[] = {{"fast pan", 12, 0, 6, 4},
                          {"pan with roll", 5, 2, 4, 3},
                          {"shake with roll", 0, 0.5, 8, 6}};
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
