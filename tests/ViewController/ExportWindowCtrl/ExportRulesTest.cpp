// The export windows' pure rules: frame-rate bands and lists, text conversions, the appropriate
// rate, the free output name, the hand-over string, the finished-export counter and the
// shut-down countdown.
#include <gtest/gtest.h>

#include <QDir>

#include "Platform/UserDefaults.h"
#include "ViewController/ExportWindowCtrl/ExportProgressRules.h"
#include "ViewController/ExportWindowCtrl/ExportSettingsRules.h"
#include "ViewController/ExportWindowCtrl/ExportTestSupport.h"
#include "ViewController/ExportWindowCtrl/VideoConvertMode.h"
#include "support/TempDir.h"

using namespace ExportSettingsRules;
using namespace ExportProgressRules;

namespace {

// Builds the expected menu titles, for example {12, 15} gives "12 fps", "15 fps".
QStringList fps(std::initializer_list<int> rates) {
    QStringList out;
    for (int r : rates)
        out << QStringLiteral("%1 fps").arg(r);
    return out;
}

}  // namespace

// Bands by pixel count: 3840x2160 is 8,294,400 pixels and tops out at 30, while 2704x1520 is
// 4,110,080 pixels and tops out at 80. Every list starts at "12 fps".
TEST(ExportFrameRates, EachMenuResolutionOffersRatesUpToItsBand) {
    struct Case {
        const char* resolution;
        const char* highest;
    };
    // Sizes exactly at a threshold open their band (3840x2160, 2704x2028, 1920x1440, 1280x960).
    const Case cases[] = {
        {"4000x3000", "30 fps"}, {"3840x2160", "30 fps"}, {"2704x1520", "80 fps"},
        {"2704x2028", "60 fps"}, {"1920x1440", "80 fps"}, {"1920x1080", "120 fps"},
        {"1280x960", "120 fps"}, {"1280x720", "240 fps"}, {"848x480", "240 fps"},
    };
    for (const Case& c : cases) {
        // A fixed resolution text does not read the clip size, so none is given.
        const QStringList list = framerateArrWithResolution(QString(c.resolution), std::nullopt);
        ASSERT_FALSE(list.isEmpty()) << c.resolution;
        EXPECT_EQ(list.first(), "12 fps") << c.resolution;
        EXPECT_EQ(list.last(), c.highest) << c.resolution;
    }
    // The 80 band's list stops at 80 and offers no 90.
    EXPECT_FALSE(framerateArrWithResolution(QString("1920x1440"), {}).contains("90 fps"));
    // One pixel below 3840x2160 falls into the next band, which runs up to 60 fps.
    EXPECT_EQ(framerateTextsForPixels(8'294'399), fps({12, 15, 24, 25, 30, 48, 50, 60}));
}

TEST(ExportFrameRates, SameAsSourceComesFirstAndFollowsTheClipSize) {
    // The "Same as Source" item comes first, and the rates after it follow the clip: a 3840x2160
    // clip gets the 30 band.
    EXPECT_EQ(framerateArrWithResolution(QString(kSameAsSource), QSizeF(3840, 2160)),
              QStringList{"Same as Source"} + fps({12, 15, 24, 25, 30}));
    EXPECT_EQ(framerateArrWithResolution(QString(kSameAsSource), QSizeF(1920, 1080)).last(),
              "120 fps");
    // An absent size stands for 1080 x 720, a zero size has no pixels: both offer every rate.
    EXPECT_EQ(framerateArrWithResolution(QString(kSameAsSource), std::nullopt).last(), "240 fps");
    EXPECT_EQ(framerateArrWithResolution(QString(kSameAsSource), QSizeF(0, 0)).last(), "240 fps");
    // No resolution chosen at all: a zero size without the "Same as Source" item.
    EXPECT_EQ(framerateArrWithResolution(std::nullopt, QSizeF(3840, 2160)).first(), "12 fps");
}

