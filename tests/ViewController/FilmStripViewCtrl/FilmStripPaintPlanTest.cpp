// The strip's paint plan with the main window's layout: thumbnails 95 x 53, time zero at 17, a
// right margin of 17, margins 4 above and 10 below in a strip 77 high (row bottom 15, top 68).
#include "ViewController/FilmStripViewCtrl/FilmStripPaintPlan.h"

#include <gtest/gtest.h>

#include "FilmStripTestSupport.h"

namespace {

using Part = FilmStripPaintPart;
using Kind = FilmStripPaintOp::Kind;

// Text is measured as 7 points a character, 10 high, so label widths are known.
FilmStripPaintRecorder fixedRecorder() {
    return FilmStripPaintRecorder(
        [](const QString& text, FilmStripTextStyle) { return QSizeF(7.0 * text.size(), 10); });
}

class PaintPlanTest : public ::testing::Test {
  protected:
    PaintPlanTest() {
        layout.thumbSize = QSizeF(95, 53);
        layout.startPosOfZeroTime = 17;
        layout.endPosMarginToRight = 17;
        layout.topMargin = 4;
        layout.bottomMargin = 10;
        layout.trimMarkDrawType = TrimMarkDrawType::InSideDraw;
        delegate.marks = std::vector<MarkInfo>{};
    }

    std::vector<FilmStripPaintOp> paint(QRectF visible = QRectF(0, 0, 834, 77),
                                        QRectF bounds = QRectF(0, 0, 834, 77)) {
        FilmStripPaintRecorder rec = fixedRecorder();
        paintFilmStrip(layout, bounds, visible, &delegate, rec);
        return rec.ops();
    }
    static std::vector<FilmStripPaintOp> only(const std::vector<FilmStripPaintOp>& ops, Part part) {
        std::vector<FilmStripPaintOp> out;
        for (const auto& op : ops)
            if (op.part == part)
                out.push_back(op);
        return out;
    }

    FilmStripLayout layout;
    FakeStripDelegate delegate;
};

}  // namespace

TEST_F(PaintPlanTest, TilesStartBlackRepeatTheLastThumbnailAndSqueezeTheLastOne) {
    const QImage thumb = solidImage(95, 53, Qt::blue);
    delegate.thumbAt[190] = thumb;
    const auto tiles = only(paint(), Part::Thumb);
    ASSERT_EQ(tiles.size(), 9u);  // p = 0, 95, ... 760
    EXPECT_EQ(tiles[0].kind, Kind::Fill);
    EXPECT_EQ(tiles[0].rect, QRectF(17, 15, 95, 53));
    EXPECT_EQ(tiles[1].kind, Kind::Fill);
    for (size_t i = 2; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].kind, Kind::Image);
        EXPECT_EQ(tiles[i].image, thumb);  // the last known thumbnail repeats
    }
    // The last tile is squeezed into what is left before the right margin (817).
    EXPECT_EQ(tiles.back().rect, QRectF(777, 15, 40, 53));
}

TEST_F(PaintPlanTest, OnlyTilesNearTheVisibleRectAreAskedFor) {
    paint(QRectF(5000, 0, 834, 77), QRectF(0, 0, 20000, 77));
    ASSERT_FALSE(delegate.asked.empty());
    EXPECT_DOUBLE_EQ(delegate.asked.front(), 4845);  // the first tile ending at or after 4905
    EXPECT_LT(delegate.asked.back(), 5834 + 95);
    EXPECT_EQ(delegate.asked.size(), 12u);  // up to 5929, one tile past the visible end
}

TEST_F(PaintPlanTest, SpeedMarkFrameIsDrawnInThreePartsByHandlePlacement) {
    delegate.frameImage = solidImage(30, 40);
    struct Case {
        TrimMarkDrawType type;
        int32_t start, end;
        std::vector<QRectF> dest;  // left, middle, right (empty pieces are not drawn)
        std::vector<QRectF> source;
    } cases[] = {
        // Wide mark: caps of W = 10, middle from the image's column 11 on.
        {TrimMarkDrawType::InSideDraw,
         100,
         300,
         {{117, 21.5, 10, 40}, {127, 21.5, 180, 40}, {307, 21.5, 10, 40}},
         {{0, 0, 10, 40}, {11, 0, 8, 40}, {20, 0, 10, 40}}},
        // Narrower than two handles: caps of half the width, no middle.
        {TrimMarkDrawType::InSideDraw,
         100,
         112,
         {{117, 21.5, 6, 40}, {123, 21.5, 6, 40}},
         {{0, 0, 6, 40}, {24, 0, 6, 40}}},
        // Width 0: not drawn inside, drawn with the handles outside.
        {TrimMarkDrawType::InSideDraw, 100, 100, {}, {}},
        {TrimMarkDrawType::OutSideDraw,
         100,
         100,
         {{107, 21.5, 10, 40}, {117, 21.5, 10, 40}},
         {{0, 0, 10, 40}, {20, 0, 10, 40}}},
        {TrimMarkDrawType::MidSideDraw,
         100,
         300,
         {{112.5, 21.5, 10, 40}, {122.5, 21.5, 189, 40}, {311.5, 21.5, 10, 40}},
         {{0, 0, 10, 40}, {11, 0, 8, 40}, {20, 0, 10, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        layout.trimMarkDrawType = c.type;
        delegate.marks = std::vector<MarkInfo>{trimRecord(c.start, c.end)};
        const auto pieces = only(paint(), Part::TrimFrame);
        ASSERT_EQ(pieces.size(), c.dest.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].rect, c.dest[i]);
            EXPECT_EQ(pieces[i].source, c.source[i]);
        }
    }
}

TEST_F(PaintPlanTest, DecorationsStandAboveAndInsideTheRow) {
    delegate.frameImage = solidImage(30, 40);
    delegate.speedImage = solidImage(16, 12);
    delegate.replayImage = solidImage(20, 14);
    delegate.reverseImage = solidImage(18, 12);
    MarkInfo mark = trimRecord(100, 300);
    mark.speedValue = 2.0;
    mark.bReplay = true;
    mark.replayTimes = 3;
    delegate.marks = std::vector<MarkInfo>{mark};
    const auto ops = paint();

    // Icon and "2.0 X" (35 wide) centred as one group over the mark, above the row.
    const auto icon = only(ops, Part::SpeedIcon);
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0].rect, QRectF(189.5, 68, 16, 12));
    const auto label = only(ops, Part::SpeedLabel);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].text, QStringLiteral("2.0 X"));
    EXPECT_EQ(label[0].rect, QRectF(209.5, 69, 35, 10));

    // Replay icon inside the row, one handle in, 5 below the top; its count in it; the reverse
    // icon 3 under it.
    const auto replay = only(ops, Part::ReplayIcon);
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0].rect, QRectF(127, 49, 20, 14));
    const auto count = only(ops, Part::ReplayCount);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].text, QStringLiteral("3"));
    EXPECT_EQ(count[0].rect, replay[0].rect);
    const auto reverse = only(ops, Part::ReverseIcon);
    ASSERT_EQ(reverse.size(), 1u);
    EXPECT_EQ(reverse[0].rect, QRectF(127, 34, 18, 12));
}

