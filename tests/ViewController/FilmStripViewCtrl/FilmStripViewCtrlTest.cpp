// The filmstrip controller over a test clip: fitting and zoom, following the player, the clear
// notification, the Delete key, and its answers to the two views.
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "FilmStripTestSupport.h"
#include "Modal/FilmStripStreamMgr.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/FilmStripViewCtrl/FilmStripMarkImages.h"
#include "ViewController/FilmStripViewCtrl/FilmStripZoom.h"

namespace {

// Each test gets a new controller and owner, set up the way the main window does it, before any
// clip is loaded.
class FilmStripCtrlTest : public ::testing::Test {
  protected:
    // As the main window sets it up, in a view 834 points wide.
    void SetUp() override {
        QWidget* view = ctrl.view();
        view->show();
        // The two 17-point margins leave 834 − 34 = 800 points for the clip, which is the ruler
        // width later tests expect.
        view->resize(834, 140);
        ctrl.delegate = &owner;
        ctrl.setFilmStripMarginDist(17, 17, 4, 10);
        ctrl.filmView()->trimMarkDrawType = TrimMarkDrawType::InSideDraw;
        ctrl.filmViewThumbSize = QSizeF(95, 53);
    }
    // ctrl is declared before owner, so owner is destroyed first. Clearing the delegate means ctrl
    // never points at a destroyed owner while it is being torn down.
    void TearDown() override { ctrl.delegate = nullptr; }

    // Zoom is read from the ruler. Slider values are read from the controller, so the tests can
    // check that the two agree.
    double zoom() const { return ctrl.timescaleView()->ruler.zoom(); }
    double vernierX() const { return ctrl.timescaleView()->vernierFrame().x(); }

    // Members are destroyed in reverse order, so ctrl outlives owner. TearDown relies on this.
    FilmStripViewCtrl ctrl;
    FakeCtrlDelegate owner;
};

}  // namespace

// The slider runs opposite to the zoom, value = 780 − zoom: the starting zoom 304 gives 476, and
// the finest zoom 0 sits at the maximum 780. With no clip the starting zoom is also the slider's
// minimum.
TEST_F(FilmStripCtrlTest, BeforeAnyClipTheSliderShowsTheStartingZoomAsItsMinimum) {
    EXPECT_EQ(zoom(), 304);
    EXPECT_EQ(ctrl.sliderValue(), 476);
    EXPECT_EQ(ctrl.sliderMinimum(), 476);
    EXPECT_EQ(ctrl.sliderMaximum(), 780);
    EXPECT_FALSE(ctrl.drawThumbImage());
    EXPECT_EQ(ctrl.timescaleView()->boundsWidth(), 834);
}

// 800 points for 10 s is 80 points a second, and zoom 190 is the zoom the fit picks for it. The
// slider's minimum follows: 780 − 190 = 590.
TEST_F(FilmStripCtrlTest, TenSecondsFitEightHundredPixelsAtZoom190) {
    ctrl.setMediaObj(std::make_shared<TestClip>(10.0));
    EXPECT_DOUBLE_EQ(zoom(), 190);
    EXPECT_DOUBLE_EQ(ctrl.sliderValue(), 590);
    EXPECT_DOUBLE_EQ(ctrl.sliderMinimum(), 590);
    EXPECT_EQ(ctrl.timescaleView()->maxWidthOfMaxTime, 800);
    EXPECT_EQ(ctrl.timescaleView()->boundsWidth(), 834);
    EXPECT_EQ(ctrl.filmView()->boundsSize().width(), 834);
    // The tiles take the clip's proportions.
    EXPECT_NEAR(ctrl.filmView()->thumbSize.height(), 53, 1e-9);
    // The thumbnail height stays at the 53 set in SetUp. The width follows the test clip's
    // proportions, which this expectation shows to be 16:9 (about 94.2).
    EXPECT_NEAR(ctrl.filmView()->thumbSize.width(), 53.0 * 16 / 9, 1e-9);
}

