// The two pure scales of the speed panel: the speed slider's mapping and the freeze duration's
// digits.
#include <gtest/gtest.h>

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
