// The main window's filmstrip adapter over the fake engine: a 500-frame clip at 25 fps, the
// ruler at zoom 190 (1000 ms per 80 pixels: one frame is 3.2 pixels), the real player, filmstrip
// and speed panel, and no window.
#include <gtest/gtest.h>

#include <memory>

#include "Kest/Runtime/KestKey.h"
#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/MainQueue.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "support/FakeKestFactory.h"

namespace {

using Answer = std::pair<int32_t, double>;

class FilmStripAdapterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clip = NRTimelineObject::initWithFileInfo(
            QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/ride.mp4")}});
        ASSERT_TRUE(clip);
        auto timeline = engine.factory->lastTimeline();
        timeline->markBook->sourceDuration = 500;
        timeline->properties->putRational(KestKey::Render::kRender_Framerate, {25, 1});
        ctrl.addPlayer();
        ctrl.initFilmstripViewCtroller();
        ctrl.initSpeedViewController();
        ctrl.importFinishInitNRTimelineObjct(clip);
        ruler().setZoom(190);
    }
    void TearDown() override { MainQueue::drain(); }

    TimelineRuler& ruler() { return ctrl._filmStripCtrl->timescaleView()->ruler; }
    NRBasePlayer& player() { return *ctrl._playCtrl->_player; }
    std::shared_ptr<NRMarkInfoObject> addMark(int32_t first, int32_t last) {
        clip->addMarkInfoWithStartFrameIndex(first, last);
        return clip->markInfoFromFrameIndex(first);
    }
    std::shared_ptr<NRFreezeObject> addFreeze(int32_t frame) {
        clip->addFreezeWithFrameIndex(frame, 25, 0);
        return clip->freezeFromFrameIndex(frame);
    }
    static MarkInfo edited(const std::shared_ptr<NRMarkInfoObject>& mark, int32_t start,
                           int32_t end) {
        MarkInfo m;
        m.markType = MarkType::Trim;
        m.startPos = start;
        m.endPos = end;
        m.presentObj = mark;
        return m;
    }

    FakeKestEngine engine;
    std::shared_ptr<NRTimelineObject> clip;
    OrvaneMainWndCtrl ctrl{QStringLiteral("OrvaneMainWndCtrl")};
};

TEST_F(FilmStripAdapterTest, FramesToPixelsAndSecondsAtTheRulersZoom) {
    EXPECT_EQ(ctrl.pixelFrom(0), 0);
    EXPECT_EQ(ctrl.pixelFrom(10), 32);
    EXPECT_EQ(ctrl.pixelFrom(25), 80);
    EXPECT_EQ(ctrl.pixelFrom(499), 1597);  // 1596.8
    EXPECT_DOUBLE_EQ(ctrl.timeFrom(13), 0.52);
    EXPECT_DOUBLE_EQ(ctrl.timeFrom(499), 19.96);
    ruler().setZoom(60);  // 1000 ms per 450 pixels
    EXPECT_EQ(ctrl.pixelFrom(10), 180);

    // Without a clip: zeros, no records, nothing written, Delete not taken, the playhead to 0.
    auto mark = addMark(50, 100);
    player().seek(40);
    ctrl.importFinishInitNRTimelineObjct(nullptr);
    EXPECT_EQ(ctrl.pixelFrom(10), 0);
    EXPECT_EQ(ctrl.timeFrom(10), 0.0);
    EXPECT_FALSE(ctrl.filmViewMarkInfomation());
    EXPECT_EQ(ctrl.filmViewMarkInfoChanged(edited(mark, 0, -1), true), Answer(0, 0.0));
    EXPECT_EQ(mark->startFrameIndex(), 50);
    EXPECT_FALSE(ctrl.filmViewDeleteKeyDown());
}

TEST_F(FilmStripAdapterTest, OneMarkIsLimitedByTheClipAndByTwentyPixelsOrItsLeastLength) {
    auto mark = addMark(50, 100);
    auto records = ctrl.filmViewMarkInfomation();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    const MarkInfo& r = records->front();
    EXPECT_EQ(r.markType, MarkType::Trim);
    EXPECT_EQ(std::make_pair(r.startPos, r.endPos), std::make_pair(160, 320));
    EXPECT_EQ(r.minStartPos, 0);
    EXPECT_EQ(r.maxEndPos, 1597);  // the clip's last frame
    // Least length 2 frames = 6.4 pixels: the 20-pixel gap holds.
    EXPECT_EQ(r.maxStartPos, 300);
    EXPECT_EQ(r.minEndPos, 180);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<NRMarkInfoObject>>(r.presentObj));

    // At speed 10 the least length is 10 frames = 32 pixels, more than the gap.
    mark->setEnabledSpeed(true);
    mark->setSpeedValue(10);
    records = ctrl.filmViewMarkInfomation();
    EXPECT_EQ(records->front().maxStartPos, 288);  // px(90)
    EXPECT_EQ(records->front().minEndPos, 192);    // px(60)
    EXPECT_TRUE(records->front().bSpeed);
    EXPECT_EQ(records->front().speedValue, 10.0);
}