// fitZoom clamps to the ends of the zoom range. A clip too long for any band gets 780, the
// coarsest. One too short gets 0, the finest. Three hours in 800 points lands between them at 810
// − 800/12 ≈ 743.33.
TEST(FilmStripZoom, FitKeepsASaneZoomWhenNoBandFits) {
    struct Case {
        const char* name;
        int64_t ms;
        int32_t available;
        double expected;
    } cases[] = {
        {"ten seconds", 10000, 800, 190},
        {"three hours", 3 * 3600 * 1000, 800, 810 - 800.0 / 12},
        {"ten hours: too long for any band", 10 * 3600 * 1000, 800, 780},
        {"a tenth of a second: too short for any band", 100, 800, 0},
        {"no width yet", 10000, 0, 304},
        {"less than nothing", 10000, -34, 304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is returned unchanged when the available width is zero or negative,
        // so a view not yet laid out keeps the starting zoom.
        EXPECT_DOUBLE_EQ(FilmStripZoom::fitZoom(c.ms, c.available, 304), c.expected);
    }
}

// At the coarsest zoom 780, ten hours still need more than 800 points, so the ruler is 1200 wide
// and the strip scrolls. Loading a clip that fits returns the ruler to 800.
TEST_F(FilmStripCtrlTest, AClipTooLongForAnyBandGetsTheCoarsestZoomNotAHugeRuler) {
    ctrl.setMediaObj(std::make_shared<TestClip>(10 * 3600.0));
    EXPECT_EQ(zoom(), 780);
    EXPECT_EQ(ctrl.timescaleView()->maxWidthOfMaxTime, 1200);
    ctrl.setMediaObj(std::make_shared<TestClip>(3 * 3600.0));
    EXPECT_NEAR(zoom(), 743.33, 0.01);
    EXPECT_EQ(ctrl.timescaleView()->maxWidthOfMaxTime, 800);
}

// 685 is half way from 590 to 780, so zoom = 780 − 685 = 95. After the resize the fitted zoom is
// 118, so the minimum is 662. The slider keeps its relative place, half way from 662 to 780 = 721,
// giving zoom 780 − 721 = 59.
TEST_F(FilmStripCtrlTest, ResizingKeepsTheSlidersPlaceBetweenTheFitAndTheFinestZoom) {
    ctrl.setMediaObj(std::make_shared<TestClip>(10.0));
    ctrl.setSliderValueByUser(685);  // half way from 590 to 780
    EXPECT_DOUBLE_EQ(zoom(), 95);
    ctrl.view()->resize(1634, 140);  // 1600 available: fitted zoom 118, slider minimum 662
    EXPECT_DOUBLE_EQ(ctrl.sliderMinimum(), 662);
    EXPECT_DOUBLE_EQ(ctrl.sliderValue(), 721);
    EXPECT_DOUBLE_EQ(zoom(), 59);
}

// Each click moves the zoom by one and the slider with it (189, 591). A click that would go past
// either end of the slider does nothing.
TEST_F(FilmStripCtrlTest, StepButtonsStopAtTheSlidersEndsAndWhileFitting) {
    ctrl.setMediaObj(std::make_shared<TestClip>(10.0));
    ctrl.clickDecTimescale();  // the slider stands at its minimum, the fitted zoom
    EXPECT_EQ(zoom(), 190);
    ctrl.clickIncTimescale();
    EXPECT_EQ(zoom(), 189);
    EXPECT_EQ(ctrl.sliderValue(), 591);
    ctrl.setSliderValueByUser(780);
    ctrl.clickIncTimescale();  // at its maximum
    EXPECT_EQ(zoom(), 0);
    // Turning auto-fit on does not change the zoom here, and while it is on the decrease button
    // leaves the zoom alone.
    ctrl.setAutoFitTimescale(true);
    ctrl.clickDecTimescale();
    EXPECT_EQ(zoom(), 0);
}

// At zoom 0 the ruler shows 0.75 points a millisecond, so 10 s take 7500 points, plus the 34 of
// margin = 7534.
TEST_F(FilmStripCtrlTest, ThePlayheadFollowsThePlayerAndIsScrolledIntoView) {
    ctrl.setMediaObj(std::make_shared<TestClip>(10.0));
    ctrl.setSliderValueByUser(780);  // zoom 0: 0.75 pixels a millisecond, ruler 7534 wide
    ASSERT_EQ(ctrl.timescaleView()->boundsWidth(), 7534);
    // 8 s × 750 = 6000 points. The playhead's origin is at 6000 + 17 − 4 = 6013. The view scrolls
    // so that the origin is at the centre, 417 points from the left edge.
    ctrl.changeVernierPosition(8.0);  // pixel 6000, origin 6013
    EXPECT_EQ(vernierX(), 6013);
    EXPECT_EQ(ctrl.scrollView()->scrollX(), 6013 - 417);
    // At 9.99 s the centred scroll would pass the ruler's end, so it is clamped to 7534 − 834 =
    // 6700.
    ctrl.changeVernierPosition(9.99);  // near the end the view stops at the ruler's end
    EXPECT_EQ(ctrl.scrollView()->scrollX(), 7534 - 834);
    ctrl.changeVernierPosition(0);  // never left of 0
    EXPECT_EQ(ctrl.scrollView()->scrollX(), 0);
    EXPECT_EQ(ctrl.timescaleView()->scrollOffset(), 0);
}

// Time zero is at x 17, so the left handle of the mark at 100 is near x 117. The press at 120
// grabs it, and while it is held the player's reports are stored without moving the playhead.
TEST_F(FilmStripCtrlTest, WhileAnEdgeIsHeldThePlayheadWaitsForTheNextReport) {
    ctrl.setMediaObj(std::make_shared<TestClip>(10.0));  // 80 pixels a second
    owner.marks = std::vector<MarkInfo>{trimRecord(100, 300)};
    owner.editAnswer = {100, 1.25};
    FilmStripView* strip = ctrl.filmView();
    const QPointF handle(120, 40);  // left handle, time zero at 17
    QMouseEvent press(QEvent::MouseButtonPress, handle, strip->mapToGlobal(handle), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &press);
    ASSERT_EQ(strip->mouseType(), FilmStripMouseType::TrimLeft);
    const double before = vernierX();
    ctrl.changeVernierPosition(5.0);
    EXPECT_EQ(vernierX(), before);
    // The reported time is still kept, so the playhead can catch up once the edge is released.
    EXPECT_EQ(ctrl.curPlayerTime(), 5.0);

    // The edit moves the playhead with the edge, from the owner's answer.
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 40), strip->mapToGlobal(QPointF(160, 40)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &move);
    ASSERT_EQ(owner.edits.size(), 1u);
    EXPECT_FALSE(owner.edits[0].sync);
    // The playhead takes pixel 100 from the owner's answer, not the pointer's 160 − 17 = 143. Its
    // origin is therefore 100 + 17 − 4. The owner is then asked to seek to the answer's 1.25 s.
    EXPECT_EQ(vernierX(), 100 + 17 - 4);
    EXPECT_EQ(owner.times.back(), 1.25);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(160, 40),
                        strip->mapToGlobal(QPointF(160, 40)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &release);
    // Only the release sends a synced edit. After it, a report of 5 s moves the playhead again: 5
    // × 80 = 400, origin 413.
    EXPECT_TRUE(owner.edits.back().sync);
    ctrl.changeVernierPosition(5.0);
    EXPECT_EQ(vernierX(), 400 + 17 - 4);
}

