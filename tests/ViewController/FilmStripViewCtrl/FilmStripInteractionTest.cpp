// The strip's mouse model with the layout the main window uses (time zero at 17, handles 10
// points wide inside the mark, freeze frames 13 wide).
#include "ViewController/FilmStripViewCtrl/FilmStripInteraction.h"

#include <gtest/gtest.h>

#include "FilmStripTestSupport.h"

namespace {

using MouseType = FilmStripMouseType;

FilmStripLayout mainWindowLayout(TrimMarkDrawType type = TrimMarkDrawType::InSideDraw) {
    FilmStripLayout layout;
    layout.startPosOfZeroTime = 17;
    layout.trimMarkDrawType = type;
    layout.trimMarkDrawSideWidth = 10;
    layout.freezeMarkWidth = 13;
    return layout;
}

}  // namespace

TEST(FilmStripHit, HandleZonesOfTheThreeDrawTypesIncludeTheirBounds) {
    // Mark pixels 100..200: edges at view x 117 and 217.
    struct Case {
        TrimMarkDrawType type;
        double leftLow, leftHigh, rightLow, rightHigh;
    } cases[] = {
        {TrimMarkDrawType::InSideDraw, 117, 127, 207, 217},
        {TrimMarkDrawType::MidSideDraw, 112.5, 121.5, 212.5, 221.5},
        {TrimMarkDrawType::OutSideDraw, 107, 117, 217, 227},
    };
    const MarkInfo mark = trimRecord(100, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        const FilmStripLayout layout = mainWindowLayout(c.type);
        const FilmStripHit::Zone left = FilmStripHit::leftHandleZone(layout, mark);
        const FilmStripHit::Zone right = FilmStripHit::rightHandleZone(layout, mark);
        EXPECT_DOUBLE_EQ(left.low, c.leftLow);
        EXPECT_DOUBLE_EQ(left.high, c.leftHigh);
        EXPECT_DOUBLE_EQ(right.low, c.rightLow);
        EXPECT_DOUBLE_EQ(right.high, c.rightHigh);

        // A press exactly on an outer bound holds the edge; just outside it does not.
        FilmStripInteraction model;
        model.press(layout, QPointF(c.leftLow, 40), true, {mark});
        EXPECT_EQ(model.mouseType, MouseType::TrimLeft);
        model.press(layout, QPointF(c.rightHigh, 40), true, {mark});
        EXPECT_EQ(model.mouseType, MouseType::TrimRight);
        model.press(layout, QPointF(c.leftLow - 0.5, 40), true, {mark});
        EXPECT_EQ(model.mouseType, MouseType::None);
    }
}

TEST(FilmStripHit, ClampsLetTheirOwnLimitWinWhenTheLimitsCross) {
    EXPECT_EQ(FilmStripHit::clampStart(50, 20, 60), 50);
    EXPECT_EQ(FilmStripHit::clampStart(70, 20, 60), 60);
    EXPECT_EQ(FilmStripHit::clampStart(10, 20, 60), 20);
    // Crossed: the start keeps its lower limit, the end its upper one.
    EXPECT_EQ(FilmStripHit::clampStart(50, 80, 60), 80);
    EXPECT_EQ(FilmStripHit::clampEnd(50, 80, 60), 60);
    EXPECT_EQ(FilmStripHit::clampEnd(90, 20, 60), 60);
    EXPECT_EQ(FilmStripHit::clampEnd(10, 20, 60), 20);
}

TEST(FilmStripHit, FreezeFramesAreHitWithinSixPoints) {
    const FilmStripLayout layout = mainWindowLayout();
    const MarkInfo freeze = freezeRecord(150);  // view x 167
    EXPECT_TRUE(FilmStripHit::hitsFreeze(layout, freeze, 161));
    EXPECT_TRUE(FilmStripHit::hitsFreeze(layout, freeze, 173));
    EXPECT_FALSE(FilmStripHit::hitsFreeze(layout, freeze, 160.9));
    EXPECT_FALSE(FilmStripHit::hitsFreeze(layout, freeze, 173.1));
}

