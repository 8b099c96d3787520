/*
 * Tests that KestProbeCache::probe hands out one shared probe per file. The probe a timeline holds
 * is the same one other callers get, and concurrent first calls still produce a single object. The
 * cache does not keep a probe alive once its last user drops it. A new file placed at the same
 * path is probed again, and a failed probe is not remembered.
 */
#include "Kest/Media/KestProbeCache.h"

#include <gtest/gtest.h>

#include <QFile>
#include <thread>
#include <vector>

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

namespace {

// A private copy of a generated clip, so that the test may replace it.
std::string copyOf(const FrameCodedClip::Options& o, const QString& to) {
    // QFile::copy does not overwrite an existing file, so any earlier file at the destination is
    // removed first.
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(FrameCodedClip::make(o)), to));
    return to.toStdString();
}

}  // namespace

TEST(KestProbeCache, OneProbePerFileWhileItIsHeld) {
    TempDir dir;
    FrameCodedClip::Options o;
    const std::string path = copyOf(o, dir.file("clip.mp4"));

    // The timeline's probe is the one every other reader gets.
    KestComPtr<IKestFactory> factory;
    KestCommon::GetFactory(nullptr, factory.put());
    ASSERT_TRUE(factory);
    KestComPtr<IUnknown> created;
    ASSERT_EQ(factory->CreateTimeline(kest::fromUtf8(path).c_str(), 0, created.put()), S_OK);
    auto timeline = created.queryInterface<IKestTimelineBase>();
    std::shared_ptr<const KestMediaProbe> held =
        kest::timelineStateOf(timeline.get())->sharedProbe();
    ASSERT_TRUE(held);
    EXPECT_EQ(KestProbeCache::probe(path), held);

    // Many first asks at once still make one probe.
    std::weak_ptr<const KestMediaProbe> gone = held;
    // Once the probe, the timeline and its creator are all dropped, the probe must be freed, so
    // the next calls find nothing cached.
    held.reset();
    created.reset();
    timeline.reset();
    EXPECT_TRUE(gone.expired()) << "dropped with its last user";
    std::vector<std::shared_ptr<const KestMediaProbe>> got(6);
    std::vector<std::thread> askers;
    for (auto& g : got)
        askers.emplace_back([&g, &path] { g = KestProbeCache::probe(path); });
    for (std::thread& t : askers)
        t.join();
    ASSERT_TRUE(got[0]);
    for (const auto& g : got)
        EXPECT_EQ(g, got[0]);

    // Another file at the path is probed anew, also while the old probe is held.
    o.frames = 30;
    copyOf(o, dir.file("clip.mp4"));
    const auto replaced = KestProbeCache::probe(path);
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, got[0]);
    EXPECT_EQ(replaced->frameCount(), 30);
    // The earlier probe still describes the 48-frame default clip.
    EXPECT_EQ(got[0]->frameCount(), 48);
}

TEST(KestProbeCache, AFailureIsNotKept) {
    TempDir dir;
    const QString path = dir.file("late.mp4");
    QFile text(path);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a clip");
    text.close();
    // A text file, a missing file and a pipe name all yield no probe.
    EXPECT_FALSE(KestProbeCache::probe(path.toStdString()));
    EXPECT_FALSE(KestProbeCache::probe(dir.file("none.mp4").toStdString()));
    EXPECT_FALSE(KestProbeCache::probe("pipe:0"));
    copyOf(FrameCodedClip::Options{}, path);
    // The path that failed before now succeeds, which shows the earlier failure was not kept.
    EXPECT_TRUE(KestProbeCache::probe(path.toStdString()));
}