TEST_F(FilmStripCtrlTest, PressesBecomeTimesWithTheClipsEndExact) {
    ctrl.mouseDownAtPosition(400);  // no clip: ignored
    EXPECT_TRUE(owner.times.empty());
    ctrl.setMediaObj(std::make_shared<TestClip>(10.004));
    ASSERT_EQ(ctrl.timescaleView()->maxWidthOfMaxTime, 800);
    ctrl.mouseDownAtPosition(400);
    ctrl.mouseDownAtPosition(800);
    ctrl.mouseDownAtPosition(-5);
    ASSERT_EQ(owner.times.size(), 3u);
    EXPECT_NEAR(owner.times[0], 5.002, 0.001);
    EXPECT_EQ(owner.times[1], 10.004);
    EXPECT_EQ(owner.times[2], 0);

    // A ruler report with the playhead at the clip's end asks for the end exactly too.
    ctrl.timescaleView()->changeVernierViewPosition(800);
    // With the playhead at pixel 800, the ruler's 10000 ms is replaced by the clip's exact 10.004
    // s. One pixel earlier, the ruler's 9988 ms is passed on as 9.988 s.
    ctrl.timeScaleDraggingChangedPosition(10000);
    EXPECT_EQ(owner.times.back(), 10.004);
    ctrl.timescaleView()->changeVernierViewPosition(799);
    ctrl.timeScaleDraggingChangedPosition(9988);
    EXPECT_EQ(owner.times.back(), 9.988);
}

// Without a clip the owner decides whether a drop is allowed. Once a clip is loaded drops are
// refused. Without an owner the answer is yes even with a clip, trimming is allowed, and there is
// no mark information.
TEST_F(FilmStripCtrlTest, DropsAreRefusedWhileAClipIsOpen) {
    EXPECT_TRUE(ctrl.timeScaleCanOperation());
    owner.canOperation = false;
    EXPECT_FALSE(ctrl.timeScaleCanOperation());
    owner.canOperation = true;
    ctrl.setMediaObj(std::make_shared<TestClip>(10.0));
    EXPECT_FALSE(ctrl.timeScaleCanOperation());
    ctrl.delegate = nullptr;
    EXPECT_TRUE(ctrl.timeScaleCanOperation());
    EXPECT_TRUE(ctrl.canTrimFilmStripView());
    EXPECT_FALSE(ctrl.markInfomation());
}