TEST(FilmStripHit, SnapsAnEdgeWithinNinePixelsOfItsLimitButNotTen) {
    const FilmStripLayout layout = mainWindowLayout();
    MarkInfo start = trimRecord(109, -1, 100, 300, 0, 0);
    EXPECT_EQ(FilmStripHit::sortMarkInfo(layout, {}, start)->startPos, 100);
    start.startPos = 110;
    EXPECT_EQ(FilmStripHit::sortMarkInfo(layout, {}, start)->startPos, 110);
    start.startPos = 291;  // the upper limit when the lower is far
    EXPECT_EQ(FilmStripHit::sortMarkInfo(layout, {}, start)->startPos, 300);

    MarkInfo end = trimRecord(-1, 491, 0, 0, 300, 500);
    EXPECT_EQ(FilmStripHit::sortMarkInfo(layout, {}, end)->endPos, 500);
    end.endPos = 490;
    EXPECT_EQ(FilmStripHit::sortMarkInfo(layout, {}, end)->endPos, 490);
    end.endPos = 309;
    EXPECT_EQ(FilmStripHit::sortMarkInfo(layout, {}, end)->endPos, 300);

    EXPECT_FALSE(FilmStripHit::sortMarkInfo(layout, {}, std::nullopt));
}

TEST(FilmStripInteraction, PressesTakeTheFirstEdgeAndReportFreezesOnlyWithoutOne) {
    const FilmStripLayout layout = mainWindowLayout();
    // A narrow mark whose zones overlap: left [117, 127], right [112, 122].
    const MarkInfo narrow = trimRecord(100, 105);
    const MarkInfo later = trimRecord(95, 300);  // its left zone [112, 122] overlaps too
    FilmStripInteraction model;
    FilmStripMouseOutcome out = model.press(layout, QPointF(120, 40), true, {narrow, later});
    EXPECT_EQ(model.mouseType, MouseType::TrimLeft);
    EXPECT_EQ(model.actionMarkInfo->endPos, 105);
    EXPECT_TRUE(out.tracking);
    EXPECT_FALSE(out.positionPressed);

    // An edge over a freeze frame holds the edge; the freeze frame is not reported.
    MarkInfo freezeOnEdge = freezeRecord(100);
    out = model.press(layout, QPointF(118, 40), true, {freezeOnEdge, trimRecord(100, 200)});
    EXPECT_EQ(model.mouseType, MouseType::TrimLeft);
    EXPECT_TRUE(out.freezesPressed.empty());

    // Two freeze frames within 6 points: both reported, in order; the press drags nothing.
    MarkInfo a = freezeRecord(300), b = freezeRecord(304);
    a.presentObj = std::shared_ptr<NRFreezeObject>();
    out = model.press(layout, QPointF(319, 40), true, {a, b});
    EXPECT_EQ(model.mouseType, MouseType::Freeze);
    EXPECT_EQ(out.freezesPressed.size(), 2u);
    EXPECT_TRUE(model.drag(layout, 400, {a, b}).passToBase);
    out = model.release(layout);
    EXPECT_FALSE(out.markChanged);
    EXPECT_FALSE(out.positionPressed);

    // Nothing hit: the press reports its pixel (x minus time zero, truncated).
    out = model.press(layout, QPointF(500.7, 40), true, {a, b});
    EXPECT_EQ(out.positionPressed, 483);
    EXPECT_FALSE(out.tracking);
}

TEST(FilmStripInteraction, WithoutTrimmingEveryPressOnlyReportsItsPosition) {
    const FilmStripLayout layout = mainWindowLayout();
    FilmStripInteraction model;
    const FilmStripMouseOutcome out =
        model.press(layout, QPointF(118, 40), false, {trimRecord(100, 200)});
    EXPECT_EQ(out.positionPressed, 101);
    EXPECT_FALSE(out.tracking);
    EXPECT_EQ(model.mouseType, MouseType::None);
}

