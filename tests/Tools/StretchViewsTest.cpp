/*
 * Checks the image-stretching controls by rendering them into images and reading back single
 * pixels. It covers the stretch view's fill without an image and its two three-part modes, and the
 * button cell's piece rectangles for wide, narrow and even-width cases. It also covers the
 * background view's default and stored colours, the image button's alternate title, colour and
 * image, and a saved screenshot of a stretched face next to two small image buttons.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "Tools/ControlArtwork.h"
#include "Tools/CustomButtonCell.h"
#include "Tools/CustomStretchView.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/ToolsTestSupport.h"

// NinePart is the default mode. With no image, the red fill lands only inside the 10x10 region
// handed to render, so a point outside it keeps the white of the target image.
TEST(CustomStretchView, WithoutImageFillsOnlyTheDirtyRectRed) {
    CustomStretchView view;
    view.resize(40, 30);
    EXPECT_EQ(view.drawType, CustomStretchView::StretchType::NinePart);
    QImage out = solidImage(40, 30, Qt::white);
    view.render(&out, QPoint(), QRegion(0, 0, 10, 10));
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(20, 20), QColor(Qt::white));
}

TEST(CustomStretchView, DrawsEachModeUpTheRightWay) {
    // Red bottom row, blue top row in y-up terms.
    QImage src = solidImage(5, 5, Qt::green);
    // Row 4 is the bottom row in Qt's top-down rows and row 0 the top, so the checks below show
    // whether the image is drawn unflipped.
    for (int x = 0; x < 5; ++x) {
        src.setPixelColor(x, 4, Qt::red);
        src.setPixelColor(x, 0, Qt::blue);
    }
    CustomStretchView view;
    view.resize(40, 30);
    view.setImage(src);
    view.drawType = CustomStretchView::StretchType::VerticalThreePart;
    QImage out = solidImage(40, 30, Qt::white);
    // An empty region makes render use the whole widget. Passing only DrawChildren drops
    // DrawWindowBackground, so only the view's own painting reaches the white image.
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(out.pixelColor(2, 29), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(2, 0), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(2, 15), QColor(Qt::green));
    // Vertical three-part stretches only the height. The 5-pixel-wide image stays 5 wide at the
    // left, so x 20 is never painted.
    EXPECT_EQ(out.pixelColor(20, 15), QColor(Qt::white)) << "keeps the image's width";

    view.drawType = CustomStretchView::StretchType::HorizontalThreePart;
    out.fill(Qt::white);
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    // Horizontal three-part keeps the image's 5-pixel height at the bottom edge: row 29 gets the
    // red bottom row, and y 10 lies above the drawn strip.
    EXPECT_EQ(out.pixelColor(20, 29), QColor(Qt::red)) << "stands on the bottom edge";
    EXPECT_EQ(out.pixelColor(20, 10), QColor(Qt::white));
}

TEST(CustomButtonCell, PiecesWithTheCellsOwnCapRule) {
    const QRectF f(0, 0, 100, 24);
    // Arguments are the image width, the visible rect and the bounds. Width 21 gives 10-wide caps
    // and a 1-wide middle source at x 10. That middle is drawn from 9 to 91, overlapping each cap
    // by one point so no gap shows, and the right cap's source starts at 11.
    auto p = CustomButtonCell::threePartPieces(21, f, f);
    ASSERT_EQ(p.size(), 3u);
    expectPiece(p[0], QRectF(0, 0, 10, 24), QRectF(0, 0, 10, 24));
    expectPiece(p[1], QRectF(10, 0, 1, 24), QRectF(9, 0, 82, 24));
    expectPiece(p[2], QRectF(11, 0, 10, 24), QRectF(90, 0, 10, 24));

    // Narrow frame: caps squeezed to 7, middle 1 wide drawn 3 wide.
    const QRectF narrow(0, 0, 15, 24);
    // A 15-wide frame cannot hold two 10-wide caps, so each becomes 7. The middle still overlaps
    // both caps by one point, from 6 to 9, and the right cap starts at 8.
    p = CustomButtonCell::threePartPieces(21, narrow, narrow);
    EXPECT_EQ(p[0].destination, QRectF(0, 0, 7, 24));
    EXPECT_EQ(p[1].destination, QRectF(6, 0, 3, 24));
    EXPECT_EQ(p[2].destination, QRectF(8, 0, 7, 24));

    // Even width: ci 4.5, middle source from 4.5 to 5.5; bounds y is not used.
    p = CustomButtonCell::threePartPieces(10, QRectF(5, 7, 60, 20), QRectF(5, 7, 60, 20));
    EXPECT_EQ(p[1].source, QRectF(4.5, 0, 1, 20));
    EXPECT_EQ(p[0].destination, QRectF(5, 0, 4.5, 20));

    // A visible rect that misses the right cap skips it.
    p = CustomButtonCell::threePartPieces(21, QRectF(0, 0, 30, 24), f);
    EXPECT_EQ(p.size(), 2u);
}

// With no colour stored the view paints grey 229. Storing nullopt clears the stored colour and
// brings the grey back.
TEST(QLBackgroundView, DefaultGreyAndStoredColour) {
    QLBackgroundView view;
    view.resize(10, 10);
    QImage out = solidImage(10, 10, Qt::white);
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(out.pixelColor(5, 5), QColor(229, 229, 229));
    view.setBackgroundColor(QColor(10, 20, 30));
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(out.pixelColor(5, 5), QColor(10, 20, 30));
    view.setBackgroundColor(std::nullopt);
    EXPECT_FALSE(view.backgroundColor().has_value());
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(out.pixelColor(5, 5), QColor(229, 229, 229));
}

TEST(ImageButton, ShowsAlternateTitleColourAndImageWhilePressedOrChecked) {
    ImageButton button;
    button.resize(90, 24);
    button.setTitle("Export");
    button.setAlternateTitle("Exporting");
    button.setTitleColor(QColor(255, 255, 255));
    button.setAlternateTitleColor(QColor(10, 10, 10));
    button.setImage(ControlArtwork::image("popupbutton_nor"));
    button.setAlternateImage(ControlArtwork::image("popupbutton_down"));

    EXPECT_EQ(button.shownTitle(), "Export");
    EXPECT_EQ(button.shownTitleColor(), QColor(255, 255, 255));
    // Being pressed switches the title, its colour and the image to their alternates.
    button.setDown(true);
    EXPECT_EQ(button.shownTitle(), "Exporting");
    EXPECT_EQ(button.shownTitleColor(), QColor(10, 10, 10));
    EXPECT_EQ(button.shownImage(), ControlArtwork::image("popupbutton_down"));
    button.setDown(false);

    button.setCheckable(true);
    button.setChecked(true);
    // A checked checkable button shows the alternates as well, not only a pressed one.
    EXPECT_TRUE(button.showsAlternate());
    button.setAlternateTitle("");
    EXPECT_EQ(button.shownTitle(), "Export") << "an empty alternate falls back";
}

TEST(Buttons, Screenshot) {
    QWidget panel;
    panel.resize(240, 40);
    panel.setStyleSheet("background: rgb(238,238,238)");
    CustomButtonCell stretched(&panel);
    stretched.setGeometry(10, 8, 120, 24);
    stretched.setImage(ControlArtwork::image("popupbutton_nor"));
    stretched.setTitle("Stretched");
    ImageButton up(&panel), down(&panel);
    up.setGeometry(150, 8, 15, 10);
    up.setImage(ControlArtwork::image("upButton"));
    down.setGeometry(150, 20, 15, 10);
    down.setImage(ControlArtwork::image("downButton_hot"));
    // The screenshot is saved at three times the size for these small controls, but the returned
    // image is at scale 1, so pixel positions match the panel's geometry.
    const QImage shot = saveScreenshot(panel, "buttons", 3);
    // The face is stretched over the whole 120 points: its frame colour shows at both ends.
    EXPECT_NE(shot.pixelColor(11, 20), QColor(238, 238, 238));
    // x 11 and x 128 lie one and two points inside the stretched cell's 10 to 130 span, so a face
    // stretched over the full width puts non-background colour at both.
    EXPECT_NE(shot.pixelColor(128, 20), QColor(238, 238, 238));
}