TEST_F(PaintPlanTest, LabelsAreCutAtTheMarksEndAndCountsFallBackToTheWholeMark) {
    delegate.frameImage = solidImage(30, 40);
    delegate.speedImage = solidImage(16, 12);
    MarkInfo narrow = trimRecord(100, 130);
    narrow.speedValue = 0.5;
    MarkInfo tiny = trimRecord(400, 415);
    tiny.bReplay = true;  // no replay icon: the count spans the mark
    tiny.replayTimes = 4;
    delegate.marks = std::vector<MarkInfo>{narrow, tiny};
    const auto labels = only(paint(), Part::SpeedLabel);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].rect.width(), 10);  // 117 + 30 - 137
    EXPECT_EQ(labels[1].rect.width(), 0);   // no room left
    const auto count = only(paint(), Part::ReplayCount);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].rect, QRectF(417, 15, 15, 53));
}

TEST_F(PaintPlanTest, DimsOutsideMarksAndCentresFreezeFramesOnTheirPixel) {
    layout.fillTrimAlpha = true;
    delegate.frameImage = solidImage(30, 40);
    delegate.freezeImage = solidImage(13, 20);
    delegate.marks = std::vector<MarkInfo>{trimRecord(100, 300), freezeRecord(150)};
    const auto ops = paint();
    const auto dim = only(ops, Part::Dim);
    ASSERT_EQ(dim.size(), 2u);
    EXPECT_EQ(dim[0].rect, QRectF(17, 15, 100, 53));
    EXPECT_EQ(dim[1].rect, QRectF(317, 15, 500, 53));
    const auto freeze = only(ops, Part::Freeze);
    ASSERT_EQ(freeze.size(), 1u);
    EXPECT_EQ(freeze[0].rect, QRectF(161, 48, 13, 20));

    // Outside the visible rect (grown by a point): neither is drawn.
    const auto far = paint(QRectF(2000, 0, 834, 77), QRectF(0, 0, 4000, 77));
    EXPECT_TRUE(only(far, Part::Freeze).empty());
    EXPECT_TRUE(only(far, Part::TrimFrame).empty());
}

TEST_F(PaintPlanTest, TheTipCentresItsTextOrPutsItAfterTheImage) {
    delegate.thumbs = false;
    delegate.tipText = QStringLiteral("Import");  // 42 x 10
    delegate.dash = true;
    auto ops = paint();
    auto text = only(ops, Part::TipText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].rect, QRectF(396, 33.5, 92, 10));
    const auto frame = only(ops, Part::TipFrame);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].rect, QRectF(17.5, 10.5, 800, 63));
    EXPECT_EQ(frame[0].color, QColor(115, 115, 115));
    EXPECT_TRUE(only(ops, Part::Thumb).empty());

    delegate.tipImage = solidImage(40, 30);
    ops = paint();
    const auto image = only(ops, Part::TipImage);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_DOUBLE_EQ(image[0].rect.x(), 794.0 / 3);
    EXPECT_DOUBLE_EQ(image[0].rect.y(), 23.5);
    text = only(ops, Part::TipText);
    EXPECT_DOUBLE_EQ(text[0].rect.x(), 794.0 / 3 + 50);
}

TEST(FilmStripPaintPlan, WithoutADelegateNothingIsDrawn) {
    FilmStripPaintRecorder rec = fixedRecorder();
    paintFilmStrip(FilmStripLayout(), QRectF(0, 0, 300, 80), QRectF(0, 0, 300, 80), nullptr, rec);
    EXPECT_TRUE(rec.ops().empty());
}