TEST_F(FilmStripCtrlTest, AMissingThumbnailStartsOneExtractionAndIsAskedAgainWhenReady) {
    std::vector<bool> calls;
    bool ready = false;
    const QImage thumb = solidImage(95, 53);
    // The lookup records only its last argument, whether it was allowed to start an extraction. It
    // returns the thumbnail only once ready is set.
    ctrl.setThumbnailLookup([&](const NRMediaObject&, int64_t, const QSizeF&, bool start) {
        calls.push_back(start);
        return ready ? thumb : QImage();
    });
    // Without a clip no image is looked up at all.
    EXPECT_TRUE(ctrl.image(100, QSizeF(95, 53)).isNull());  // no clip
    EXPECT_TRUE(calls.empty());
    ctrl.setMediaObj(std::make_shared<TestClip>(10.0));
    // Any calls made while the clip was loaded are discarded, so only the image request below is
    // counted.
    calls.clear();
    EXPECT_TRUE(ctrl.image(100, QSizeF(95, 53)).isNull());
    // A missing thumbnail is first looked up without starting anything, then once more with
    // permission to start an extraction.
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
    ready = true;
    // A notification carrying a path keeps the clip. After it, the next request finds the
    // thumbnail on the first lookup, without starting another extraction.
    NotificationCenter::defaultCenter().postNotification(NRFilmstripDataChangedNotification,
                                                         nullptr, QStringLiteral("/clips/a.mp4"));
    EXPECT_TRUE(ctrl.mediaObj());  // a path only redraws
    calls.clear();
    EXPECT_EQ(ctrl.image(100, QSizeF(95, 53)), thumb);
    EXPECT_EQ(calls, (std::vector<bool>{false}));
}

// Only the integer 0 clears the clip. The integer 1 and the string "0" leave it in place and the
// owner is not told. The clear is reported once, with no media.
TEST_F(FilmStripCtrlTest, TheClearNotificationDropsTheClipOnlyForTheNumberZero) {
    ctrl.setMediaObj(std::make_shared<TestClip>(10.0));
    auto& center = NotificationCenter::defaultCenter();
    center.postNotification("NRMediaDrovikClipDataChangedNotification", nullptr, 1);
    center.postNotification("NRMediaDrovikClipDataChangedNotification", nullptr,
                            QStringLiteral("0"));
    EXPECT_TRUE(ctrl.mediaObj());
    EXPECT_TRUE(owner.mediaChanges.empty());
    center.postNotification("NRMediaDrovikClipDataChangedNotification", nullptr, 0);
    EXPECT_FALSE(ctrl.mediaObj());
    ASSERT_EQ(owner.mediaChanges.size(), 1u);
    EXPECT_FALSE(owner.mediaChanges[0]);
}

// The key counts only when its window is active, no text field is being edited, and the key is
// Backspace or Delete.
TEST(FilmStripDeleteKey, AppliesOnlyInTheActiveWindowAwayFromTextFields) {
    struct Case {
        bool active, editing;
        int key;
        bool applies;
    } cases[] = {
        {true, false, Qt::Key_Backspace, true},   {true, false, Qt::Key_Delete, true},
        {true, true, Qt::Key_Backspace, false},    // a text field is being edited
        {false, false, Qt::Key_Backspace, false},  // another window is active
        {true, false, Qt::Key_A, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilmStripViewCtrl::deleteKeyApplies(c.active, c.editing, c.key), c.applies);
}

// The strip is put next to a text field in a real window, so focus decides who gets the key.
// Platforms that cannot activate a window are skipped, because the key only counts in the active
// window.
TEST_F(FilmStripCtrlTest, TheDeleteKeyIsConsumedOnlyWhenTheOwnerTakesIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(ctrl.view());
    window.show();
    QApplication::setActiveWindow(&window);
    if (QApplication::activeWindow() != &window)
        GTEST_SKIP() << "this platform plugin does not activate windows";
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);

    ctrl.view()->setFocusPolicy(Qt::StrongFocus);
    ctrl.view()->setFocus();
    // With the strip focused the owner is asked. The key is consumed when the owner says yes, and
    // passed on when it says no.
    EXPECT_TRUE(ctrl.onMyKeydownEvent(&del));
    EXPECT_EQ(owner.deleteKeys, 1);
    owner.deleteAnswer = false;
    EXPECT_FALSE(ctrl.onMyKeydownEvent(&del));

    // With the text field focused the owner is not asked, so its count stays at 2 although it
    // would now say yes.
    field->setFocus();  // editing text: the owner is not even asked
    owner.deleteAnswer = true;
    EXPECT_FALSE(ctrl.onMyKeydownEvent(&del));
    EXPECT_EQ(owner.deleteKeys, 2);
    // The view belongs to the controller. Taking it out of the local window keeps Qt from deleting
    // it along with the window at the end of the test.
    layout->removeWidget(ctrl.view());
    ctrl.view()->setParent(nullptr);
}

