// The motion detector over vid.stab: its runs go to several workers side by side, and the path
// must not depend on how many.
#include "Kest/Edit/KestMotionDetector.h"

#include <gtest/gtest.h>

#include "Kest/Media/KestMediaProbe.h"
#include "ShakyClip.h"
#include "support/TempDir.h"

using kest::KestMotionAnalysis;
using kest::KestMotionDetector;

namespace {

KestMotionAnalysis analysed(const std::string& path, int workers) {
    auto frames = KestMotionDetector::openFrames(KestMediaProbe::open(path));
    EXPECT_TRUE(frames);
    KestMotionDetector detector(workers);
    for (int64_t i = 0; frames && i < frames->frameCount(); ++i)
        detector.addFrame(frames->frameAt(i));
    return detector.take();
}

}  // namespace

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
    EXPECT_NE(one.frames[20].dx, 0);  // it did follow the shake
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
