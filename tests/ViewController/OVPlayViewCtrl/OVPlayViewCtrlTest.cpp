// The preview player controller with a recording player and owner, once over the tool's real
// player on the fake engine, and once on our real engine with a generated clip.
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QShortcutEvent>
#include <QTest>
#include <QVBoxLayout>
#include <set>

#include "Kest/Playback/KestPlayer.h"
#include "Kest/Playback/KestPlayerViewWidget.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRMediaObject.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/NRTimelinePlayer.h"
#include "Platform/ImageStore.h"
#include "Platform/MainQueue.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewLayout.h"
#include "support/EngineClip.h"
#include "support/FakeKestFactory.h"
#include "support/HangGuard.h"

namespace {

// Logs each transport call in order and keeps a status that play, pause and the steps switch. A
// seek reports its frame at once, with a text whose last field is the frame number.
class RecordingPlayer : public NRBasePlayer {
  public:
    void addPlayer(const QRectF& rect, QWidget*) override { added = rect; }
    void setPlayMediaObject(const std::shared_ptr<NRMediaObject>& object) override {
        bound = object;
    }
    void setFrame(const QRectF& rect) override { frame = rect; }
    double length() const override { return lengthFrames; }
    // Like the end of a clip on a real player: paused at progress 0.
    void stopToFirstFrame() override {
        calls.push_back("stopToFirstFrame");
        status = NRPlayerStatusPaused;
        _progress = 0;
    }
    void play() override {
        calls.push_back("play");
        status = NRPlayerStatusPlaying;
    }
    void update() override {}
    void forward() override {
        calls.push_back("forward");
        status = NRPlayerStatusPaused;
    }
    void backward() override {
        calls.push_back("backward");
        status = NRPlayerStatusPaused;
    }
    void pause() override {
        calls.push_back("pause");
        status = NRPlayerStatusPaused;
    }
    void resume() override {
        calls.push_back("resume");
        status = NRPlayerStatusPlaying;
    }
    // The delegate hears of the seek right away, so tests see the controller's reaction without
    // waiting.
    void seek(double frame) override {
        _progress = frame;
        if (_delegate)
            _delegate->playerProgressChanged(frame, QString::asprintf("00:00:00:%02d", int(frame)));
    }
    NRPlayerStatus playerStatus() const override { return status; }
    void setProgress(double p) { _progress = p; }

    NRPlayerStatus status = NRPlayerStatusPaused;
    double lengthFrames = 100;
    QRectF added, frame;
    std::shared_ptr<NRMediaObject> bound;
    std::vector<std::string> calls;
};

// Records each progress and counts stops, status changes and pre-render requests. It answers the
// render size that the test sets.
class RecordingOwner : public OVPlayerViewCtrlDelegate {
  public:
    void playerProgressIsChanged(double progress) override { progresses.push_back(progress); }
    void playerStopped() override {
        ++stops;
        // The progress list is copied at the stop, so a test can tell which reports came before
        // the owner heard of it.
        progressesAtStop = progresses;
    }
    void playerStartOrPauseStatusChange() override { ++statusChanges; }
    std::optional<QSizeF> getPlaySourceRenderSize() override { return renderSize; }
    void startPreTreatment() override { ++preTreatments; }

