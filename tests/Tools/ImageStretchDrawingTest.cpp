#include <gtest/gtest.h>

#include <QPainter>

#include "Tools/ImageStretchDrawing.h"
#include "Tools/ToolsTestSupport.h"

TEST(ImageStretchDrawing, CapsOfOddAndEvenLengths) {
    EXPECT_EQ(stretchLowCap(11), 5);
    EXPECT_EQ(stretchHighCap(11), 5);
    EXPECT_EQ(stretchLowCap(10), 4);
    EXPECT_EQ(stretchHighCap(10), 5);
    EXPECT_EQ(stretchLowCap(0), 0) << "-1 halved is 0";
    EXPECT_EQ(stretchLowCap(10.7), 4) << "integer part first";
    EXPECT_DOUBLE_EQ(stretchHighCap(10.7), 5.7) << "right cap from the real width";
}

TEST(ImageStretchDrawing, NinePartElevenByElevenInBounds) {
    const QRectF b(0, 0, 100, 40);
    auto p = ninePartPieces({11, 11}, b, b);
    ASSERT_EQ(p.size(), 9u);
    expectPiece(p[0], {0, 0, 5, 5}, {0, 0, 5, 5});
    expectPiece(p[1], {5, 0, 1, 5}, {5, 0, 90, 5});
    expectPiece(p[4], {5, 5, 1, 1}, {5, 5, 90, 30});
    expectPiece(p[8], {6, 6, 5, 5}, {95, 35, 5, 5});

    // Moved bounds move every piece.
    const QRectF moved(20, 30, 100, 40);
    p = ninePartPieces({11, 11}, moved, moved);
    expectPiece(p[1], {5, 0, 1, 5}, {25, 30, 90, 5});
    expectPiece(p[2], {6, 0, 5, 5}, {115, 30, 5, 5});
    expectPiece(p[6], {0, 6, 5, 5}, {20, 65, 5, 5});
}

TEST(ImageStretchDrawing, NinePartTenByTenStretchesColumnAndRowFour) {
    const QRectF b(0, 0, 100, 40);
    auto p = ninePartPieces({10, 10}, b, b);
    expectPiece(p[0], {0, 0, 4, 4}, {0, 0, 4, 4});
    expectPiece(p[4], {4, 4, 1, 1}, {4, 4, 91, 31});
    expectPiece(p[8], {5, 5, 5, 5}, {95, 35, 5, 5});
}

TEST(ImageStretchDrawing, NinePartClipsStretchedPiecesToVisibleRect) {
    auto p = ninePartPieces({11, 11}, {0, 0, 50, 40}, {0, 0, 100, 40});
    expectPiece(p[1], {5, 0, 1, 5}, {5, 0, 45, 5});
    expectPiece(p[7], {5, 6, 1, 5}, {5, 35, 45, 5});
    expectPiece(p[4], {5, 5, 1, 1}, {5, 5, 45, 30});
    expectPiece(p[2], {6, 0, 5, 5}, {95, 0, 5, 5});  // corners whole
    expectPiece(p[8], {6, 6, 5, 5}, {95, 35, 5, 5});

    // A visible strip at the very bottom misses the centre: the centre is the zero rectangle.
    p = ninePartPieces({11, 11}, {0, 0, 100, 4}, {0, 0, 100, 40});
    EXPECT_EQ(p[4].destination, QRectF());
    expectPiece(p[6], {0, 6, 5, 5}, {0, 35, 5, 5});
}

TEST(ImageStretchDrawing, ImageAsLargeAsBoundsIsDrawnWhole) {
    struct Case {
        QSizeF image;
        QRectF bounds;
    } cases[] = {
        {{100, 5}, {0, 0, 100, 40}}, {{11, 40}, {0, 0, 100, 40}}, {{200, 80}, {3, 4, 100, 40}}};
    for (const auto& c : cases) {
        const auto p = ninePartPieces(c.image, {0, 0, 10, 10}, c.bounds);
        ASSERT_EQ(p.size(), 1u);
        expectPiece(p[0], QRectF(QPointF(0, 0), c.image), c.bounds);
    }
    const auto tall = threePartPieces({11, 30}, {0, 0, 50, 20}, {0, 0, 50, 20}, false);
    ASSERT_EQ(tall.size(), 1u);
    expectPiece(tall[0], {0, 0, 11, 30}, {0, 0, 50, 20});
}

TEST(ImageStretchDrawing, ThreePartAlongXKeepsImageHeightOnBottomEdge) {
    auto p = threePartPieces({9, 6}, {0, 0, 50, 20}, {0, 0, 50, 20}, true);
    ASSERT_EQ(p.size(), 3u);
    expectPiece(p[0], {0, 0, 4, 6}, {0, 0, 4, 6});
    expectPiece(p[1], {4, 0, 1, 6}, {4, 0, 42, 6});
    expectPiece(p[2], {5, 0, 4, 6}, {46, 0, 4, 6});

    p = threePartPieces({9, 6}, {10, 5, 50, 20}, {10, 5, 50, 20}, true);
    EXPECT_EQ(p[0].destination, QRectF(10, 5, 4, 6));
    EXPECT_EQ(p[1].destination, QRectF(14, 5, 42, 6));
    EXPECT_EQ(p[2].destination, QRectF(56, 5, 4, 6));

    // A visible rect beside the middle leaves it empty (not drawn).
    p = threePartPieces({9, 6}, {200, 0, 10, 10}, {0, 0, 50, 20}, true);
    EXPECT_FALSE(p[1].destination.width() > 0);
}

