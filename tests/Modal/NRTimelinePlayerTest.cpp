// The tool's player on the recording fake engine: its status machine, the seek handshake, the
// reports moved to the main queue, the time text and the end report.
#include "Modal/NRTimelinePlayer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <cmath>
#include <thread>

#include "Modal/FrameTimeText.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Platform/MainQueue.h"
#include "TimelineTestSupport.h"

namespace {

class RecordingPlayerDelegate : public NRMediaPlayerDelegate {
  public:
    explicit RecordingPlayerDelegate(bool stoped = true) : stoped_(stoped) {}
    void playerProgressChanged(double position, const QString& text) override {
        positions.push_back(position);
        texts.push_back(text);
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
    }
    void playerStoped(bool wasPlaying) override { stops.push_back(wasPlaying); }
    bool respondsToPlayerStoped() const override { return stoped_; }

    std::vector<double> positions;
    std::vector<QString> texts;
    std::vector<bool> stops;
    bool onMainThread = true;

  private:
    bool stoped_;
};

class PlayerTest : public ClipTest {
  protected:
    void SetUp() override {
        ClipTest::SetUp();
        timeline->properties->putRational(KestKey::Render::kRender_Framerate, {25, 1});
        book->sourceDuration = 200;
        player = NRTimelinePlayer::create();
        ASSERT_TRUE(player->timelinePlayer());
        fake = engine.factory->players.back();
        player->setShowOrignMediaProgress(true);
        player->setDelegate(&delegate);
        player->addPlayer(QRectF(10.7, 20.2, 300.9, 200.5), &host);
        player->setPlayMediaObject(clip);
        MainQueue::drain();
        engine.log->clear();
    }
    void TearDown() override {
        if (player)
            player->setDelegate(nullptr);
    }
    // The engine thread sends one message.
    void send(uint32_t message, std::optional<int64_t> position = std::nullopt) {
        std::thread([&] { fake->sendMessage(message, position); }).join();
    }

    QWidget host;
    RecordingPlayerDelegate delegate;
    std::shared_ptr<NRTimelinePlayer> player;
    KestComPtr<FakeKestPlayer> fake;
};

}  // namespace

