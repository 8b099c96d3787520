// The two pure scales of the speed panel: the speed slider's mapping and the freeze duration's
// digits.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "ViewController/SpeedViewCtrl/DoubleValueSlider.h"
#include "ViewController/SpeedViewCtrl/FreezeDurationDigits.h"
#include "ViewController/SpeedViewCtrl/SpeedSliderMapping.h"

namespace {

constexpr double kMin = 0.1;
constexpr double kMax = 2.1;

double toSlider(double speed) {
    return SpeedSliderMapping::sliderValueFromSpeed(speed, kMin, kMax);
}
double toSpeed(double value) {
    return SpeedSliderMapping::speedFromSliderValue(value, kMin, kMax);
}
// The tenths a mark stores for a written speed (NRMarkInfoObject::setSpeedValue).
int storedTenths(double speed) {
    return int((speed + 0.0001) * 10);
}

}  // namespace

TEST(SpeedSliderMapping, MapsBothWaysWithSpeedOneAtTheRangesHalf) {
    struct Case {
        double speed, slider;
    };
    for (const Case& c :
         {Case{0.1, 0.1}, Case{0.55, 0.55}, Case{1.0, 1.0}, Case{10.5, 1.55}, Case{20.0, 2.1}}) {
        EXPECT_NEAR(toSlider(c.speed), c.slider, 1e-12) << c.speed;
        EXPECT_NEAR(toSpeed(c.slider), c.speed, 1e-12) << c.slider;
    }
    // Speeds outside 0.1 .. 20 (and NaN) stand at speed 1.0; values off the slider read 1.0.
    for (double outside : {0.05, 25.0, -1.0, std::nan("")})
        EXPECT_EQ(toSlider(outside), 1.0) << outside;
    for (double outside : {0.0, 2.2, std::nan("")})
        EXPECT_EQ(toSpeed(outside), 1.0) << outside;
    // Exactly at the ends and at m no arithmetic is involved.
    EXPECT_EQ(toSpeed(kMin), 0.1);
    EXPECT_EQ(toSpeed(1.0), 1.0);
    EXPECT_EQ(toSpeed(kMax), 20.0);
    EXPECT_EQ(toSlider(1.0), 1.0);
}

TEST(SpeedSliderMapping, EveryStoredTenthSurvivesTheRoundTrip) {
    for (int tenths = 1; tenths <= 200; ++tenths) {
        const double speed = tenths / 10.0;
        const double value = toSlider(speed);
        ASSERT_GE(value, kMin);
        ASSERT_LE(value, kMax);
        EXPECT_EQ(storedTenths(toSpeed(value)), tenths) << speed;
    }
}

TEST(DoubleValueSlider, KeepsTheExactValueAndReportsOnlyUserMoves) {
    DoubleValueSlider slider;
    slider.resize(200, 20);
    slider.setMinValue(kMin);
    slider.setMaxValue(kMax);
    QSignalSpy actions(&slider, &DoubleValueSlider::action);

    const double value = toSlider(13.7);
    slider.setDoubleValue(value);
    EXPECT_EQ(slider.doubleValue(), value) << "not moved to a knob step";
    EXPECT_TRUE(actions.isEmpty());
    slider.setDoubleValue(5.0);
    EXPECT_EQ(slider.doubleValue(), kMax) << "limited to the range";

    // A key moves the knob one step and the value follows the knob.
    slider.setDoubleValue(1.0);
    QTest::keyClick(&slider, Qt::Key_Left);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_NEAR(slider.doubleValue(), 1.0 - 2.0 / 100, 1e-12);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.doubleValue(), kMax);
}

namespace {

double knobCentreX(const DoubleValueSlider& slider) {
    return QRectF(slider.drawnKnobRect()).center().x();
}

void moveTo(DoubleValueSlider& slider, int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), slider.mapToGlobal(QPointF(x, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &move);
}

}  // namespace

