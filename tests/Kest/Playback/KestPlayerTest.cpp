// The engine player on frame-coded clips without an audio device: the messages it sends, the
// frames it shows, and what it promises about seeks, stops, ends and release.
#include "Kest/Playback/KestPlayer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/KestFixtures.h"
#include "Kest/Playback/KestPlayerView.h"
#include "Kest/Playback/KestPlayerViewWidget.h"
#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"
#include "support/HangGuard.h"

using namespace kestfixtures;

namespace {

struct Message {
    uint64_t number;
    int64_t position;  // -1 without one
    bool operator==(const Message&) const = default;
};

// Collects the player's messages as the engine thread sends them.
class Recorder {
  public:
    static int32_t callback(void* context, uint32_t, uint64_t message, const int64_t* position) {
        auto* self = static_cast<Recorder*>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->messages_.push_back({message, position ? *position : -1});
        self->changed_.notify_all();
        return 0;
    }

    // Waits until a message `number` has arrived `count` times in all (a safety limit of 60 s
    // only catches a hang; it is no timing).
    bool waitFor(uint64_t number, int count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kHangGuard, [&] {
            return std::count_if(messages_.begin(), messages_.end(),
                                 [&](const Message& m) { return m.number == number; }) >= count;
        });
    }
    std::vector<Message> all() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }
    // Source positions (112) in order.
    std::vector<int64_t> sourcePositions() const {
        std::vector<int64_t> out;
        for (const Message& m : all())
            if (m.number == KestPlayerMsg_SourcePosition)
                out.push_back(m.position);
        return out;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
};

struct Fixture {
    KestComPtr<IKestTimelineBase> timeline;
    std::shared_ptr<kest::KestTimelineState> state;
    KestComPtr<IUnknown> playerSource;
    KestComPtr<IUnknown> viewSource;
};

Fixture openClip(const FrameCodedClip::Options& o) {
    Fixture f;
    KestComPtr<IKestFactory> factory;
    KestCommon::GetFactory(nullptr, factory.put());
    KestComPtr<IUnknown> created;
    if (!factory || FAILED(factory->CreateTimeline(kest::fromUtf8(FrameCodedClip::make(o)).c_str(),
                                                   0, created.put())))
        return f;
    f.timeline = created.queryInterface<IKestTimelineBase>();
    f.state = kest::timelineStateOf(f.timeline.get());
    f.timeline->GetRenderSources(f.playerSource.put(), f.viewSource.put());
    return f;
}

// A player on the stepped clock: it plays as fast as it renders and never drops a frame.
KestComPtr<kest::KestPlayer> steppedPlayer(Recorder& recorder) {
    kest::KestPlayerOptions o;
    o.useAudioDevice = false;
    o.makeClock = [] { return std::make_unique<kest::KestSteppedClock>(); };
    auto player = KestComPtr<kest::KestPlayer>::adopt(new kest::KestPlayer(o));
    player->SetMessageCallback(&Recorder::callback, &recorder);
    return player;
}

void markSpeed2Replay3ReverseFreeze(kest::KestTimelineState& state) {
    state.editTimeMap([](kest::KestTimeMap& map) {
        auto id = map.addMark(10, 21);
        map.setMarkSpeedEnabled(*id, true);
        map.setMarkSpeed(*id, {2, 1});
        map.setMarkReplay(*id, true);
        map.setMarkReplayCount(*id, 3);
        map.setMarkReverse(*id, true, true);
        auto f = map.addFreeze(30);
        map.setFreezeLength(*f, 5);
        return 0;
    });
}

}  // namespace