TEST_F(FilmStripAdapterTest, MarksThenFreezeFramesWithTheNeighboursLimits) {
    addMark(50, 100);
    auto second = addMark(200, 260);
    second->setEnabledReverse(true);
    second->setEnableReplay(true);
    second->setReplayTimes(3);
    addFreeze(150);
    const auto records = ctrl.filmViewMarkInfomation();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[0].maxEndPos, 637);    // the frame before the next mark: px(199)
    EXPECT_EQ((*records)[1].minStartPos, 320);  // the previous mark's end pixel
    EXPECT_EQ((*records)[1].maxEndPos, 1597);
    EXPECT_TRUE((*records)[1].bReverse);
    EXPECT_TRUE((*records)[1].bReplay);
    EXPECT_EQ((*records)[1].replayTimes, 3);
    const MarkInfo& f = (*records)[2];
    EXPECT_EQ(f.markType, MarkType::Freeze);
    for (int32_t pos :
         {f.startPos, f.endPos, f.minStartPos, f.maxStartPos, f.minEndPos, f.maxEndPos})
        EXPECT_EQ(pos, 480);
    EXPECT_FALSE(f.bSpeed);
    EXPECT_EQ(f.speedValue, 1.0);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<NRFreezeObject>>(f.presentObj));
}

// Marks A 50..100 and B 200..260, a freeze frame at 150.
TEST_F(FilmStripAdapterTest, EdgesAreWrittenAsFramesSnappingOntoNeighboursAndFreezeFrames) {
    struct Case {
        const char* name;
        bool moveB;  // else A
        int32_t start, end;
        int32_t first, last;  // the moved mark afterwards
        Answer answer;
    };
    for (const Case& c : {
             Case{"B's start onto A's end", true, 320, -1, 101, 260, {323, 4.04}},
             Case{"B's start onto the freeze", true, 480, -1, 150, 260, {480, 6.0}},
             Case{"B's start free", true, 608, -1, 190, 260, {608, 7.6}},
             Case{"A's end onto B's start", false, -1, 640, 50, 199, {637, 7.96}},
             Case{"A's end onto the freeze", false, -1, 480, 50, 150, {480, 6.0}},
             Case{"B's end past the clip", true, -1, 2000, 200, 499, {1597, 19.96}},
             Case{"both edges free: the end answers", false, 96, 400, 30, 125, {400, 5.0}},
             Case{"nothing moved", false, -1, -1, 50, 100, {0, 0.0}},
         }) {
        SCOPED_TRACE(c.name);
        auto a = addMark(50, 100);
        auto b = addMark(200, 260);
        auto f = addFreeze(150);
        auto moved = c.moveB ? b : a;
        EXPECT_EQ(ctrl.filmViewMarkInfoChanged(edited(moved, c.start, c.end), true), c.answer);
        EXPECT_EQ(moved->startFrameIndex(), c.first);
        EXPECT_EQ(moved->endFrameIndex(), c.last);
        clip->removeMarkInfo(clip->markInfoAtIndex(0));
        clip->removeMarkInfo(clip->markInfoAtIndex(0));
        clip->removeFreezeObject(f);
    }
}

// Zoomed far out several frames share a pixel. A start dropped on the pixel of the neighbour's
// end goes after that end, not before it (which would overlap the two marks); a start still on
// its own pixel stays, also where that pixel is the neighbour's end's.
TEST_F(FilmStripAdapterTest, AStartOnANeighboursPixelGoesAfterItsEndUnlessItDidNotMove) {
    addMark(50, 100);
    auto b = addMark(200, 260);
    ruler().setZoom(700);  // frames 50 and 100 on pixel 0
    ASSERT_EQ(ctrl.pixelFrom(50), ctrl.pixelFrom(100));
    ctrl.filmViewMarkInfoChanged(edited(b, 0, -1), true);
    EXPECT_EQ(b->startFrameIndex(), 101);

    b->setStartFrameIndex(110, true);
    ruler().setZoom(600);  // frames 100 and 110 on pixel 2
    ASSERT_EQ(ctrl.pixelFrom(100), ctrl.pixelFrom(110));
    ctrl.filmViewMarkInfoChanged(edited(b, ctrl.pixelFrom(110), -1), true);
    EXPECT_EQ(b->startFrameIndex(), 110);
}

