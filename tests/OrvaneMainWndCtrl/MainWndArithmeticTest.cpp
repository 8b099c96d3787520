// The main window's pure arithmetic with the design's own numbers: the player rectangle, the new
// mark's length, the importable extensions and the export plan.
#include <gtest/gtest.h>

#include <limits>

#include "Modal/KestCommonFunc.h"
#include "Modal/OVTimelineConverter.h"
#include "Modal/OrvaneSupportFileTypes.h"
#include "Modal/TimelineRuler.h"
#include "OrvaneMainWndCtrl/ExportPlan.h"
#include "OrvaneMainWndCtrl/MainWndGeometry.h"

namespace {

// Compares each of the four fields within 1e-9 rather than the whole rectangle exactly, because
// the geometry is worked out in doubles and a width such as 6400/9 is not exact.
void expectRect(const QRectF& got, const QRectF& want) {
    EXPECT_NEAR(got.x(), want.x(), 1e-9);
    EXPECT_NEAR(got.y(), want.y(), 1e-9);
    EXPECT_NEAR(got.width(), want.width(), 1e-9);
    EXPECT_NEAR(got.height(), want.height(), 1e-9);
}

TEST(PlayerFrame, LargestCentredSixteenByNineAboveTheControlRow) {
    // Narrower than 16:9: full width, centred vertically above the 40-point row.
    expectRect(MainWndGeometry::playerFrame({800, 500}, 40), {0, 45, 800, 450});
    // Wider: full height above the row, centred horizontally.
    const double w = 6400.0 / 9.0;
    // 440 - 40 leaves 400 of height, whose 16:9 width is 400 * 16 / 9 = 6400/9 ≈ 711.1; the ≈288.9
    // left over is split evenly on both sides.
    expectRect(MainWndGeometry::playerFrame({1000, 440}, 40), {(1000 - w) * 0.5, 40, w, 400});
    // Exactly 16:9 fills the space.
    expectRect(MainWndGeometry::playerFrame({1600, 940}, 40), {0, 40, 1600, 900});
}

TEST(PlayerFrame, CentringKeepsTheSize) {
    // Centring: 100 + (1000 - 400) / 2 = 400 and 50 + (800 - 300) / 2 = 300. The clear button
    // lands one point past the field's right edge (12 + 70 = 82, so 83) at the field's own y.
    EXPECT_EQ(MainWndGeometry::centredOrigin({100, 50, 1000, 800}, {400, 300}), QPointF(400, 300));
    EXPECT_EQ(MainWndGeometry::clearButtonOrigin({12, 8, 70, 24}), QPointF(83, 8));
}

TEST(NewMarkLength, OneTenthOfTheFilmstripInFramesAtTheRulersZoom) {
    TimelineRuler ruler;
    // Picks the zoom at which 90 pixels span 3600 time units; the test needs a non-negative zoom
    // before using it.
    const double zoom = TimelineRuler::findZoomWithTime(3600, 90);
    ASSERT_GE(zoom, 0);
    ruler.setZoom(zoom);
    ASSERT_EQ(ruler.pixelToTime(90), 3600);
    // 905.9 points: 905 / 10 = 90 pixels = 3.6 s = 90 frames at 25 fps.
    EXPECT_EQ(MainWndGeometry::newMarkFrameLength(905.9, ruler, 25), 90);
    // 9.9 points give 9 / 10 = 0 pixels, so the new mark is 0 frames long: there is no minimum
    // length.
    EXPECT_EQ(MainWndGeometry::newMarkFrameLength(9.9, ruler, 25), 0);
}

TEST(SupportFileTypes, ThirtyFourEntriesDuplicatesKept) {
    const QStringList& types = g_orvaneSupportFileTypes();
    ASSERT_EQ(types.size(), 34);
    EXPECT_EQ(types.front(), "avi");
    EXPECT_EQ(types.back(), "webm");
    // "dat" appears at both 20 and 24 and "3g2" at both 7 and 28, so the count of 34 includes the
    // repeats.
    EXPECT_EQ(types.at(20), "dat");
    EXPECT_EQ(types.at(24), "dat");
    EXPECT_EQ(types.at(7), "3g2");
    EXPECT_EQ(types.at(28), "3g2");
    // The same object comes back on each call, so callers may hold the reference.
    EXPECT_EQ(&types, &g_orvaneSupportFileTypes());
}

TEST(ExportPlanParams, RateAndSizeEachOnlyWhenChosen) {
    const QString sizeKey = OVEncodeParamResolutionKey, rateKey = OVEncodeParamFrameRateKey;
    struct Case {
        double rate;
        QSizeF size;
        QVariantMap want;
    };
    // A rate of 0, -1 or NaN is dropped from the map, just as a 0x0 size is.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {
             Case{30, {1280, 720}, {{sizeKey, QSizeF(1280, 720)}, {rateKey, 30.0}}},
             Case{29.97, {0, 0}, {{rateKey, 29.97}}},
             Case{0, {640, 360}, {{sizeKey, QSizeF(640, 360)}}},
             Case{-1, {640, 360}, {{sizeKey, QSizeF(640, 360)}}},
             Case{nan, {640, 360}, {{sizeKey, QSizeF(640, 360)}}},
             // Neither: empty, so the previous export's values are not reused.
             Case{0, {0, 0}, {}},
         })
        EXPECT_EQ(ExportPlan::encodeParams(c.rate, c.size), c.want) << c.rate;
}