// Marks rendered: playback reports exactly the time map's source frames, in order, then 107
// once; the tool's pause sequence (Pause, switch off) leaves the position where it stopped.
TEST(KestPlayer, PlaysTheTimeMapThenReachesTheEndOnce) {
    FrameCodedClip::Options clip = h264Mp4();
    clip.frames = 48;
    Fixture f = openClip(clip);
    ASSERT_TRUE(f.state);
    markSpeed2Replay3ReverseFreeze(*f.state);
    Recorder rec;
    auto player = steppedPlayer(rec);
    ASSERT_EQ(player->SetSource(f.playerSource.get()), S_OK);
    player->Load();
    player->Seek(0, kKestSeekMode_Accurate);
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SeekDone));
    EXPECT_EQ(rec.sourcePositions(), std::vector<int64_t>{0});
    rec.clear();

    f.state->setMarkdownsEnabled(true);
    player->Play();
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_ReachEnd));
    player->Stop();
    const kest::KestTimeMap map = f.state->timeMapSnapshot();
    std::vector<int64_t> expected;
    for (int64_t r = 0; r < map.renderDuration(); ++r)
        expected.push_back(map.locate(r).sourceFrame);
    EXPECT_EQ(rec.sourcePositions(), expected);
    const auto all = rec.all();
    EXPECT_EQ(all.front().number, KestPlayerMsg_PlayDone);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const Message& m) { return m.number == KestPlayerMsg_ReachEnd; }),
              1);
    EXPECT_EQ(all.back().number, KestPlayerMsg_StopDone);  // Stop's report came before it returned
    EXPECT_EQ(player->statistics().framesDropped, 0);
}

// Seek then play starts at the sought frame; pause and resume continue from where it paused;
// stop and load go back to 0.
TEST(KestPlayer, SeekPauseResumeStopAndLoad) {
    Fixture f = openClip(h264Mp4());
    ASSERT_TRUE(f.state);
    Recorder rec;
    auto player = steppedPlayer(rec);
    player->SetSource(f.playerSource.get());
    player->Load();
    player->Seek(40, kKestSeekMode_Accurate);
    player->Play();
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SourcePosition, 4));
    player->Pause();
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_PauseDone));
    auto before = rec.sourcePositions();
    ASSERT_GE(before.size(), 4u);
    EXPECT_EQ(before[0], 40);  // the seek's report
    EXPECT_EQ(before[1], 40);  // playing starts at the sought frame
    for (size_t i = 2; i < before.size(); ++i)
        EXPECT_EQ(before[i], before[i - 1] + 1);
    const int64_t pausedAt = before.back();

    rec.clear();
    player->Play();
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SourcePosition, 2));
    player->Pause();
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_PauseDone));
    auto after = rec.sourcePositions();
    EXPECT_EQ(after.front(), pausedAt);
    EXPECT_EQ(after[1], pausedAt + 1);

    // Stop, Load, then a step: from 0.
    player->Stop();
    rec.clear();
    player->Load();
    player->StepForward();
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_StepForwardDone));
    EXPECT_EQ(rec.sourcePositions(), std::vector<int64_t>{1});
    // Seeks are clamped to the clip.
    rec.clear();
    player->Seek(-5, kKestSeekMode_Accurate);
    player->Redraw(kKestSeekMode_Accurate);
    player->Seek(10000, kKestSeekMode_Accurate);
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SeekDone, 2));
    EXPECT_EQ(rec.sourcePositions(), (std::vector<int64_t>{0, 89}));
}

// After a seek while playing, the first position report is the sought frame.
TEST(KestPlayer, SeekWhilePlayingReportsTheSoughtFrameFirst) {
    Fixture f = openClip(h264Mp4());
    ASSERT_TRUE(f.state);
    Recorder rec;
    auto player = steppedPlayer(rec);
    player->SetSource(f.playerSource.get());
    player->Load();
    player->Play();
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SourcePosition, 3));
    player->Seek(70, kKestSeekMode_Accurate);
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SeekDonePlaying));
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_ReachEnd));
    player->Stop();
    const auto all = rec.all();
    auto it = std::find_if(all.begin(), all.end(), [](const Message& m) {
        return m.number == KestPlayerMsg_SeekDonePlaying;
    });
    it = std::find_if(it, all.end(),
                      [](const Message& m) { return m.number == KestPlayerMsg_SourcePosition; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->position, 70);
    EXPECT_EQ(
        std::prev(std::find_if(all.begin(), all.end(),
                               [](const Message& m) { return m.number == KestPlayerMsg_ReachEnd; }))
            ->position,
        89);
}

