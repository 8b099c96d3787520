// The integer slider: its geometry both ways, the silent value setter, announced read-backs from
// the knob, the mouse, the arrow keys and the disabled state.
#include "ViewController/TuningColor/VekSilderView.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

namespace {

using Range = SliderRangeType;

// A slider 112 wide (travel 100) in a parent, counting its "intValue" notices.
struct SliderFixture {
    explicit SliderFixture(int width = 112) {
        parent.resize(300, 60);
        slider = new VekSilderView(QRect(10, 10, width, 20), &parent);
        QObject::connect(slider, &VekSilderView::intValueWillChange, [this] { ++will; });
        QObject::connect(slider, &VekSilderView::intValueDidChange, [this] {
            ++did;
            announced.push_back(slider->intValue());
        });
    }
    double knobX() const { return slider->knobView()->frameOrigin().x(); }
    QWidget parent;
    VekSilderView* slider = nullptr;
    int will = 0;
    int did = 0;
    std::vector<int64_t> announced;
};

}  // namespace

TEST(VekSilderGeometry, PositionsAndReadBackOverBothRanges) {
    struct Case {
        Range range;
        double v;
        double travel;
        double x;
    };
    const Case cases[] = {
        {Range::kSliderMax100ToMin0, 0, 100, 0},
        {Range::kSliderMax100ToMin0, 37, 100, 37},
        {Range::kSliderMax100ToMin0, 100, 148, 148},
        {Range::kSliderMax100ToMin_100, -100, 148, 0},
        {Range::kSliderMax100ToMin_100, 0, 148, 74},
        {Range::kSliderMax100ToMin_100, 100, 148, 148},
        {Range::kSliderMax100ToMin_100, -1, 148, 73.26},
        {Range::kSliderMax100ToMin_100, 1, 148, 74.74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_NEAR(VekSilderView::positionOfValue(c.v, c.range, c.travel), c.x, 1e-9);
    }
    // Every value read back from its own position comes back (truncation toward zero may only
    // move it one step toward 0 where the double lands just short).
    for (const Range range : {Range::kSliderMax100ToMin0, Range::kSliderMax100ToMin_100})
        for (const double travel : {100.0, 148.0, 37.5})
            for (int v = range == Range::kSliderMax100ToMin0 ? 0 : -100; v <= 100; ++v) {
                const int64_t back = VekSilderView::valueAtPosition(
                    VekSilderView::positionOfValue(v, range, travel), range, travel);
                EXPECT_LE(std::abs(back - v), 1) << v << " over " << travel;
                EXPECT_LE(std::abs(back), std::abs(v));
            }
    // Outside the travel the value is limited; inside it truncates toward zero.
    EXPECT_EQ(VekSilderView::valueAtPosition(-5, Range::kSliderMax100ToMin0, 100), 0);
    EXPECT_EQ(VekSilderView::valueAtPosition(130, Range::kSliderMax100ToMin_100, 100), 100);
    EXPECT_EQ(VekSilderView::valueAtPosition(49.6, Range::kSliderMax100ToMin_100, 100), 0);
    EXPECT_EQ(VekSilderView::valueAtPosition(48.9, Range::kSliderMax100ToMin_100, 100), -2);
}

TEST(VekSilder, ValueSetterLimitsAndStaysSilent) {
    SliderFixture f;
    struct Case {
        Range range;
        int64_t written;
        int64_t held;
        double x;
    };
    const Case cases[] = {
        {Range::kSliderMax100ToMin0, 150, 100, 100}, {Range::kSliderMax100ToMin0, -5, 0, 0},
        {Range::kSliderMax100ToMin0, 42, 42, 42},    {Range::kSliderMax100ToMin_100, -150, -100, 0},
        {Range::kSliderMax100ToMin_100, 50, 50, 75},
    };
    for (const Case& c : cases) {
        if (f.slider->valueRangeType() != c.range)
            f.slider->setValueRangeType(c.range);
        f.will = f.did = 0;
        f.slider->setIntValue(c.written);
        EXPECT_EQ(f.slider->intValue(), c.held) << c.written;
        EXPECT_DOUBLE_EQ(f.knobX(), c.x) << c.written;
        EXPECT_EQ(f.will + f.did, 0) << "a write by code is not announced";
    }
}

TEST(VekSilder, RangeChangeCentresTheKnobAndAnnouncesZero) {
    SliderFixture f;
    f.slider->setIntValue(30);
    f.slider->setValueRangeType(Range::kSliderMax100ToMin_100);
    EXPECT_DOUBLE_EQ(f.knobX(), 50);
    EXPECT_DOUBLE_EQ(f.slider->knobView()->frameOrigin().y(), 4);  // (20 - 12) / 2
    EXPECT_EQ(f.announced, std::vector<int64_t>{0});
    EXPECT_EQ(f.will, 1);
}

TEST(VekSilder, ArrowKeysStepAndAlwaysAnnounce) {
    SliderFixture f;
    f.slider->setIntValue(99);
    QTest::keyClick(f.slider, Qt::Key_Right);
    QTest::keyClick(f.slider, Qt::Key_Right);  // at the limit: still announced
    QTest::keyClick(f.slider, Qt::Key_Left);
    QTest::keyClick(f.slider, Qt::Key_A);  // consumed, no effect
    EXPECT_EQ(f.announced, (std::vector<int64_t>{100, 100, 99}));
    EXPECT_EQ(f.will, 3);
    EXPECT_DOUBLE_EQ(f.knobX(), 99);
}

TEST(VekSilder, ClicksOnTheTrackAndDragsPinTheKnobInsideItsTravel) {
    SliderFixture f;
    f.parent.show();
    f.slider->setValueRangeType(Range::kSliderMax100ToMin_100);
    f.announced.clear();

    // 3 points from the left edge: centred under the press would be -3, so the knob goes to 0.
    QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(3, 10));
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(3, 10));
    EXPECT_DOUBLE_EQ(f.knobX(), 0);
    EXPECT_EQ(f.slider->intValue(), -100);
    // Near the right edge: the end of the travel.
    QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(110, 10));
    EXPECT_DOUBLE_EQ(f.knobX(), 100);
    EXPECT_EQ(f.slider->intValue(), 100);
    // Dragging on past the left end pins the knob at 0.
    QTest::mouseMove(f.slider, QPoint(-300, 10));
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(-300, 10));
    EXPECT_DOUBLE_EQ(f.knobX(), 0);
    EXPECT_EQ(f.slider->intValue(), -100);
    EXPECT_EQ(f.announced.front(), -100);
    EXPECT_EQ(f.announced.back(), -100);

    // A press on the knob itself does not move it; the drag that follows does.
    f.slider->setIntValue(0);  // knob at x 50 .. 62
    const size_t before = f.announced.size();
    QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(55, 10));
    EXPECT_EQ(f.announced.size(), before);
    EXPECT_DOUBLE_EQ(f.knobX(), 50);
    QTest::mouseMove(f.slider, QPoint(80, 10));
    EXPECT_DOUBLE_EQ(f.knobX(), 75);
    EXPECT_EQ(f.slider->intValue(), 50);
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(80, 10));
}