// Zoomed out, one pixel spans many frames. A mark 13..300 on a 500-frame clip at 25 fps: a release
// without a drag sends an edge on its own pixel, which keeps the mark's frame (the pixel's frame
// would be 19 at zoom 500, 0 at 600); an edge moved by one pixel takes the new pixel's frame.
TEST_F(FilmStripAdapterTest, AnUnmovedEdgeKeepsItsFrameAtZoomsCoarserThanAFramePerPixel) {
    struct Case {
        double zoom;
        bool start;  // else the end
        int32_t shift;
        int32_t first, last;  // the mark afterwards
    };
    for (const Case& c : {
             Case{190, true, 0, 13, 300},
             Case{190, false, 0, 13, 300},
             Case{500, true, 0, 13, 300},
             Case{500, false, 0, 13, 300},
             Case{500, true, 1, 38, 300},
             Case{500, false, 1, 13, 319},
             Case{600, true, 0, 13, 300},
             Case{600, false, 0, 13, 300},
             Case{600, true, 1, 63, 300},
             Case{600, false, 1, 13, 375},
             Case{700, true, 0, 13, 300},
             Case{700, false, 0, 13, 300},
             Case{700, true, 1, 205, 300},
             Case{700, false, 1, 13, 409},
         }) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (c.start ? " start" : " end")
                                        << " shifted " << c.shift);
        ruler().setZoom(c.zoom);
        auto mark = addMark(13, 300);
        const int32_t pixel = ctrl.pixelFrom(c.start ? 13 : 300) + c.shift;
        const int32_t frame = c.start ? c.first : c.last;
        const MarkInfo sent = c.start ? edited(mark, pixel, -1) : edited(mark, -1, pixel);
        // The press, then the release: the answer is the edge's pixel and time.
        for (bool isSyncData : {false, true})
            EXPECT_EQ(ctrl.filmViewMarkInfoChanged(sent, isSyncData),
                      Answer(ctrl.pixelFrom(frame), ctrl.timeFrom(frame)));
        EXPECT_EQ(mark->startFrameIndex(), c.first);
        EXPECT_EQ(mark->endFrameIndex(), c.last);
        const KestRange kept = engine.factory->lastTimeline()->markBook->markdown(0)->range;
        EXPECT_EQ(kept.first, c.first);
        EXPECT_EQ(kept.last, c.last);
        clip->removeMarkInfo(mark);
    }
}

// A drag caches the edge's frame; the release on the same pixel hands that frame to the engine.
TEST_F(FilmStripAdapterTest, AReleaseWhereTheDragEndedWritesTheDraggedFrame) {
    ruler().setZoom(500);
    auto mark = addMark(13, 300);
    const MarkInfo dragged = edited(mark, -1, ctrl.pixelFrom(300) + 1);
    ctrl.filmViewMarkInfoChanged(dragged, false);
    auto* engineMark = engine.factory->lastTimeline()->markBook->markdown(0);
    EXPECT_EQ(engineMark->range.last, 300);
    ctrl.filmViewMarkInfoChanged(dragged, true);
    EXPECT_EQ(mark->endFrameIndex(), 319);
    EXPECT_EQ(engineMark->range.last, 319);
}

TEST_F(FilmStripAdapterTest, OnlyAMarkRecordIsWrittenBack) {
    auto a = addMark(50, 100);
    auto f = addFreeze(150);
    MarkInfo freezeRecord = edited(a, 0, 400);
    freezeRecord.presentObj = f;
    MarkInfo emptyRecord = edited(a, 0, 400);
    emptyRecord.presentObj = std::monostate{};
    for (const MarkInfo& r : {freezeRecord, emptyRecord})
        EXPECT_EQ(ctrl.filmViewMarkInfoChanged(r, true), Answer(0, 0.0));
    EXPECT_EQ(a->startFrameIndex(), 50);
    EXPECT_EQ(a->endFrameIndex(), 100);
}

