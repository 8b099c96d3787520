/*
 * Checks how the ruler turns a zoom into a time unit and its pixel length, how it rounds
 * conversions between pixels and milliseconds, and how findZoomWithTime fits a duration into a
 * width.
 */
#include <gtest/gtest.h>

#include "Modal/TimelineRuler.h"

TEST(TimelineRuler, BandTable) {
    struct Case {
        double zoom;
        int64_t timeUnit;
        double rulerUnit;
    };
    // In each band the pixel length falls one per zoom step down to 30: 304 is 64 past 240, so 150
    // − 64 = 86 px per 5000 ms; the bands from 360 and 630 start at 180, and past 780 both values
    // are 0.
    const Case cases[] = {
        {0, 200, 150},      {120, 200, 30},    {120.5, 1000, 149.5}, {240, 1000, 30},
        {304, 5000, 86},    {360, 5000, 30},   {361, 30000, 179},    {510, 30000, 30},
        {511, 150000, 149}, {630, 150000, 30}, {631, 900000, 179},   {780, 900000, 30},
        {780.5, 0, 0},      {-10, 200, 160},
    };
    TimelineRuler r;
    for (const Case& c : cases) {
        r.setZoom(c.zoom);
        EXPECT_EQ(r.timeUnit(), c.timeUnit) << c.zoom;
        EXPECT_DOUBLE_EQ(r.rulerUnit(), c.rulerUnit) << c.zoom;
    }
}

TEST(TimelineRuler, ScaleIsContinuousAtBandLimits) {
    TimelineRuler r;
    for (double limit : {120.0, 240.0, 360.0, 510.0, 630.0}) {
        r.setZoom(limit);
        // At each limit the pixels per millisecond match on both sides, e.g. 30 / 200 = 150 / 1000
        // = 0.15 at 120.
        const double at = r.rulerUnit() / r.timeUnit();
        r.setZoom(limit + 1e-9);
        EXPECT_NEAR(r.rulerUnit() / r.timeUnit(), at, 1e-9) << limit;
    }
}

TEST(TimelineRuler, Conversions) {
    TimelineRuler r;
    EXPECT_EQ(r.zoom(), 304);
    EXPECT_EQ(r.pixelToTime(86), 5000);
    EXPECT_EQ(r.timeToPixel(10000), 172);
    r.setZoom(780);
    EXPECT_EQ(r.timeToPixel(900000), 30);
    r.setZoom(0);
    EXPECT_EQ(r.pixelToTime(1), 1);    // 1.333
    EXPECT_EQ(r.timeToPixel(1), 1);    // 0.75
    EXPECT_EQ(r.pixelToTime(-1), -1);  // halves and fractions symmetric about zero
    // Exact halves: pixelToTime rounds away from zero, timeToPixel to even.
    r.setZoom(110);  // 200 ms per 40 px: 1 px = 5 ms; 2.5 ms = 0.5 px
    EXPECT_EQ(r.timeToPixel(5), 1);
    r.setZoom(0);                    // 200 ms per 150 px
    EXPECT_EQ(r.timeToPixel(2), 2);  // 1.5 -> 2 (even)
    EXPECT_EQ(r.timeToPixel(6), 4);  // 4.5 -> 4 (even)
    r.setZoom(70);                   // 200 ms per 80 px: 1 px = 2.5 ms
    EXPECT_EQ(r.pixelToTime(1), 3);  // 2.5 -> 3 (away from zero)
    EXPECT_EQ(r.pixelToTime(-1), -3);
}

TEST(TimelineRuler, AboveMaxZoomNeverDividesByZero) {
    TimelineRuler r;
    r.setZoom(1000);
    EXPECT_EQ(r.pixelToTime(100), 0);
    EXPECT_EQ(r.timeToPixel(100000), 0);
}

TEST(TimelineRuler, FindZoom) {
    // 60000 ms in 600 px needs 0.01 px per ms, which zoom 340 gives: 150 − 100 = 50 px per 5000
    // ms.
    EXPECT_DOUBLE_EQ(TimelineRuler::findZoomWithTime(60000, 600), 340);
    EXPECT_EQ(TimelineRuler::findZoomWithTime(0, 600), -1);
    // 100 ms in 10000 px asks for more than the 150 px per 200 ms of zoom 0, and 3600000 ms in 100
    // px asks for less than the 30 px per 900000 ms of zoom 780.
    EXPECT_EQ(TimelineRuler::findZoomWithTime(100, 10000), -1);
    EXPECT_EQ(TimelineRuler::findZoomWithTime(3600000, 100), -1);
    // Every found zoom makes the time fill the width.
    for (int64_t t : {10000, 45000, 600000, 7200000}) {
        const double z = TimelineRuler::findZoomWithTime(t, 900);
        ASSERT_GE(z, 0);
        ASSERT_LE(z, 780);
        TimelineRuler r;
        r.setZoom(z);
        EXPECT_NEAR(r.timeToPixel(t), 900, 1) << t;
    }
}