// No message arrives once Release (or a callback change) has returned, even mid-playback.
TEST(KestPlayer, NothingArrivesAfterReleaseOrCallbackRemoval) {
    Fixture f = openClip(h264Mp4());
    ASSERT_TRUE(f.state);
    for (bool release : {true, false}) {
        Recorder rec;
        auto player = steppedPlayer(rec);
        player->SetSource(f.playerSource.get());
        player->Play();
        ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SourcePosition, 5));
        if (release)
            player = {};
        else
            player->SetMessageCallback(nullptr, nullptr);
        const size_t count = rec.all().size();
        // Give a misbehaving engine thread the chance to send more: another player plays the
        // clip to its end meanwhile.
        Recorder other;
        auto second = steppedPlayer(other);
        second->SetSource(f.playerSource.get());
        second->Play();
        ASSERT_TRUE(other.waitFor(KestPlayerMsg_ReachEnd));
        EXPECT_EQ(rec.all().size(), count);
    }
}

// The view shows the current frame, and a redraw shows it with the current effects.
TEST(KestPlayer, ViewShowsTheCurrentFrameAndRedrawAppliesEdits) {
    Fixture f = openClip(h264Mp4());
    ASSERT_TRUE(f.state);
    Recorder rec;
    auto player = steppedPlayer(rec);
    KestComPtr<IPlayerViewMgr> mgr;
    ASSERT_EQ(player->GetPlayerViewMgr(mgr.put()), S_OK);
    QWidget parent;
    parent.resize(400, 300);
    KestComPtr<IPlayerView> view;
    EXPECT_EQ(mgr->CreatePlayerView(&parent, {10, 20, 5, 40}, view.put()), E_INVALIDARG);
    ASSERT_EQ(mgr->CreatePlayerView(&parent, {10, 20, 330, 260}, view.put()), S_OK);
    QWidget* native = view->GetNativeView();
    ASSERT_TRUE(native);
    EXPECT_EQ(native->parentWidget(), &parent);
    EXPECT_EQ(native->geometry(), QRect(10, 20, 320, 240));
    EXPECT_EQ(view->SetSource(f.viewSource.get(), 1), S_OK);
    EXPECT_EQ(view->SetSource(f.viewSource.get(), 7), E_INVALIDARG);
    auto* widget = static_cast<kest::KestPlayerViewWidget*>(native);

    player->SetSource(f.playerSource.get());
    player->Seek(33, kKestSeekMode_Accurate);
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SeekDone));
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget->picture());
    const auto& p = *widget->picture();
    EXPECT_EQ(FrameCodedClip::readFrameNumber(p.pixels.data(), p.stride, p.width, p.height, 4), 33);
    // 160 x 120 fitted into 320 x 240.
    EXPECT_EQ(widget->pictureRect(), QRect(0, 0, 320, 240));

    const auto plain = widget->picture();
    f.state->editEffects([](kest::KestEffectSettings& e) {
        e.lightRoom.brightness = 80;
        return 0;
    });
    player->Redraw(kKestSeekMode_Accurate);
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_RedrawDone));
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget->picture());
    EXPECT_NE(*widget->picture(), *plain);
    // Unbinding shows black.
    view->SetSource(nullptr, 1);
    EXPECT_TRUE(widget->pictureRect().isEmpty());
}