// The frames field is the frame within its second, 0 to the rate rounded up less one: the last
// frame of a second and the first of the next at whole and fractional rates. Each row is checked
// through the player's text of the frame, and through the shared rule from the frame's start time
// (rounded to ticks, as the clip gives it) and from halfway into the frame.
TEST(NRTimelinePlayerText, TheFramesFieldCountsFramesWithinTheSecond) {
    FakeKestEngine engine;
    struct Case {
        KestRational fps;
        int64_t frame;
        const char* text;
    } cases[] = {
        {{24, 1}, 23, "00:00:00:23"},         {{24, 1}, 24, "00:00:01:00"},
        {{24000, 1001}, 23, "00:00:00:23"},   {{24000, 1001}, 24, "00:00:01:00"},
        {{25, 1}, 24, "00:00:00:24"},         {{25, 1}, 25, "00:00:01:00"},
        {{25, 1}, 93087, "01:02:03:12"},      {{30000, 1001}, 29, "00:00:00:29"},
        {{30000, 1001}, 30, "00:00:01:00"},   {{30000, 1001}, 899, "00:00:29:29"},
        {{30000, 1001}, 900, "00:00:30:00"},  {{30000, 1001}, 1018, "00:00:33:28"},  // 29 starts
        {{30000, 1001}, 1019, "00:00:34:00"}, {{30, 1}, 29, "00:00:00:29"},
        {{30, 1}, 30, "00:00:01:00"},         {{60000, 1001}, 59, "00:00:00:59"},
        {{60000, 1001}, 60, "00:00:01:00"},   {{60000, 1001}, 1498, "00:00:24:59"},
        {{60000, 1001}, 1499, "00:00:25:00"}, {{60, 1}, 91, "00:00:01:31"},
        {{60, 1}, 1499, "00:00:24:59"},       {{60, 1}, 1500, "00:00:25:00"},
        {{1000, 1}, 999, "00:00:00:999"},     {{2, 1}, 7203, "01:00:01:01"},
    };
    auto clip =
        NRTimelineObject::initWithFileInfo(QVariantMap{{NROrignMediaFilePathKey, "/a.mp4"}});
    ASSERT_TRUE(clip);
    auto timeline = engine.factory->lastTimeline();
    auto player = NRTimelinePlayer::create();
    QWidget host;
    player->addPlayer(QRectF(0, 0, 10, 10), &host);
    EXPECT_EQ(player->stringWithFrameIndexs(40), "00:00:00:00");  // no clip
    player->setPlayMediaObject(clip);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "frame " << c.frame << " at " << c.fps.num << "/" << c.fps.den);
        timeline->properties->putRational(KestKey::Render::kRender_Framerate, c.fps);
        player->setFrameRate(25);  // the whole rate does not count
        const double rate = double(c.fps.num) / c.fps.den;
        EXPECT_EQ(player->stringWithFrameIndexs(c.frame), c.text);
        EXPECT_EQ(frameTimeTextOfTime(clip->frameIndexsToTime(c.frame), rate), c.text);
        EXPECT_EQ(frameTimeTextOfTime((double(c.frame) + 0.5) / rate, rate), c.text);
    }
    // A clip without a rate falls back to the player's whole rate, then to 25.
    timeline->properties->putRational(KestKey::Render::kRender_Framerate, {0, 1});
    player->setFrameRate(30);
    EXPECT_EQ(player->stringWithFrameIndexs(45), "00:00:01:15");
    player->setFrameRate(0);
    EXPECT_EQ(player->stringWithFrameIndexs(45), "00:00:01:20");
    EXPECT_EQ(frameTimeText(-5, 30), "00:00:00:00");
    EXPECT_EQ(frameTimeTextOfTime(std::nan(""), 30), "00:00:00:00");
}

TEST_F(PlayerTest, CreationBindingAndView) {
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusNotLoaded);
    EXPECT_EQ(player->frameRate(), 25);
    EXPECT_EQ(fake->messageCallback != nullptr, true);
    EXPECT_EQ(player->length(), 200);
    player->setShowOrignMediaProgress(false);
    book->renderDuration = 260;
    EXPECT_EQ(player->length(), 260);

    // The view was made over the truncated box and given the second source.
    auto view = fake->viewMgr->views.back();
    EXPECT_EQ(view->box.left, 10);
    EXPECT_EQ(view->box.top, 20);
    EXPECT_EQ(view->box.right, 311);
    EXPECT_EQ(view->box.bottom, 220);
    EXPECT_EQ(view->source.get(), timeline->viewSource.get());
    EXPECT_EQ(view->mode, 1);
    EXPECT_EQ(fake->source.get(), timeline->playerSource.get());
    player->setFrame(QRectF(1, 2, 30, 40));
    EXPECT_EQ(view->GetNativeView()->geometry(), QRect(1, 2, 30, 40));
}

TEST_F(PlayerTest, PlayPauseStopSequences) {
    player->seek(40);
    engine.log->clear();
    player->play();
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusPlaying);
    EXPECT_EQ(engine.log->matching("Player."),
              (std::vector<std::string>{"Player.Seek(40, 1)", "Player.Play()"}));
    EXPECT_TRUE(
        engine.log->contains("Properties.SetInt(MarkBook::Render::kRender_MarkdownsEnable, 1)"));

    engine.log->clear();
    player->pause();
    player->pause();  // while paused: nothing
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusPaused);
    EXPECT_EQ(engine.log->count("Player.Pause()"), 1);
    EXPECT_TRUE(
        engine.log->contains("Properties.SetInt(MarkBook::Render::kRender_MarkdownsEnable, 0)"));

    engine.log->clear();
    player->resume();
    EXPECT_EQ(engine.log->matching("Player."),
              (std::vector<std::string>{"Player.Play()", "Player.Seek(40, 1)"}));
    player->stop();
    player->stop();  // while stopped: nothing
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusStopped);
    EXPECT_EQ(engine.log->count("Player.Stop()"), 1);

    engine.log->clear();
    player->stopToFirstFrame();
    EXPECT_EQ(engine.log->matching("Player."),
              (std::vector<std::string>{"Player.Stop()", "Player.Load()", "Player.Seek(0, 1)"}));
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusPaused);
    player->update();
    EXPECT_TRUE(engine.log->contains("Player.Redraw(1)"));
}

