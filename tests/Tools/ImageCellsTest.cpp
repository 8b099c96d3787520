/*
 * Tests for the image-drawn slider, mark slider, checkbox, radio and combo box cells. Static
 * geometry helpers are checked against a 200 x 21 horizontal slider metric with a 15-wide knob.
 * Rendered pixels check the track fill, the tick marks and the combo image. A panel screenshot
 * checks knob positions, checked-state artwork and title drawing.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>

#include "Tools/ControlArtwork.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomComboBoxCell.h"
#include "Tools/QLCustomMarkSliderCell.h"
#include "Tools/QLCustomRadioCell.h"
#include "Tools/QLCustomSliderCell.h"
#include "Tools/ToolsTestSupport.h"

using Metrics = QLCustomSliderCell::Metrics;

namespace {

// A 200 x 21 slider whose knob rectangle (15 wide) starts at `knobX`.
Metrics horizontal(double knobX) {
    // Track and cell share the origin and height. Only the knob's x varies between tests.
    Metrics m;
    m.track = QRectF(0, 0, 200, 21);
    m.knob = QRectF(knobX, 0, 15, 21);
    m.knobWidth = 15;
    m.cellHeight = 21;
    return m;
}

}  // namespace

TEST(QLCustomSliderCell, TrackStripAndPieces) {
    // Knob image 13 wide: inset trunc((15 - 13) / 2) = 1; 5-high track centred: near(8) = 8.
    const QRectF strip = QLCustomSliderCell::horizontalTrackStrip(horizontal(0), 13, 5);
    EXPECT_EQ(strip, QRectF(1, 8, 198, 5));
    // Source 11 wide: 5-column caps and a centre column at x 5. The left cap lands at x 1 and the
    // right cap at 1 + 198 - 5 = 194. The column stretches over 198 - 5 - 5 = 188.
    const auto p = QLCustomSliderCell::stripPieces({11, 5}, strip, true);
    EXPECT_EQ(p[0].destination, QRectF(1, 8, 5, 5));
    expectPiece(p[1], QRectF(5, 0, 1, 5), QRectF(6, 8, 188, 5));
    expectPiece(p[2], QRectF(6, 0, 5, 5), QRectF(194, 8, 5, 5));
    // Odd leftover height rounds half away from zero: (20 - 5) / 2 = 7.5 -> 8.
    Metrics even = horizontal(0);
    even.cellHeight = 20;
    EXPECT_EQ(QLCustomSliderCell::horizontalTrackStrip(even, 13, 5).y(), 8);
}

// Only the left cap and the stretched column are returned; the fill has no right cap. The column
// covers 56.5 - 5 = 51.5 points.
TEST(QLCustomSliderCell, FillEndsAtTheKnobCentre) {
    // Knob at 50: centre 57.5; fill from x 1 over 56.5 points.
    auto p = QLCustomSliderCell::horizontalFillPieces(horizontal(50), 13, {11, 5});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].destination, QRectF(1, 8, 5, 5));
    expectPiece(p[1], QRectF(5, 0, 1, 5), QRectF(6, 8, 51.5, 5));

    // Knob centre at or before the strip start: no fill.
    EXPECT_TRUE(QLCustomSliderCell::horizontalFillPieces(horizontal(-6.5), 13, {11, 5}).empty());
    // Fill width 1: the left piece is 0 wide, the column covers the one point.
    p = QLCustomSliderCell::horizontalFillPieces(horizontal(-5.5), 13, {11, 5});
    EXPECT_EQ(p[0].destination.width(), 0);
    EXPECT_EQ(p[1].destination, QRectF(1, 8, 1, 5));
}

TEST(QLCustomSliderCell, KnobPlacementAndTickMarks) {
    // x is the knob's 50 plus the 1-point inset. y is 21 - 4 - 13 = 4.
    EXPECT_EQ(QLCustomSliderCell::horizontalKnobOrigin(horizontal(50), {13, 13}),
              QPointF(51, 4));  // 21 - near(4) - 13
    // Flipped, the knob rectangle moves down 2 and grows 2 taller; unflipped, it is unchanged.
    EXPECT_EQ(QLCustomSliderCell::knobRectFlipped({10, 0, 15, 21}, true), QRectF(10, 2, 15, 23));
    EXPECT_EQ(QLCustomSliderCell::knobRectFlipped({10, 0, 15, 21}, false), QRectF(10, 0, 15, 21));

    // The setters do not keep these values: the cell reads back Small and Below.
    QLCustomSliderCell slider;
    slider.setControlSize(QLCustomSliderCell::ControlSize::Regular);
    slider.setTickMarkPosition(QLCustomSliderCell::TickMarkPosition::Above);
    EXPECT_EQ(slider.controlSize(), QLCustomSliderCell::ControlSize::Small);
    EXPECT_EQ(slider.tickMarkPosition(), QLCustomSliderCell::TickMarkPosition::Below);
}

TEST(QLCustomSliderCell, PixelsFillOnlyWhenEnabledWithoutTicks) {
    QLCustomSliderCell slider;
    slider.resize(200, 21);
    slider.setRange(0, 100);
    slider.setValue(50);
    // The fill colour is sampled from the filled-track artwork. At value 50 of 0..100, x 40 lies
    // inside the fill.
    const QColor fillColour = ControlArtwork::image("slider-track-pos-image").pixelColor(5, 2);
    auto at = [&](int x, int y) {
        QImage out = solidImage(200, 21, Qt::white);
        slider.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
        return out.pixelColor(x, y);
    };
    EXPECT_EQ(at(40, 10), fillColour);
    // Disabled, or with tick marks, the same pixel is not fill-coloured.
    slider.setEnabled(false);
    EXPECT_NE(at(40, 10), fillColour);
    slider.setEnabled(true);
    slider.setNumberOfTickMarks(3);
    EXPECT_NE(at(40, 10), fillColour);
    // The pixel at (7, 16) is expected white where the first tick mark is drawn.
    EXPECT_EQ(at(7, 16), QColor(Qt::white)) << "first tick mark";
}

// Ticks at x 0, 50 and 100. The knob centre is 70, so the last tick at or before it is at 50,
// whose centre 50.5 becomes the knob centre. That puts the knob's x at 40.5.
TEST(QLCustomMarkSliderCell, KnobSnapsToLastTickAtOrBeforeItsCentre) {
    const std::vector<QRectF> ticks = {{0, 0, 1, 4}, {50, 0, 1, 4}, {100, 0, 1, 4}};
    const QRectF knob(60, 0, 20, 20);  // centre 70
    const double x = QLCustomMarkSliderCell::snappedKnobX(knob, ticks, false);
    EXPECT_DOUBLE_EQ(x + 10, 50.5);
    // With the flag set, or with no ticks, the knob keeps its x of 60.
    EXPECT_DOUBLE_EQ(QLCustomMarkSliderCell::snappedKnobX(knob, ticks, true), 60);
    EXPECT_DOUBLE_EQ(QLCustomMarkSliderCell::snappedKnobX(knob, {}, false), 60);

    // A mark slider starts with no images of its own.
    QLCustomMarkSliderCell mark;
    EXPECT_TRUE(mark.knobNormalImage().isNull()) << "its owner supplies the images";
    EXPECT_TRUE(mark.sliderTrackImage().isNull());
}

// The box image follows the checked state. Clearing the off image leaves no box image, so the cell
// falls back to the platform box.
TEST(QLCustomCheckboxCell, ImagesByStateAndPlatformBoxWhenOneIsMissing) {
    QLCustomCheckboxCell box;
    EXPECT_EQ(box.boxImage(), ControlArtwork::image("custom_chk_off"));
    box.setChecked(true);
    EXPECT_EQ(box.boxImage(), ControlArtwork::image("custom_chk_on"));
    box.setChkOffImage(QImage());
    EXPECT_TRUE(box.boxImage().isNull());

    QLCustomRadioCell radio;
    EXPECT_EQ(radio.dotImage(), ControlArtwork::image("custom_radio_off"));
    radio.setChecked(true);
    EXPECT_EQ(radio.dotImage(), ControlArtwork::image("custom_radio_on"));
}

// The 3 x 3 red image is stretched over the cell width less 4 points, 56. So x 55 is red and x 57
// is not.
TEST(QLCustomComboBoxCell, ImageCoversAllButTheLastFourPoints) {
    QLCustomComboBoxCell combo;
    combo.resize(60, 22);
    combo.setImage(solidImage(3, 3, Qt::red));
    QImage out = solidImage(60, 22, Qt::white);
    combo.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(out.pixelColor(55, 11), QColor(Qt::red));
    EXPECT_NE(out.pixelColor(57, 11), QColor(Qt::red));
}

// Two sliders with plain grey track and red knob images. One is at 35 of 0..100; the other has 5
// tick marks and value 99. Below them are a checked checkbox and a checked radio, all laid out in
// one panel and saved as the "slider" screenshot.
TEST(ImageCells, PanelShowsKnobsAtTheirValuesAndTheCheckedStates) {
    QWidget panel;
    panel.setStyleSheet("QWidget { background: rgb(238,238,238) }");
    auto* layout = new QVBoxLayout(&panel);
    const QColor knobColour(200, 30, 30);
    auto* slider = new QLCustomSliderCell(&panel);
    slider->setRange(0, 100);
    slider->setValue(35);
    slider->setFixedHeight(21);
    auto* ticks = new QLCustomSliderCell(&panel);
    ticks->setNumberOfTickMarks(5);
    ticks->setValue(99);
    ticks->setFixedHeight(21);
    for (QLCustomSliderCell* s : {slider, ticks}) {
        s->setSliderTrackImage(solidImage(6, 5, QColor(120, 120, 120)));
        s->setKnobNormalImage(solidImage(15, 21, knobColour));
    }
    auto* check = new QLCustomCheckboxCell(&panel);
    check->setText("Stabilise");
    check->setChecked(true);
    auto* radio = new QLCustomRadioCell(&panel);
    radio->setText("Fast");
    radio->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(slider), static_cast<QWidget*>(ticks),
                       static_cast<QWidget*>(check), static_cast<QWidget*>(radio)})
        layout->addWidget(w);
    panel.resize(220, 130);
    const QImage shot = saveScreenshot(panel, "slider", 2);

    // Each knob sits at its value: 35 of 100 left of the middle, 99 at the right end.
    const auto knobCentre = [&](QLCustomSliderCell* s) {
        // The knob centre from the cell's own metrics, mapped into panel coordinates to sample the
        // screenshot.
        return s->mapTo(&panel, s->metrics().knob.center().toPoint());
    };
    EXPECT_EQ(shot.pixelColor(knobCentre(slider)), knobColour);
    EXPECT_EQ(shot.pixelColor(knobCentre(ticks)), knobColour);
    EXPECT_LT(knobCentre(slider).x(), slider->width() / 2);
    EXPECT_GT(knobCentre(ticks).x(), ticks->width() * 3 / 4);
    // Near the right end of the 35-valued slider there is no knob.
    EXPECT_NE(shot.pixelColor(slider->mapTo(&panel, QPoint(slider->width() - 4, 10))), knobColour);

    // The checked cells show their on-artwork: the indicator changes when the state does, and
    // the title is drawn after it.
    for (StateImageButton* cell :
         {static_cast<StateImageButton*>(check), static_cast<StateImageButton*>(radio)}) {
        // The indicator zone is the left `kIndicatorZoneWidth` points of the cell; the title is
        // drawn to its right.
        const QRect indicator(0, 0, StateImageButton::kIndicatorZoneWidth, cell->height());
        const QImage on = cell->grab(indicator).toImage();
        cell->setChecked(false);
        const QImage off = cell->grab(indicator).toImage();
        EXPECT_NE(on, off) << cell->text().toStdString();
        const QImage title =
            cell->grab(QRect(StateImageButton::kIndicatorZoneWidth, 0,
                             cell->width() - StateImageButton::kIndicatorZoneWidth, cell->height()))
                .toImage();
        // The title counts as drawn if any pixel right of the indicator has lightness below 128.
        bool drawn = false;
        for (int y = 0; y < title.height() && !drawn; ++y)
            for (int x = 0; x < title.width() && !drawn; ++x)
                drawn = title.pixelColor(x, y).lightness() < 128;
        EXPECT_TRUE(drawn) << cell->text().toStdString();
    }
}