// A speed below 1 gets the slow icon, and one above 1 gets the fast icon, while the background
// names go the other way round. A mark whose speed flag is off, or whose speed is 1.004, gets the
// normal background and no icon, yet 0.999 already counts as slow.
TEST(FilmStripMarkImages, NamesByKindValuesAndFocus) {
    using namespace FilmStripMarkImages;
    // A helper that builds a trim mark from 0 to 10 with the given speed, reverse and replay
    // settings.
    auto mark = [](bool speed, double value, bool reverse = false, bool replay = false) {
        MarkInfo m = trimRecord(0, 10);
        m.bSpeed = speed;
        m.speedValue = value;
        m.bReverse = reverse;
        m.bReplay = replay;
        return m;
    };
    // A missing name is shown as "(none)", so each case can be written as one string comparison.
    auto name = [](Kind k, const MarkInfo& m, bool focus = false) {
        return imageName(k, m, focus).value_or(QStringLiteral("(none)"));
    };
    EXPECT_EQ(name(Kind::SpeedBackground, mark(true, 0.5)), "filmstrip_mark_speed_fast_bk_normal");
    EXPECT_EQ(name(Kind::Speed, mark(true, 0.5)), "vantrel_mark_speed_slow_normal");
    EXPECT_EQ(name(Kind::SpeedBackground, mark(true, 2.0)), "filmstrip_mark_speed_slow_bk_normal");
    EXPECT_EQ(name(Kind::Speed, mark(true, 2.0)), "vantrel_mark_speed_fast_normal");
    for (const MarkInfo& unchanged : {mark(true, 1.004), mark(false, 0.5)}) {
        EXPECT_EQ(name(Kind::SpeedBackground, unchanged), "filmstrip_mark_speed_normal_bk_normal");
        EXPECT_EQ(name(Kind::Speed, unchanged), "(none)");
    }
    EXPECT_EQ(name(Kind::Speed, mark(true, 0.999), true), "vantrel_mark_speed_slow_focus");
    // The reverse and replay icons appear only when both flags are set. With reverse alone neither
    // appears.
    EXPECT_EQ(name(Kind::Reverse, mark(false, 1, true, false)), "(none)");
    EXPECT_EQ(name(Kind::Replay, mark(false, 1, true, false)), "(none)");
    EXPECT_EQ(name(Kind::Reverse, mark(false, 1, true, true), true),
              "filmstrip_mark_reverse_focus");
    EXPECT_EQ(name(Kind::Replay, mark(false, 1, true, true)), "filmstrip_mark_replay_normal");
    EXPECT_EQ(name(Kind::Mark, freezeRecord(5), true), "filmstrip_mark_freeze_focus");
    EXPECT_EQ(name(Kind::Mark, freezeRecord(5)), "filmstrip_mark_freeze_normal");
    EXPECT_EQ(name(Kind::Mark, mark(false, 1), true), "filmstrip_mark_trim_focus");
    // A default MarkInfo has no mark image. Freeze and trim marks each get a name ending in focus
    // or normal.
    EXPECT_EQ(name(Kind::Mark, MarkInfo()), "(none)");
}

// Asking for the speed, reverse or replay icon of a plain mark never asks the owner about focus.
// The mark image and the speed background each ask once.
TEST_F(FilmStripCtrlTest, IconsAskForFocusOnlyWhenOneIsDue) {
    const MarkInfo plain = trimRecord(0, 10);
    ctrl.speedMarkImage(plain);
    ctrl.reverseMarkImage(plain);
    ctrl.replayMarkImage(plain);
    EXPECT_EQ(owner.focusQuestions, 0);
    ctrl.markImage(plain);
    ctrl.speedMarkBackgroundImage(plain);
    EXPECT_EQ(owner.focusQuestions, 2);
}