TEST(NRTimelinePlayerFresh, StopNeverLoadedDoesNothing) {
    FakeKestEngine engine;
    auto player = NRTimelinePlayer::create();
    engine.log->clear();
    player->stop();
    player->pause();  // never loaded: pausing makes it paused
    EXPECT_EQ(engine.log->count("Player.Stop()"), 0);
    EXPECT_EQ(engine.log->count("Player.Pause()"), 1);
    // Without a clip, stepping is the engine's own step.
    player->forward();
    player->backward();
    EXPECT_EQ(engine.log->count("Player.StepForward()"), 1);
    EXPECT_EQ(engine.log->count("Player.StepBackward()"), 1);
}

TEST(NRTimelinePlayerFresh, WithoutAnEnginePlayerNothingHappens) {
    FakeKestEngine engine;
    engine.factory->refusePlayers = true;
    auto player = NRTimelinePlayer::create();
    EXPECT_FALSE(player->timelinePlayer());
    player->play();
    player->seek(3);
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusNotLoaded);
    EXPECT_EQ(player->length(), 0);
}

TEST_F(PlayerTest, SeeksClampAndReportAtOnce) {
    struct Case {
        double asked;
        int64_t reached;
    } cases[] = {{-5, 0}, {500, 199}, {12.9, 12}};
    for (const Case& c : cases) {
        delegate.positions.clear();
        engine.log->clear();
        player->seek(c.asked);
        EXPECT_EQ(engine.log->matching("Player.Seek"),
                  std::vector<std::string>{"Player.Seek(" + std::to_string(c.reached) + ", 1)"});
        ASSERT_EQ(delegate.positions, std::vector<double>{double(c.reached)});  // before any report
        EXPECT_EQ(player->progress(), c.reached);
        EXPECT_EQ(player->lastSeekTime(), c.reached);
        EXPECT_FALSE(player->seekDone());
    }
    // Stepping at the ends stays there.
    player->seek(199);
    player->forward();
    EXPECT_EQ(player->progress(), 199);
    player->seek(0);
    player->backward();
    EXPECT_EQ(player->progress(), 0);
}

TEST_F(PlayerTest, SeekHandshakeHoldsReportsUntilTheSoughtFrame) {
    player->seek(100);
    delegate.positions.clear();
    for (int64_t p : {97, 98, 99}) {
        send(KestPlayerMsg_SourcePosition, p);
        MainQueue::drain();
        EXPECT_EQ(player->progress(), p);
    }
    EXPECT_TRUE(delegate.positions.empty());
    send(KestPlayerMsg_SourcePosition, 100);
    send(KestPlayerMsg_RenderPosition, 140);  // rendered positions: not while showing source
    send(KestPlayerMsg_SourcePosition, 101);
    send(999, 5);                             // unknown: ignored
    EXPECT_TRUE(delegate.positions.empty());  // nothing before the main queue runs
    MainQueue::drain();
    EXPECT_EQ(delegate.positions, (std::vector<double>{100, 101}));
    EXPECT_EQ(delegate.texts.front(), "00:00:04:00");
    EXPECT_TRUE(delegate.onMainThread);
    EXPECT_TRUE(player->seekDone());

    // Showing rendered positions: 110 counts, 112 does not.
    player->setShowOrignMediaProgress(false);
    send(KestPlayerMsg_SourcePosition, 5);
    send(KestPlayerMsg_RenderPosition, 150);
    MainQueue::drain();
    EXPECT_EQ(delegate.positions.back(), 150);
}