TEST(FilmStripInteraction, DraggingAnEdgeSendsSnappedUnsyncedCopiesAndTheReleaseCommitsThem) {
    const FilmStripLayout layout = mainWindowLayout();
    const MarkInfo mark = trimRecord(100, 200, 0, 180, 120, 400);
    const MarkInfo freeze = freezeRecord(300);  // view x 317
    const std::vector<MarkInfo> marks{mark, freeze};
    FilmStripInteraction model;
    model.press(layout, QPointF(215, 40), true, marks);  // right handle
    ASSERT_EQ(model.mouseType, MouseType::TrimRight);

    // 4 points short of the freeze frame and far from both limits: takes the freeze pixel.
    FilmStripMouseOutcome out = model.drag(layout, 313, marks);
    ASSERT_TRUE(out.markChanged);
    EXPECT_FALSE(out.isSyncData);
    EXPECT_EQ(out.markChanged->startPos, -1);
    EXPECT_EQ(out.markChanged->endPos, 300);
    EXPECT_EQ(out.markChanged->minEndPos, 120);

    // Dragged below its lower limit: held at the limit.
    out = model.drag(layout, 50, marks);
    EXPECT_EQ(out.markChanged->endPos, 120);
    out = model.drag(layout, 313, marks);

    // The release sends the last step's edge, synced, without snapping again.
    out = model.release(layout);
    ASSERT_TRUE(out.markChanged);
    EXPECT_TRUE(out.isSyncData);
    EXPECT_EQ(out.markChanged->endPos, 300);
    EXPECT_EQ(out.markChanged->startPos, -1);
    EXPECT_EQ(model.mouseType, MouseType::None);
}

TEST(FilmStripInteraction, AReleaseWithoutMovingSendsTheRecordUnsynced) {
    const FilmStripLayout layout = mainWindowLayout();
    FilmStripInteraction model;
    model.press(layout, QPointF(120, 40), true, {trimRecord(100, 200)});
    const FilmStripMouseOutcome out = model.release(layout);
    ASSERT_TRUE(out.markChanged);
    EXPECT_FALSE(out.isSyncData);
    EXPECT_EQ(out.markChanged->startPos, 100);
    EXPECT_EQ(out.markChanged->endPos, -1);
}

TEST(FilmStripInteraction, AnEitherEdgePressIsDecidedByTheFirstDragsDirection) {
    const FilmStripLayout layout = mainWindowLayout();
    FilmStripInteraction model;
    model.press(layout, QPointF(120, 40), true, {trimRecord(100, 200)});
    model.mouseType = MouseType::TrimLeftOrRight;
    EXPECT_TRUE(model.drag(layout, 120, {}).passToBase);  // no horizontal move: nothing
    EXPECT_EQ(model.mouseType, MouseType::TrimLeftOrRight);
    const FilmStripMouseOutcome out = model.drag(layout, 140, {});
    EXPECT_EQ(model.mouseType, MouseType::TrimRight);
    EXPECT_EQ(out.markChanged->endPos, 123);
}

TEST(FilmStripInteraction, APressEndingWithoutItsReleaseCommitsADraggedEdge) {
    const FilmStripLayout layout = mainWindowLayout();
    FilmStripInteraction model;
    model.press(layout, QPointF(120, 40), true, {trimRecord(100, 200)});
    model.drag(layout, 160, {});
    FilmStripMouseOutcome out = model.cancel(layout);
    ASSERT_TRUE(out.markChanged);
    EXPECT_TRUE(out.isSyncData);
    EXPECT_EQ(out.markChanged->startPos, 143);
    EXPECT_EQ(model.mouseType, MouseType::None);

    // Not dragged: nothing to commit.
    model.press(layout, QPointF(120, 40), true, {trimRecord(100, 200)});
    out = model.cancel(layout);
    EXPECT_FALSE(out.markChanged);
    EXPECT_EQ(model.mouseType, MouseType::None);
}

TEST(FilmStripInteraction, PointsBeyondThirtyTwoBitPixelsDoNothing) {
    const FilmStripLayout layout = mainWindowLayout();
    FilmStripInteraction model;
    const FilmStripMouseOutcome out = model.press(layout, QPointF(5e9, 40), true, {});
    EXPECT_FALSE(out.positionPressed);
    EXPECT_FALSE(out.tracking);
}
