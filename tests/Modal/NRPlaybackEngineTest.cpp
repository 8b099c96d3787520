// The tool's player and pre-render manager on our real engine, with a frame-coded clip and no
// audio device (the players run on a stepped clock: as fast as they render, never late).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include "Kest/Playback/KestPlayer.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRRenderTaskManage.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/NRTimelinePlayer.h"
#include "support/FrameCodedClip.h"

namespace {

// Records each player and render-manager callback in the order it arrives, so the test can check
// sequences afterwards.
class Delegate : public NRMediaPlayerDelegate, public NRRenderTaskManageDelegate {
  public:
    void playerProgressChanged(double position, const QString&) override {
        // Positions are kept as whole numbers so they can be compared with frame indexes.
        positions.push_back(int64_t(position));
    }
    void playerStoped(bool wasPlaying) override { stops.push_back(wasPlaying); }
    // Returns true so the player sends its stop notice, which is what ends the wait for playback.
    bool respondsToPlayerStoped() const override { return true; }
    void NRRenderObject(const std::shared_ptr<NRMediaObject>&, double v) override {
        progress.push_back(v);
    }
    void NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>&) override {
        finished = true;
    }
    std::vector<int64_t> positions;
    std::vector<bool> stops;
    std::vector<double> progress;
    bool finished = false;
};

// Runs the main thread's events until `done` holds (woken by each event, no polling delay).
template <class F>
void runUntil(F done) {
    // There is no timeout: if a callback never arrives, the test hangs here.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

class PlaybackEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears the stored factory so it is created again rather than reused from an earlier
        // test.
        KestCommonObjectFactory::resetForTesting();
        kest::KestPlayerOptions o;
        o.useAudioDevice = false;
        // Each player gets a stepped clock and no audio device, so playback runs as fast as frames
        // are rendered.
        o.makeClock = [] { return std::make_unique<kest::KestSteppedClock>(); };
        kest::setFactoryPlayerOptions(o);
        FrameCodedClip::Options clipOptions;
        clipOptions.frames = 48;
        clipOptions.audio = true;
        clip = NRTimelineObject::initWithFileInfo(QVariantMap{
            {NROrignMediaFilePathKey, QString::fromStdString(FrameCodedClip::make(clipOptions))}});
        ASSERT_TRUE(clip);
    }
    // Restores the default player options so later tests do not get the stepped clock.
    void TearDown() override { kest::setFactoryPlayerOptions({}); }

    std::shared_ptr<NRTimelineObject> clip;
    Delegate delegate;
};

}  // namespace

TEST_F(PlaybackEngine, PreRenderThenPlayToTheEnd) {
    NRRenderTaskManage manager;
    manager.setDelegate(&delegate);
    manager.addTaskForObject(clip);
    clip->setRenderSize(QSizeF(96, 72));
    EXPECT_FALSE(manager.isFinishedForObject(clip));
    manager.startForObject(clip);
    // Pre-rendering finishes at 100 and its progress never goes backwards.
    runUntil([&] { return delegate.finished; });
    EXPECT_TRUE(manager.isFinishedForObject(clip));
    ASSERT_FALSE(delegate.progress.empty());
    EXPECT_EQ(delegate.progress.back(), 100.0);
    EXPECT_TRUE(std::is_sorted(delegate.progress.begin(), delegate.progress.end()));

    auto player = NRTimelinePlayer::create();
    QWidget host;
    player->addPlayer(QRectF(0, 0, 320, 180), &host);
    player->setShowOrignMediaProgress(true);
    player->setDelegate(&delegate);
    player->setPlayMediaObject(clip);
    ASSERT_TRUE(clip->markBookPointer())
        << "the engine offers no mark book: every seek clamps to 0";
    // The seek is made before the positions are cleared, yet the first position after play is 20;
    // the rest are frames 20 through 47, and there is one stop notice with wasPlaying true.
    player->seek(20);
    delegate.positions.clear();
    player->play();
    runUntil([&] { return !delegate.stops.empty(); });
    EXPECT_EQ(delegate.stops, std::vector<bool>{true});
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusStopped);
    std::vector<int64_t> expected;
    for (int64_t f = 20; f < 48; ++f)
        expected.push_back(f);
    // The seek's report and then every frame from the sought one on.
    ASSERT_FALSE(delegate.positions.empty());
    EXPECT_EQ(delegate.positions.front(), 20);
    delegate.positions.erase(delegate.positions.begin());
    EXPECT_EQ(delegate.positions, expected);
    player->stopToFirstFrame();
    // Detaching the delegate ensures no callback reaches it after this point.
    player->setDelegate(nullptr);
}