TEST(ExportPlanPath, ExtensionAndFolderTextAsGiven) {
    // With no extension given the default is mp4; a given one is lowercased.
    EXPECT_EQ(ExportPlan::extensionFor(std::nullopt), "mp4");
    EXPECT_EQ(ExportPlan::extensionFor(QString("MOV")), "mov");
    // The folder is joined with "/" exactly as given, so a trailing slash yields a double slash.
    EXPECT_EQ(ExportPlan::outputPath("/out/", "My Video", "mp4"), "/out//My Video.mp4");
    EXPECT_EQ(ExportPlan::outputPath("/out", "My Video-1", "mov"), "/out/My Video-1.mov");
}

TEST(ExportPlanEstimate, MegabytesWithMarginClampedInsteadOfOverflowing) {
    EXPECT_EQ(ExportPlan::sizeEstimate(0, 600), 0);
    // 8 Mbit/s for 10 s with 20 %: 96,000,000 bits = 12 MB.
    EXPECT_EQ(ExportPlan::sizeEstimate(8e6, 10), 12);
    // 12e6 * 20.02 = 240.24e6 bits, times 1.2 is 288.288e6, which over 8 is 36.036e6 bytes; that
    // is truncated to 36.
    EXPECT_EQ(ExportPlan::sizeEstimate(12e6, 20.02), 36);
    // Beyond 2^63 bits the product is clamped, not converted with undefined results.
    const int64_t top = std::numeric_limits<int64_t>::max() / 8000000;
    EXPECT_EQ(ExportPlan::sizeEstimate(1e300, 1e10), top);
    EXPECT_EQ(ExportPlan::sizeEstimate(std::numeric_limits<double>::infinity(), 1), top);
    EXPECT_EQ(ExportPlan::sizeEstimate(std::numeric_limits<double>::quiet_NaN(), 1), 0);
}

TEST(ExportPlanEstimate, FromTheConvertersCodecInfo) {
    const QString b = SourceCodecBitrateKey, d = SourceCodecDurationKey;
    EXPECT_EQ(ExportPlan::sizeEstimate(std::nullopt), std::nullopt);
    EXPECT_EQ(ExportPlan::sizeEstimate(QVariantMap{{b, 8000000}}), std::nullopt);
    // The bit rate is given as a string here, so no estimate comes back even though a duration is
    // present.
    EXPECT_EQ(ExportPlan::sizeEstimate(QVariantMap{{b, "8000000"}, {d, 10.0}}), std::nullopt);
    EXPECT_EQ(ExportPlan::sizeEstimate(QVariantMap{{b, 8000000}, {d, 10.0}}), 12);
    EXPECT_EQ(ExportPlan::durationSeconds(QVariantMap{{d, 20.5}}), 20.5);
    EXPECT_EQ(ExportPlan::durationSeconds(QVariantMap{}), 0);
}

TEST(ExportPlanEstimate, EqualSpacePassesOneMoreMegabyteFails) {
    // Needed megabytes against free space; equal values pass.
    EXPECT_TRUE(ExportPlan::isEnoughSpace(850, 850.0f));
    EXPECT_FALSE(ExportPlan::isEnoughSpace(851, 850.0f));
    EXPECT_TRUE(ExportPlan::isEnoughSpace(0, 0.0f));  // a zero bit rate passes a full disk
    EXPECT_FALSE(ExportPlan::isEnoughSpace(1, 0.0f));
}

TEST(ExportPlanUsage, ResolutionAndRateTexts) {
    EXPECT_EQ(ExportPlan::resolutionText({1920, 1080}, {640, 480}), "1920*1080");
    EXPECT_EQ(ExportPlan::resolutionText({0, 0}, {640, 480}), "640*480");
    // Fractions are truncated rather than rounded, so 1279.9 becomes 1279.
    EXPECT_EQ(ExportPlan::resolutionText({1279.9, 719.5}, {0, 0}), "1279*719");
    EXPECT_EQ(ExportPlan::frameRateText(29.97), "29.97");
    EXPECT_EQ(ExportPlan::frameRateText(30), "30.00");
}

}  // namespace