    std::vector<double> progresses;
    std::vector<double> progressesAtStop;  // as they stood when the stop was reported
    int stops = 0, statusChanges = 0, preTreatments = 0;
    std::optional<QSizeF> renderSize;
};

// The owner that implements only what it must.
class MinimalOwner : public OVPlayerViewCtrlDelegate {
  public:
    // Only the two required callbacks are implemented, so optional questions such as the
    // pre-render request reach no one.
    void playerProgressIsChanged(double) override {}
    void playerStopped() override {}
};

class TestClip : public NRMediaObject {
  public:
    explicit TestClip(float rate) { frameRate_ = rate; }
};

// A 4×4 image of one colour, so the play and pause images compare unequal.
QImage marker(QColor color) {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class PlayViewTest : public ::testing::Test {
  protected:
    // Distinct play and pause images are registered, so showsPlay can tell which one the button
    // shows.
    void SetUp() override {
        for (const char* name : {"play_normal", "pause_normal"})
            ImageStore::registerImage(name,
                                      marker(QString(name) == "play_normal" ? Qt::green : Qt::red));
        ctrl.view();
        // Without the pre-render flag, Play goes straight to the player.
        ctrl._beforPlayIsNeedPreTreatment = false;
        ctrl.initPlayerObject(player, false);
        ctrl.setDelegate(&owner);
        ctrl.setPlayerFrame(QRectF(0, 0, 640, 360));
        // Reports made during set-up are cleared, so each test sees only its own.
        owner.progresses.clear();
    }
    // The registered images are removed, so later tests do not find them.
    void TearDown() override {
        ImageStore::remove("play_normal");
        ImageStore::remove("pause_normal");
    }
    bool showsPlay() const { return ctrl._playBtn->image() == ImageStore::named("play_normal"); }
    bool nextEnabled() const { return ctrl._nextFrameBtn->isEnabled(); }
    bool backEnabled() const { return ctrl._backFrameBtn->isEnabled(); }

    // The player is shared with the controller. Being declared first, it is destroyed last.
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    RecordingOwner owner;
    OVPlayViewCtrl ctrl;
};

}  // namespace

// With nothing loaded, every control is disabled and the time reads zero. The controller registers
// itself as the player's delegate and passes the player frame through unchanged.
TEST_F(PlayViewTest, NothingLoadedDisablesTheControls) {
    EXPECT_FALSE(ctrl._playBtn->isEnabled());
    EXPECT_FALSE(nextEnabled());
    EXPECT_FALSE(backEnabled());
    EXPECT_EQ(ctrl._playerTimeTxtField->text(), "00:00:00:00");
    EXPECT_TRUE(player->showOrignMediaProgress());  // progress in source frames
    EXPECT_EQ(player->delegate(), &ctrl);
    EXPECT_EQ(player->frame, QRectF(0, 0, 640, 360));
    EXPECT_TRUE(showsPlay());
}

// With a length of 100 frames, Next stays enabled while progress is below 100 and Back while it is
// above 0. The text is whatever the player reported, here "…:100".
TEST_F(PlayViewTest, StepButtonsFollowThePlayersPositionWithinItsLength) {
    ctrl.setPlayerMediaResource(std::make_shared<TestClip>(25));
    struct Case {
        double progress;
        bool next, back;
    } cases[] = {{0, true, false}, {1, true, true}, {99, true, true}, {100, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        player->seek(c.progress);
        EXPECT_TRUE(ctrl._playBtn->isEnabled());
        EXPECT_EQ(nextEnabled(), c.next);
        EXPECT_EQ(backEnabled(), c.back);
    }
    EXPECT_EQ(owner.progresses, (std::vector<double>{0, 1, 99, 100}));
    EXPECT_EQ(ctrl._playerTimeTxtField->text(), "00:00:00:100");
}

TEST(OVPlayViewLayout, WholeFrameRates) {
    EXPECT_EQ(OVPlayViewLayout::wholeFrameRate(29.97f), 30);
    EXPECT_EQ(OVPlayViewLayout::wholeFrameRate(23.976f), 24);
    EXPECT_EQ(OVPlayViewLayout::wholeFrameRate(59.94f), 59);
    EXPECT_EQ(OVPlayViewLayout::wholeFrameRate(0.9f), 0);
}

// The time text counts at the clip's own rate: with the whole rate (59) the last frame of a
// second at 59.94 would read past it.
TEST_F(PlayViewTest, TheTimeTextCountsAtTheClipsOwnRate) {
    // At 25 fps, 1.5 s is 37.5 frames, which reads as second 1, frame 12. At 59.94 fps, 59.5
    // frames is still second 0, frame 59, and 60.5 frames is second 1, frame 0.
    EXPECT_EQ(ctrl.stringWithTime(1.5), "00:00:01:12");  // no clip: 25
    ctrl.setPlayerMediaResource(std::make_shared<TestClip>(59.94f));
    EXPECT_EQ(ctrl.stringWithTime(59.5 / 59.94), "00:00:00:59");
    EXPECT_EQ(ctrl.stringWithTime(60.5 / 59.94), "00:00:01:00");
}

// The player is given the whole rate 30 for a 29.97 clip. Clearing unbinds the clip and disables
// Play.
TEST_F(PlayViewTest, LoadingAClipGivesThePlayerItsWholeFrameRate) {
    ctrl.setPlayerMediaResource(std::make_shared<TestClip>(29.97f));
    EXPECT_EQ(ctrl._framerate, 30);
    EXPECT_EQ(player->frameRate(), 30);
    EXPECT_TRUE(player->bound);
    ctrl.clearPlyerResource();
    EXPECT_FALSE(player->bound);
    EXPECT_FALSE(ctrl._playBtn->isEnabled());
}

// With the flag set, Play only asks the owner to pre-render and leaves the player alone. The owner
// then calls startPlay, which resumes the paused player and switches the button to Pause.
TEST_F(PlayViewTest, PlayStartsOrAsksForAPreRenderAndPausesWhilePlaying) {
    ctrl.setPlayerMediaResource(std::make_shared<TestClip>(25));
    ctrl._beforPlayIsNeedPreTreatment = true;
    ctrl.playClick();
    EXPECT_EQ(owner.preTreatments, 1);
    EXPECT_TRUE(player->calls.empty());

    ctrl.startPlay();  // the owner, after its pre-render: paused resumes
    EXPECT_EQ(player->calls, (std::vector<std::string>{"resume"}));
    EXPECT_FALSE(showsPlay());
    EXPECT_EQ(ctrl._playBtn->toolTip(), "Pause");
    EXPECT_EQ(owner.statusChanges, 1);

    ctrl.playClick();  // playing: pauses
    EXPECT_EQ(player->calls.back(), "pause");
    EXPECT_TRUE(showsPlay());
    EXPECT_EQ(ctrl._playBtn->toolTip(), "Play");
    EXPECT_EQ(owner.statusChanges, 2);
}

// MinimalOwner does not answer the pre-render request, so Play with the flag set neither plays nor
// changes the button.
TEST_F(PlayViewTest, WithoutAPreRenderAnswerPlayWithTheFlagDoesNothing) {
    MinimalOwner minimal;
    ctrl.setDelegate(&minimal);
    ctrl.setPlayerMediaResource(std::make_shared<TestClip>(25));
    ctrl._beforPlayIsNeedPreTreatment = true;
    ctrl.playClick();
    EXPECT_TRUE(player->calls.empty());
    EXPECT_TRUE(showsPlay());
}

// Stepping while playing leaves the player paused and the button back on Play, but no status
// change is reported to the owner.
TEST_F(PlayViewTest, AFrameStepWhilePlayingPausesWithoutTellingTheOwner) {
    ctrl.setPlayerMediaResource(std::make_shared<TestClip>(25));
    ctrl.startPlay();
    const int changes = owner.statusChanges;
    ctrl.nextFrameClick();
    EXPECT_EQ(player->calls.back(), "forward");
    EXPECT_TRUE(showsPlay());
    EXPECT_EQ(ctrl._playBtn->toolTip(), "Play");
    EXPECT_EQ(owner.statusChanges, changes);
}

// Progress reports from a stopped player are dropped, so neither the owner nor the time text
// changes.
TEST_F(PlayViewTest, ReportsOfAStoppedPlayerAreIgnoredAndTheEndReturnsToTheFirstFrame) {
    ctrl.setPlayerMediaResource(std::make_shared<TestClip>(25));
    player->status = NRPlayerStatusStopped;
    ctrl.playerProgressChanged(40, "00:00:01:15");
    EXPECT_TRUE(owner.progresses.empty());
    EXPECT_EQ(ctrl._playerTimeTxtField->text(), "00:00:00:00");

    // A stop by command is only passed on. A stop at the end also returns the player to the first
    // frame, where Back is disabled.
    ctrl.playerStoped(false);  // stopped by a command: stays where it is
    EXPECT_TRUE(player->calls.empty());
    EXPECT_EQ(owner.stops, 1);
    player->status = NRPlayerStatusStopped;
    ctrl.playerStoped(true);  // ran to the end
    EXPECT_EQ(player->calls, (std::vector<std::string>{"stopToFirstFrame"}));
    EXPECT_EQ(owner.stops, 2);
    EXPECT_FALSE(backEnabled());
}

// The shortcut reaches the Next button while a text field has focus. While the field is editable
// the key goes to the field: its cursor moves and the player is untouched.
TEST_F(PlayViewTest, StepKeysGoToATextFieldBeingEdited) {
    ctrl.setPlayerMediaResource(std::make_shared<TestClip>(25));
    player->seek(10);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QStringLiteral("12:00"), &window);
    layout->addWidget(field);
    layout->addWidget(ctrl.playControlView());
    window.show();
    field->setFocus();
    field->setCursorPosition(0);
    QShortcutEvent key(QKeySequence(Qt::Key_Right), 0);
    QCoreApplication::sendEvent(ctrl._nextFrameBtn, &key);
    EXPECT_TRUE(player->calls.empty());
    EXPECT_EQ(field->cursorPosition(), 1);  // the field took the key

    // Once the field is read-only it is not being edited, so the same key steps forward.
    field->setReadOnly(true);  // not being edited: the button steps
    QShortcutEvent again(QKeySequence(Qt::Key_Right), 0);
    QCoreApplication::sendEvent(ctrl._nextFrameBtn, &again);
    EXPECT_EQ(player->calls, (std::vector<std::string>{"forward"}));
    // The control row is returned under the controller's view, so the local window does not delete
    // it when it goes.
    layout->removeWidget(ctrl.playControlView());
    ctrl.playControlView()->setParent(ctrl.view());
}

// The captions are 64 wide, centred over each half of the picture. For the full 640 view, each
// half is 320 and (320 − 64) / 2 = 128. The 202-wide picture starts at (640 − 202) / 2 = 219, each
// half is 101, and (101 − 64) / 2 rounds down to 18.
TEST_F(PlayViewTest, CaptionsSitOverEachHalfOfThePictureOfTheRenderedProportions) {
    ctrl.setPlayerFrame(QRectF(0, 0, 640, 360));
    // Render size equal to the view, then a zero render size (no clip): over the view's halves.
    // A portrait picture (a turned clip) 202 wide between bars: over its own halves, from
    // x = 219. The captions are 64 wide.
    struct Case {
        QSizeF renderSize;
        int beforeX, afterX;
    } cases[] = {{{640, 360}, 128, 320 + 128},
                 {{0, 0}, 128, 320 + 128},
                 {{202, 360}, 219 + 18, 219 + 101 + 18}};
    for (const Case& c : cases) {
        owner.renderSize = c.renderSize;
        ctrl.startLeftRightTwoMode();
        EXPECT_TRUE(ctrl._leftColorTipView->isVisibleTo(ctrl._playerView));
        // y-up bottom at 3/4 of 360 + 1 = 271; the holders are 20 high.
        EXPECT_EQ(ctrl._leftColorTipView->pos(), QPoint(c.beforeX, 360 - 271 - 20));
        EXPECT_EQ(ctrl._rightColorTipView->pos(), QPoint(c.afterX, 360 - 271 - 20));
    }
    EXPECT_EQ(ctrl._leftColorTipField->text(), "Before");
    EXPECT_EQ(ctrl._rightColorTipField->text(), "After");
    ctrl.endLeftRightTwoMode();
    EXPECT_FALSE(ctrl._leftColorTipView->isVisibleTo(ctrl._playerView));
}

// Play is centred in the 640-wide row, with Back and Next 9 points either side. The skip-to-start
// button is hidden.
TEST_F(PlayViewTest, ControlRowCentresPlayWithNinePointGaps) {
    ctrl.playControlView()->resize(640, OVPlayViewCtrl::kControlRowHeight);
    ctrl.adjustPlayerControlButtonPosition();
    const int playX = (640 - ctrl._playBtn->width()) / 2;
    EXPECT_EQ(ctrl._playBtn->x(), playX);
    EXPECT_EQ(ctrl._backFrameBtn->x(), playX - 9 - ctrl._backFrameBtn->width());
    EXPECT_EQ(ctrl._nextFrameBtn->x(), playX + ctrl._playBtn->width() + 9);
    EXPECT_FALSE(ctrl._skStartBtn->isVisibleTo(ctrl.playControlView()));
}

// With a speed mark that halves the rendered clip, the last source frames stay reachable.
TEST(PlayViewOverTheToolsPlayer, NextFrameIsEnabledUpToTheLastSourceFrameWithATwoTimesMark) {
    FakeKestEngine engine;
    auto clip = NRTimelineObject::initWithFileInfo(
        QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/ride.mp4")}});
    ASSERT_TRUE(clip);
    auto book = engine.factory->lastTimeline()->markBook;
    book->sourceDuration = 100;
    book->renderDuration = 50;  // a 2x mark over the whole clip
    ASSERT_EQ(clip->length(), 50);

    OVPlayViewCtrl ctrl;
    ctrl.view();
    std::shared_ptr<NRTimelinePlayer> player = NRTimelinePlayer::create();
    ctrl.initPlayerObject(player, false);
    ctrl.setPlayerMediaResource(clip);
    for (double frame : {60.0, 98.0, 99.0}) {
        SCOPED_TRACE(frame);
        player->seek(frame);
        EXPECT_EQ(player->progress(), frame);
        EXPECT_TRUE(ctrl._nextFrameBtn->isEnabled());
    }
    ctrl.clearPlyerResource();
    // Work queued on the main queue runs while ctrl and player still exist.
    MainQueue::drain();
}

namespace {

// The real engine's players on a stepped clock: as fast as they render, never late, so every
// frame is shown and reported.
class PlayViewOnTheEngine : public ::testing::Test {
  protected:
    // Playback uses a stepped clock and no audio device, so the run does not depend on real time.
    // TearDown restores the default options for later tests.
    void SetUp() override {
        kest::KestPlayerOptions o;
        o.useAudioDevice = false;
        o.makeClock = [] { return std::make_unique<kest::KestSteppedClock>(); };
        kest::setFactoryPlayerOptions(o);
    }
    void TearDown() override { kest::setFactoryPlayerOptions({}); }
};

// The frame number that the player's picture view shows; -1 when none reads.
int shownFrame(NRTimelinePlayer& player) {
    // Each step may be missing: no player view, no widget or no picture all give −1. Otherwise the
    // frame number coded into the pixels is read back.
    IPlayerView* view = player.timelinePlayerView();
    auto* widget = view ? static_cast<kest::KestPlayerViewWidget*>(view->GetNativeView()) : nullptr;
    const auto picture = widget ? widget->picture() : nullptr;
    return picture ? FrameCodedClip::readFrameNumber(picture->pixels.data(), picture->stride,
                                                     picture->width, picture->height, 4)
                   : -1;
}

}  // namespace

// Played to its end, the clip stands paused on its first frame, and Play plays it all again.
TEST_F(PlayViewOnTheEngine, PlayAfterTheEndPlaysTheClipAgainFromItsFirstFrame) {
    // A 20-frame clip at 25/1 fps whose pictures carry their own frame numbers, so shownFrame can
    // read them back.
    FrameCodedClip::Options o;
    o.frames = 20;
    o.width = 320;
    o.height = 180;
    o.rateNum = 25;
    o.rateDen = 1;
    auto clip = engineclip::open(o);
    ASSERT_TRUE(clip);
    // Without a mark book every seek clamps to 0, which would make the frame checks meaningless.
    ASSERT_TRUE(clip->markBookPointer())
        << "the engine offers no mark book: every seek clamps to 0";

    RecordingOwner owner;
    OVPlayViewCtrl ctrl;
    ctrl.view();
    ctrl._beforPlayIsNeedPreTreatment = false;
    std::shared_ptr<NRTimelinePlayer> player = NRTimelinePlayer::create();
    ctrl.initPlayerObject(player, false);
    ctrl.setDelegate(&owner);
    ctrl.setPlayerFrame(QRectF(0, 0, 320, 180));
    ctrl.setPlayerMediaResource(clip);
    // The clip is loaded paused at frame 0 before the first Play.
    player->seek(0);  // as the main window does after loading

    std::set<double> everyFrame;
    for (int f = 0; f < o.frames; ++f)
        everyFrame.insert(f);
    // The second round checks that Play after the end starts again from frame 0 and plays every
    // frame.
    for (int round : {1, 2}) {
        SCOPED_TRACE(round);
        owner.progresses.clear();
        const int stops = owner.stops;
        ctrl.playClick();
        ASSERT_EQ(player->playerStatus(), NRPlayerStatusPlaying);
        // Waits for the stop to be reported, for at most the hang guard's time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner.stops > stops; }, kHangGuardMs));

        // Every frame up to the last, then back to the first before the owner hears of the stop.
        const std::vector<double>& reported = owner.progressesAtStop;
        // The last report before the stop is the return to 0. The one before it is frame 19, and
        // together the others cover each of frames 0 to 19.
        ASSERT_GE(reported.size(), 2u);
        EXPECT_EQ(reported[reported.size() - 2], o.frames - 1);
        EXPECT_EQ(std::set<double>(reported.begin(), reported.end() - 1), everyFrame);
        ASSERT_EQ(reported.back(), 0);
        ASSERT_EQ(player->progress(), 0);
        EXPECT_EQ(player->playerStatus(), NRPlayerStatusPaused);
        EXPECT_EQ(ctrl._playerTimeTxtField->text(), "00:00:00:00");
        EXPECT_FALSE(ctrl._backFrameBtn->isEnabled());
        // The preview shows the first frame once the engine has reached it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->seekDone(); }, kHangGuardMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownFrame(*player) == 0; }, kHangGuardMs))
            << "shows " << shownFrame(*player);
    }
    // The clip is released and the queued work drained before ctrl and player go out of scope.
    ctrl.clearPlyerResource();
    MainQueue::drain();
}