TEST_F(FilmStripAdapterTest, ThePlayheadSnapsOntoAFreezeFrameWithinTheMarksWidth) {
    addFreeze(150);
    const int64_t tolerance = clip->timeToFrameIndexs(ctrl._filmStripCtrl->freezeMarkTimesWidth());
    ASSERT_GT(tolerance, 1);
    struct Case {
        int64_t dropped;
        double lands;
    };
    for (const Case& c : {Case{151, 150}, Case{149, 150}, Case{150 + tolerance - 1, 150},
                          Case{150 + tolerance, double(150 + tolerance)},
                          Case{150 - tolerance, double(150 - tolerance)}, Case{900, 499}}) {
        ctrl.filmStripVernierPositionChanged(clip->frameIndexsToTime(c.dropped));
        EXPECT_EQ(player().progress(), c.lands) << c.dropped;
    }
    // The player's report reaches the speed panel.
    ctrl.filmStripVernierPositionChanged(clip->frameIndexsToTime(151));
    EXPECT_EQ(ctrl._speedViewCtr->currentFrameIndex(), 150);
    ASSERT_TRUE(ctrl._speedViewCtr->_freezeObj);
}

TEST_F(FilmStripAdapterTest, PressingAFreezeFrameSeeksItAndFocusFollowsThePlayersFrame) {
    auto a = addMark(50, 100);
    auto f = addFreeze(150);
    const auto records = *ctrl.filmViewMarkInfomation();
    ctrl.filmStripVernierPositionChangedEx(MarkPresentObject{a});  // not a freeze: no seek
    EXPECT_EQ(player().progress(), 0);
    EXPECT_FALSE(ctrl.markInfoIsFocus(records[0]));
    ctrl.filmStripVernierPositionChangedEx(MarkPresentObject{f});
    EXPECT_EQ(player().progress(), 150);
    EXPECT_FALSE(ctrl.markInfoIsFocus(records[0]));
    EXPECT_TRUE(ctrl.markInfoIsFocus(records[1]));
    for (double frame : {50.0, 100.0}) {
        player().seek(frame);
        EXPECT_TRUE(ctrl.markInfoIsFocus(records[0])) << frame;
        EXPECT_FALSE(ctrl.markInfoIsFocus(records[1])) << frame;
    }
    player().seek(101);
    EXPECT_FALSE(ctrl.markInfoIsFocus(records[0]));
    EXPECT_FALSE(ctrl.markInfoIsFocus(MarkInfo{}));
}

TEST_F(FilmStripAdapterTest, DeleteTakesTheFreezeFrameFirstThenTheMark) {
    addMark(50, 100);
    addFreeze(60);
    player().seek(60);  // the panel takes both as its current ones
    ASSERT_TRUE(ctrl._speedViewCtr->_freezeObj);
    ASSERT_TRUE(ctrl._speedViewCtr->_markInfoObj);

    EXPECT_TRUE(ctrl.filmViewDeleteKeyDown());
    EXPECT_EQ(clip->freezeCount(), 0);
    EXPECT_EQ(clip->markInfoCount(), 1);
    EXPECT_FALSE(ctrl._speedViewCtr->_freezeObj);

    EXPECT_TRUE(ctrl.filmViewDeleteKeyDown());
    EXPECT_EQ(clip->markInfoCount(), 0);
    EXPECT_FALSE(ctrl._speedViewCtr->_markInfoObj);

    EXPECT_FALSE(ctrl.filmViewDeleteKeyDown());
}

// The panel's current objects follow the player's reports and may be unset when a freeze frame
// or mark stands at the frame: the key is taken and nothing is removed.
TEST_F(FilmStripAdapterTest, DeleteWithoutThePanelsCurrentObjectRemovesNothing) {
    addMark(50, 100);
    addFreeze(60);
    player().seek(60);
    ctrl._speedViewCtr->_freezeObj.reset();
    EXPECT_TRUE(ctrl.filmViewDeleteKeyDown());
    EXPECT_EQ(clip->freezeCount(), 1);
    ctrl._speedViewCtr->_freezeObj.reset();
    clip->removeFreezeObject(clip->freezeAtIndex(0));
    ctrl._speedViewCtr->_markInfoObj.reset();
    EXPECT_TRUE(ctrl.filmViewDeleteKeyDown());
    EXPECT_EQ(clip->markInfoCount(), 1);
}

TEST_F(FilmStripAdapterTest, TrimmingOnlyWhileThePlayerDoesNotPlay) {
    EXPECT_TRUE(ctrl.filmstripViewCanTrim());
    player().play();
    EXPECT_FALSE(ctrl.filmstripViewCanTrim());
    player().pause();
    EXPECT_TRUE(ctrl.filmstripViewCanTrim());
    EXPECT_FALSE(ctrl.filmViewCanAddMultiFiles());
    EXPECT_EQ(ctrl.defaultDrawBkText(), QStringLiteral("Import an Orvane Video"));
}

}  // namespace