TEST(ImageStretchDrawing, ThreePartAlongYKeepsImageWidthOnLeftEdge) {
    auto p = threePartPieces({6, 9}, {0, 0, 20, 50}, {0, 0, 20, 50}, false);
    expectPiece(p[0], {0, 0, 6, 4}, {0, 0, 6, 4});
    expectPiece(p[1], {0, 4, 6, 1}, {0, 4, 6, 42});
    expectPiece(p[2], {0, 5, 6, 4}, {0, 46, 6, 4});
}

TEST(ImageStretchDrawing, ThreePartMakerPieces) {
    EXPECT_TRUE(threePartMakerPieces({11, 24}, {0, 0}, true, 1).empty());
    EXPECT_FALSE(stretchableImageForThreePart(solidImage(11, 24, Qt::red), {0, 0}, true, 1));

    auto p = threePartMakerPieces({11, 24}, {100, 24}, true, 1.0);
    expectPiece(p[0], {0, 0, 5, 24}, {0, 0, 5, 24});
    expectPiece(p[1], {5, 0, 1, 24}, {5, 0, 90, 24});
    expectPiece(p[2], {6, 0, 5, 24}, {95, 0, 5, 24});

    // A 10-wide source: left cap 4; the 5-wide right piece lands in the last 4 points.
    p = threePartMakerPieces({10, 24}, {100, 24}, true, 1.9);
    expectPiece(p[0], {0, 0, 4, 24}, {0, 0, 4, 24});
    expectPiece(p[2], {5, 0, 5, 24}, {96, 0, 4, 24});

    // Along y the axes swap and the width is scaled to the target.
    p = threePartMakerPieces({20, 11}, {40, 100}, false, 1);
    expectPiece(p[1], {0, 5, 20, 1}, {0, 5, 40, 90});
    expectPiece(p[2], {0, 6, 20, 5}, {0, 95, 40, 5});
}

TEST(ImageStretchDrawing, NinePartInsetRectsAreYUp) {
    const auto r = ninePartInsetRects({0, 0, 40, 30}, QMarginsF(3, 2, 4, 5));  // l t r b
    EXPECT_EQ(r[0], QRectF(0, 28, 3, 2));   // top-left at the top in y-up
    EXPECT_EQ(r[4], QRectF(3, 5, 33, 23));  // centre
    EXPECT_EQ(r[8], QRectF(36, 0, 4, 5));   // bottom-right
}

// Pixel checks: a three-colour image (red bottom row, blue top row, green between) drawn
// nine-part must keep red at the bottom of the view, and a piece that clips to nothing must
// not appear at the image's natural size.
TEST(ImageStretchDrawing, PixelsKeepYUpAndSkipEmptyPieces) {
    QImage src = solidImage(3, 3, Qt::green);
    for (int x = 0; x < 3; ++x) {
        src.setPixelColor(x, 2, Qt::red);   // bottom row in y-up (last row in memory)
        src.setPixelColor(x, 0, Qt::blue);  // top row
    }
    QImage view = solidImage(30, 20, Qt::white);
    {
        QPainter p(&view);
        drawImage9PartInVisibleRect(p, 20, {0, 0, 30, 20}, {0, 0, 30, 20}, src);
    }
    EXPECT_EQ(view.pixelColor(15, 19), QColor(Qt::red)) << "bottom row at the bottom";
    EXPECT_EQ(view.pixelColor(15, 0), QColor(Qt::blue)) << "top row at the top";
    EXPECT_EQ(view.pixelColor(15, 10), QColor(Qt::green));

    // Middle column green, the rest red. The visible rect (one point at the left) ends before
    // the bottom edge strip starts, so the strip's clipped width is negative: Qt would draw it
    // at the source's natural width, a green column at x 2.
    QImage cols = solidImage(5, 5, Qt::red);
    for (int y = 0; y < 5; ++y)
        cols.setPixelColor(2, y, Qt::green);
    QImage clipped = solidImage(30, 20, Qt::white);
    {
        QPainter p(&clipped);
        drawImage9PartInVisibleRect(p, 20, {0, 0, 1, 20}, {0, 0, 30, 20}, cols);
    }
    EXPECT_EQ(clipped.pixelColor(1, 19), QColor(Qt::red)) << "corner drawn whole";
    EXPECT_EQ(clipped.pixelColor(29, 0), QColor(Qt::red)) << "far corner drawn whole";
    EXPECT_EQ(clipped.pixelColor(2, 19), QColor(Qt::white)) << "empty strip not drawn";
    EXPECT_EQ(clipped.pixelColor(2, 0), QColor(Qt::white));
}

TEST(ImageStretchDrawing, MadeImageStretchesOnlyTheMiddle) {
    QImage src = solidImage(11, 4, Qt::green);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x)
            src.setPixelColor(x, y, Qt::red);
        for (int x = 6; x < 11; ++x)
            src.setPixelColor(x, y, Qt::blue);
    }
    auto made = stretchableImageForThreePart(src, {60, 8}, true, 1);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), QSize(60, 8));
    EXPECT_EQ(made->pixelColor(4, 7), QColor(Qt::red));
    EXPECT_EQ(made->pixelColor(5, 0), QColor(Qt::green));
    EXPECT_EQ(made->pixelColor(54, 4), QColor(Qt::green));
    EXPECT_EQ(made->pixelColor(55, 4), QColor(Qt::blue));

    QImage nine = stretchableImageWithSize(solidImage(9, 9, Qt::red), {30, 20}, {2, 2, 2, 2});
    EXPECT_EQ(nine.size(), QSize(30, 20));
    EXPECT_EQ(nine.pixelColor(15, 10), QColor(Qt::red));
}