TEST(VekSilder, KnobDragIsReadBackByTheSlider) {
    SliderFixture f;
    f.parent.show();
    VekKnob* knob = f.slider->knobView();
    QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseMove(knob, QPoint(6 + 40, 6));
    EXPECT_EQ(f.slider->intValue(), 40);
    QTest::mouseMove(knob, QPoint(500, 6));  // relative to the knob's first place
    QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(500, 6));
    EXPECT_DOUBLE_EQ(f.knobX(), 100);
    EXPECT_EQ(f.slider->intValue(), 100);
}

TEST(VekSilder, DisabledIgnoresPressesKeysAndFocus) {
    SliderFixture f;
    f.parent.show();
    f.slider->setIsEnable(false);
    EXPECT_EQ(f.slider->knobView()->imageName(), "slider-knob-disable");
    EXPECT_FALSE(f.slider->acceptsFirstResponder());
    EXPECT_FALSE(f.slider->becomeFirstResponder());
    QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(90, 10));
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(90, 10));
    QTest::mousePress(f.slider->knobView(), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseMove(f.slider->knobView(), QPoint(60, 6));
    f.slider->keyDownWithKeyCode(VekSilderView::kRightArrowKeyCode);
    EXPECT_EQ(f.slider->intValue(), 0);
    EXPECT_DOUBLE_EQ(f.knobX(), 0);
    EXPECT_EQ(f.did, 0);

    f.slider->setIsEnable(true);
    EXPECT_EQ(f.slider->knobView()->imageName(), "slider-knob-normal");
    EXPECT_TRUE(f.slider->becomeFirstResponder());
}

TEST(VekSilder, NoTravelReadsNothingBack) {
    SliderFixture f(12);  // exactly as wide as its knob
    f.slider->setValueRangeType(Range::kSliderMax100ToMin_100);
    f.slider->calculateIntValue();
    EXPECT_EQ(f.did, 0);
    EXPECT_EQ(f.slider->intValue(), 0);
}