// Steps back from the middle of a keyframe interval (keyframes every 12 frames) show exactly the
// frame before each time: within the interval, across its keyframe, and after a render size edit.
TEST(KestPlayer, StepsBackShowEachFrameExactly) {
    Fixture f = openClip(h264Mp4());
    ASSERT_TRUE(f.state);
    Recorder rec;
    auto player = steppedPlayer(rec);
    KestComPtr<IPlayerViewMgr> mgr;
    ASSERT_EQ(player->GetPlayerViewMgr(mgr.put()), S_OK);
    QWidget parent;
    parent.resize(400, 300);
    KestComPtr<IPlayerView> view;
    ASSERT_EQ(mgr->CreatePlayerView(&parent, {0, 0, 320, 240}, view.put()), S_OK);
    ASSERT_EQ(view->SetSource(f.viewSource.get(), 1), S_OK);
    auto* widget = static_cast<kest::KestPlayerViewWidget*>(view->GetNativeView());

    player->SetSource(f.playerSource.get());
    player->Seek(30, kKestSeekMode_Accurate);
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_SeekDone));
    for (int step = 1; step <= 10; ++step) {
        if (step == 4) {
            ASSERT_TRUE(f.state->setRenderSize({80, 60}));
        }
        player->StepBackward();
        ASSERT_TRUE(rec.waitFor(KestPlayerMsg_StepBackwardDone, step));
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget->picture());
        const auto& p = *widget->picture();
        EXPECT_EQ(p.width, step < 4 ? 160 : 80) << step;
        EXPECT_EQ(FrameCodedClip::readFrameNumber(p.pixels.data(), p.stride, p.width, p.height, 4),
                  30 - step);
    }
    EXPECT_EQ(rec.sourcePositions().back(), 20);
    view->SetSource(nullptr, 1);
}

// Without a source the commands that need one answer the wrong-state failure; a foreign object
// is not a render source.
TEST(KestPlayer, RefusesWithoutASource) {
    Recorder rec;
    auto player = steppedPlayer(rec);
    EXPECT_EQ(player->Load(), KEST_E_WRONGSTATE);
    EXPECT_EQ(player->Play(), KEST_E_WRONGSTATE);
    EXPECT_EQ(player->Seek(3, 1), KEST_E_WRONGSTATE);
    EXPECT_EQ(player->StepForward(), KEST_E_WRONGSTATE);
    EXPECT_EQ(player->Stop(), S_OK);
    EXPECT_EQ(player->SetSource(player.get()), E_INVALIDARG);
    KestComPtr<IKestFactory> factory;
    KestCommon::GetFactory(nullptr, factory.put());
    KestComPtr<IUnknown> made;
    ASSERT_EQ(factory->CreatePlayer(made.put()), S_OK);
    EXPECT_TRUE(made.queryInterface<IKestPlayer>());
}

namespace {
// A clock on a machine too slow for the clip: every wait overshoots by two and a half frames.
class LaggingClock final : public kest::KestPlaybackClock {
  public:
    explicit LaggingClock(double frameSeconds) : lag_(2.5 * frameSeconds) {}
    void restart() override { now_ = 0; }
    double seconds() const override { return now_; }
    bool waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, double until,
                   const std::function<bool()>& wake) override {
        if (wake())
            return false;
        now_ = std::max(now_, until) + lag_;
        return true;
    }

  private:
    double lag_;
    double now_ = 0;
};
}  // namespace

// Late frames are dropped, not shown late: the frames shown stay in order and playback ends on
// time.
TEST(KestPlayer, DropsLateFrames) {
    Fixture f = openClip(h264Mp4());
    ASSERT_TRUE(f.state);
    Recorder rec;
    kest::KestPlayerOptions o;
    o.useAudioDevice = false;
    o.makeClock = [] { return std::make_unique<LaggingClock>(1001.0 / 30000.0); };
    auto player = KestComPtr<kest::KestPlayer>::adopt(new kest::KestPlayer(o));
    player->SetMessageCallback(&Recorder::callback, &rec);
    player->SetSource(f.playerSource.get());
    player->Play();
    ASSERT_TRUE(rec.waitFor(KestPlayerMsg_ReachEnd));
    player->Stop();
    const auto shown = rec.sourcePositions();
    const auto stats = player->statistics();
    EXPECT_GT(stats.framesDropped, 0);
    EXPECT_EQ(stats.framesShown + stats.framesDropped, 90);
    EXPECT_EQ(int64_t(shown.size()), stats.framesShown);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 89);  // the last frame is never dropped
}