TEST_F(PlayerTest, ReportsArriveInEngineOrder) {
    player->seek(0);
    delegate.positions.clear();
    std::thread([&] {
        for (int64_t p = 0; p < 50; ++p)
            fake->sendMessage(KestPlayerMsg_SourcePosition, p);
    }).join();
    MainQueue::drain();
    ASSERT_EQ(delegate.positions.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(delegate.positions[i], i);
}

TEST_F(PlayerTest, EndOfPlaybackReport) {
    player->seek(150);
    player->play();
    send(KestPlayerMsg_SourcePosition, 199);
    send(KestPlayerMsg_ReachEnd);
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusPlaying);  // not before the main queue
    MainQueue::drain();
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusStopped);
    EXPECT_EQ(delegate.stops, std::vector<bool>{true});
    EXPECT_EQ(player->progress(), 199);

    // The engine stood paused on the last frame: it is stopped and loaded again, and the player
    // stands on the first frame, which the delegate hears of at once.
    engine.log->clear();
    delegate.positions.clear();
    delegate.texts.clear();
    player->stopToFirstFrame();
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusPaused);
    EXPECT_EQ(engine.log->matching("Player."),
              (std::vector<std::string>{"Player.Stop()", "Player.Load()", "Player.Seek(0, 1)"}));
    EXPECT_EQ(player->progress(), 0);
    EXPECT_EQ(delegate.positions, std::vector<double>{0});
    EXPECT_EQ(delegate.texts, std::vector<QString>{"00:00:00:00"});
    engine.log->clear();
    player->resume();  // the view controller's Play from paused
    EXPECT_EQ(engine.log->matching("Player."),
              (std::vector<std::string>{"Player.Play()", "Player.Seek(0, 1)"}));
    player->pause();

    // While paused: NO. A delegate without the method: no status change.
    send(KestPlayerMsg_ReachEnd);
    MainQueue::drain();
    EXPECT_EQ(delegate.stops, (std::vector<bool>{true, false}));
    RecordingPlayerDelegate quiet(false);
    player->setDelegate(&quiet);
    player->play();
    send(KestPlayerMsg_ReachEnd);
    MainQueue::drain();
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusPlaying);
    EXPECT_TRUE(quiet.stops.empty());
    player->setDelegate(&delegate);
}

TEST_F(PlayerTest, BindingAPlainMediaObjectKeepsTheClip) {
    player->play();
    auto plain = NRMediaObject::initWithFileInfo(QVariantMap{{NROrignMediaFilePathKey, "/b.mp4"}});
    engine.log->clear();
    player->setPlayMediaObject(plain);
    EXPECT_EQ(engine.log->matching("Player."), std::vector<std::string>{"Player.Stop()"});
    EXPECT_EQ(player->playerStatus(), NRPlayerStatusStopped);
    EXPECT_EQ(player->timelineObject(), clip);
    // Unbinding hands nothing to both.
    player->setPlayMediaObject(nullptr);
    EXPECT_FALSE(player->timelineObject());
    EXPECT_FALSE(fake->source);
    EXPECT_FALSE(fake->viewMgr->views.back()->source);
}

TEST_F(PlayerTest, GoingAwayRemovesTheCallbacks) {
    player->setDelegate(nullptr);
    player.reset();
    MainQueue::drain();
    EXPECT_EQ(fake->messageCallback, nullptr);
    EXPECT_EQ(fake->audioCallback, nullptr);
    EXPECT_EQ(fake->sendMessage(KestPlayerMsg_SourcePosition, 3), -1);
}