TEST(ExportTextConversions, ResolutionTexts) {
    const std::optional<QSizeF> clip = QSizeF(2704, 1520);
    struct Case {
        const char* text;
        std::optional<QSizeF> source;
        QSizeF expected;
    };
    // Only a lower-case "x" separates the two numbers, and both sides must be digits or the size
    // is 0x0. Any part after a second "x" is ignored, so "1280x720x3" reads as 1280x720.
    const Case cases[] = {
        {"1920x1080", clip, {1920, 1080}},
        {"Same as Source", clip, {2704, 1520}},
        {"Same as Source", std::nullopt, {1080, 720}},
        {"MP4", clip, {0, 0}},
        {"", clip, {0, 0}},
        {"1920X1080", clip, {0, 0}},
        {"1920x", clip, {0, 0}},
        {"19a0x1080", clip, {0, 0}},
        {"1280x720x3", clip, {1280, 720}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolutionStringToSize(c.text, c.source), c.expected) << c.text;
}

TEST(ExportTextConversions, FrameRateTexts) {
    // Text that does not start with a whole number of frames, such as "fps" or "", reads as 30.0.
    // "Same as Source" with no clip rate also reads as 30.0.
    EXPECT_EQ(frameRateStringToDouble("24 fps", 50.0), 24.0);
    EXPECT_EQ(frameRateStringToDouble("240 fps", 50.0), 240.0);
    EXPECT_EQ(frameRateStringToDouble("Same as Source", 29.97), 29.97);
    EXPECT_EQ(frameRateStringToDouble("Same as Source", std::nullopt), 30.0);
    EXPECT_EQ(frameRateStringToDouble("fps", 50.0), 30.0);
    EXPECT_EQ(frameRateStringToDouble("", 50.0), 30.0);
    // Only whole numbers are rates.
    EXPECT_EQ(frameRateStringToDouble("29.97 fps", 50.0), 30.0);
}

TEST(ExportTextConversions, AppropriateRateIsTheFirstOfferedThatReachesTheClip) {
    const QStringList uhd = QStringList{"Same as Source"} + fps({12, 15, 24, 25, 30});
    const QStringList hd = framerateArrWithResolution(QString("1920x1080"), {});
    const QStringList small = framerateArrWithResolution(QString("1280x720"), {});
    EXPECT_EQ(appropriateFrameRate(uhd, 29.97), "30 fps");
    EXPECT_EQ(appropriateFrameRate(hd, 59.94), "60 fps");
    EXPECT_EQ(appropriateFrameRate(hd, 25.0), "25 fps");
    // No offered rate reaches the clip, so the fixed fallback "30 fps" is given rather than the
    // highest offered.
    EXPECT_EQ(appropriateFrameRate(uhd, 120.0), "30 fps");  // none reaches it
    // Even a 240 menu falls back to "30 fps", not "240 fps", when the clip's 300 exceeds it.
    EXPECT_EQ(appropriateFrameRate(small, 300.0), "30 fps");
    EXPECT_EQ(appropriateFrameRate(hd, std::nullopt), "30 fps");
    EXPECT_EQ(appropriateFrameRate({}, 24.0), "30 fps");
}

TEST(ExportFileName, FreeNameInAFolder) {
    struct Case {
        const char* name;
        QStringList files;    // made as files
        QStringList folders;  // made as folders
        const char* extension;
        const char* expected;
        // The base name for all cases but the last, which checks that "%1" and "%2" in it are kept
        // as literal text.
        const char* base = "My Video";
    };
    // Suffixes are tried from the bare name upward, and the first free one wins, so a lone "-1"
    // file still leaves the bare name free. Only the requested lower-case extension is checked. A
    // folder with that name counts as taken.
    const Case cases[] = {
        {"empty folder", {}, {}, "mp4", "My Video"},
        {"file taken", {"My Video.mp4"}, {}, "mp4", "My Video-1"},
        {"first two taken", {"My Video.mp4", "My Video-1.mp4"}, {}, "mp4", "My Video-2"},
        {"gap: the first free", {"My Video-1.mp4"}, {}, "mp4", "My Video"},
        {"a folder takes the name", {}, {"My Video.mp4"}, "mp4", "My Video-1"},
        {"other extension is free", {"My Video.mov"}, {}, "mp4", "My Video"},
        {"both extensions taken", {"My Video.mp4", "My Video.mov"}, {}, "mov", "My Video-1"},
        {"lower-case extension only", {"My Video.MOV"}, {}, "mov", "My Video"},
        {"placeholders are text", {"a%1b%2.mp4", "a%1b%2-1.mp4"}, {}, "mp4", "a%1b%2-2", "a%1b%2"},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so files from one case never take names in another.
        TempDir dir;
        for (const QString& f : c.files)
            ASSERT_TRUE(touchFile(dir.file(f)));
        for (const QString& f : c.folders)
            ASSERT_TRUE(QDir().mkpath(dir.file(f)));
        EXPECT_EQ(freeExportBaseName(dir.path(), c.base, c.extension), c.expected) << c.name;
    }
    // With no folder there is nothing to collide with, so the base comes back unchanged.
    EXPECT_EQ(freeExportBaseName(std::nullopt, "My Video", "mp4"), "My Video");
}

// Only two characters are refused; every other name, ".." included, passes.
TEST(ExportFileName, OnlySlashAndNulAreRefused) {
    EXPECT_TRUE(isAcceptableFileName("My Video"));
    EXPECT_TRUE(isAcceptableFileName(".."));  // "...mp4" is one component
    EXPECT_FALSE(isAcceptableFileName("a/b"));
    EXPECT_FALSE(isAcceptableFileName(QString("a") + QChar(0) + "b"));
}

TEST(ExportHandOver, EveryPathIsFollowedByTheSeparator) {
    const QString vantrel = kVantrelHandOverSeparator;
    // The separators are 19 and 15 characters long.
    EXPECT_EQ(vantrel.size(), 19);
    EXPECT_EQ(QString(kOrvaneHandOverSeparator).size(), 15);
    EXPECT_EQ(handOverString({"/a/x.mp4"}, vantrel), "/a/x.mp4-QLDrovikToVantrel-");
    // The separator follows every path, the last included, with nothing between entries.
    EXPECT_EQ(handOverString({"/p1.mov", "/p2.mov"}, vantrel),
              "/p1.mov-QLDrovikToVantrel-/p2.mov-QLDrovikToVantrel-");
    // No paths give the empty string, with no lone separator.
    EXPECT_EQ(handOverString({}, vantrel), "");
    EXPECT_EQ(handOverString({"/a.mp4"}, kOrvaneHandOverSeparator), "/a.mp4-QLDrovikToVek-");
}

TEST(ExportCounter, CountsFinishedExports) {
    UserDefaults defaults;
    EXPECT_EQ(convertedSuccessedTime(defaults), 0);
    // Each add reads the stored count, adds one, writes it back and answers the new value.
    EXPECT_EQ(addConvertedSuccessedTime(defaults), 1);
    EXPECT_EQ(defaults.numberForKey("ConvertedSuccessedTimeKey"), 1.0);

    defaults.setObject(7, "ConvertedSuccessedTimeKey");
    EXPECT_EQ(addConvertedSuccessedTime(defaults), 8);

    // A value that is not a number counts as no count.
    defaults.setObject(QString("seven"), "ConvertedSuccessedTimeKey");
    EXPECT_EQ(addConvertedSuccessedTime(defaults), 1);
}

TEST(ExportCountdown, ShowsThirtyToZeroThenEndsOnTheThirtySecondTick) {
    ShutDownCountdown countdown;
    // start() answers 30. The first tick answers 30 again, ticks 2 to 31 answer 29 down to 0, and
    // the 32nd answers nothing.
    std::vector<int64_t> shown{countdown.start()};
    int ticks = 0;
    for (;;) {
        ++ticks;
        const auto count = countdown.tick();
        if (!count)
            break;
        shown.push_back(*count);
        // Stops a countdown that never ends from looping forever.
        ASSERT_LT(ticks, 100);
    }
    std::vector<int64_t> expected{30};
    for (int64_t n = 30; n >= 0; --n)
        expected.push_back(n);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ticks, 32);
    // Once ended, further ticks stay empty.
    EXPECT_FALSE(countdown.tick());
    // A new start counts from the top again.
    EXPECT_EQ(countdown.start(), 30);
    EXPECT_EQ(countdown.tick(), 30);
}