TEST(DoubleValueSlider, PressOnTheTrackJumpsThereAndOnTheKnobDrags) {
    // The speed panel's slider: 140 by 22 points, speed 1.0 to start.
    DoubleValueSlider slider;
    slider.resize(140, 22);
    slider.setMinValue(kMin);
    slider.setMaxValue(kMax);
    slider.setDoubleValue(1.0);
    slider.show();
    QSignalSpy actions(&slider, &DoubleValueSlider::action);
    const int y = 11;

    // Each press away from the knob puts the knob's centre under the pointer (the ends stop it),
    // as one user move, and the knob then follows the drag from there.
    struct Jump {
        int x;
        double value;  // < 0: not an end, only the knob's place is checked
    };
    for (const Jump& j : {Jump{120, -1}, Jump{25, -1}, Jump{1, kMin}, Jump{139, kMax}}) {
        actions.clear();
        ASSERT_FALSE(slider.drawnKnobRect().contains(j.x, y)) << j.x;
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(j.x, y));
        EXPECT_EQ(actions.size(), 1) << "pressed at " << j.x;
        if (j.value < 0)
            EXPECT_NEAR(knobCentreX(slider), j.x, 1.0) << "pressed at " << j.x;
        else
            EXPECT_EQ(slider.doubleValue(), j.value) << "pressed at " << j.x;
        EXPECT_TRUE(slider.isSliderDown());
        moveTo(slider, 70, y);
        EXPECT_NEAR(knobCentreX(slider), 70, 1.0) << "dragged after a press at " << j.x;
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(70, y));
        EXPECT_FALSE(slider.isSliderDown());
    }

    // The drawn knob taken 3 points right of its centre: nothing moves until the pointer does,
    // then the knob keeps those 3 points.
    const double before = slider.doubleValue();
    const int grab = int(std::lround(knobCentreX(slider))) + 3;
    ASSERT_TRUE(slider.drawnKnobRect().contains(grab, y));
    actions.clear();
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(grab, y));
    EXPECT_EQ(slider.doubleValue(), before);
    EXPECT_TRUE(actions.isEmpty());
    moveTo(slider, grab + 20, y);
    EXPECT_NEAR(knobCentreX(slider), grab + 20 - 3, 1.0);
    EXPECT_FALSE(actions.isEmpty());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(grab + 20, y));

    // Other buttons do nothing.
    const double kept = slider.doubleValue();
    QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(10, y));
    QTest::mouseClick(&slider, Qt::MiddleButton, {}, QPoint(10, y));
    EXPECT_EQ(slider.doubleValue(), kept);
}

// ---- Freeze duration digits ----------------------------------------------------------------

namespace {

// The clip's rate as the model answers it: a float widened to a double.
double clipRate(int num, int den) {
    return double(float(double(num) / den));
}

struct Rate {
    const char* name;
    double rate;
    int64_t controlRate;
};
const Rate kRates[] = {
    {"24", clipRate(24, 1), 24},          {"25", clipRate(25, 1), 25},
    {"30", clipRate(30, 1), 30},          {"50", clipRate(50, 1), 50},
    {"60", clipRate(60, 1), 60},          {"29.97", clipRate(30000, 1001), 30},
    {"59.94", clipRate(60000, 1001), 60}, {"23.976", clipRate(24000, 1001), 24},
};

}  // namespace

TEST(FreezeDurationDigits, EveryLengthReadsBackFromItsDigits) {
    for (const Rate& r : kRates) {
        EXPECT_EQ(FreezeDurationDigits::controlFrameRate(r.rate), r.controlRate) << r.name;
        for (int64_t length = 0; length <= 20000; ++length) {
            const FreezeDurationDigits d = FreezeDurationDigits::fromLength(length, r.rate);
            ASSERT_EQ(d.length(r.rate), length) << r.name << " fps, " << length << " frames";
            // The frames digit stays below the control's carry, so stepping keeps its place.
            ASSERT_LT(d.frames, r.controlRate) << r.name << " fps, " << length << " frames";
            ASSERT_LT(d.seconds, 60);
            ASSERT_LT(d.minutes, 60);
        }
    }
}

TEST(FreezeDurationDigits, TypedDigitsGiveWholeSecondsAtTheRateAndTheFramesOnTop) {
    struct Case {
        double rate;
        FreezeDurationDigits digits;
        int64_t frames;
    };
    const double ntsc = clipRate(30000, 1001), ntsc60 = clipRate(60000, 1001);
    const Case cases[] = {
        {25, {0, 0, 1, 12}, 37},
        {25, {0, 0, 0, 1}, 1},
        {24, {0, 0, 2, 23}, 71},
        {30, {0, 1, 0, 0}, 1800},
        {50, {0, 0, 1, 49}, 99},
        {60, {0, 0, 0, 37}, 37},  // 592 ms at the control's 16 ms frames: the ms route gave 36
        {60, {1, 59, 59, 0}, 431940},
        {ntsc, {0, 0, 1, 0}, 30},
        {ntsc, {0, 0, 33, 10}, 989 + 10},  // 33 s start at frame round(989.01)
        {ntsc, {0, 1, 0, 0}, 1798},
        {ntsc60, {0, 0, 10, 59}, 599 + 59},
        {0, {0, 0, 5, 7}, 7},  // no rate: only the frames count
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.digits.length(c.rate), c.frames)
            << c.rate << " fps " << c.digits.hours << ":" << c.digits.minutes << ":"
            << c.digits.seconds << ":" << c.digits.frames;

    const FreezeDurationDigits d = FreezeDurationDigits::fromLength(1798, ntsc);
    EXPECT_EQ(d.minutes, 1);
    EXPECT_EQ(d.seconds, 0);
    EXPECT_EQ(d.frames, 0);
    EXPECT_EQ(FreezeDurationDigits::fromLength(12, 0).frames, 12);
    EXPECT_EQ(FreezeDurationDigits::fromLength(-3, 25).frames, 0);
}
