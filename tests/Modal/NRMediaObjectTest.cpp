/*
 * Checks that a media object built from a file-information map reads each known key, gives zero or
 * empty values for absent ones, and fits a box to the clip's proportions.
 */
#include "Modal/NRMediaObject.h"

#include <gtest/gtest.h>

#include "Modal/NRMediaFileInfoKeys.h"

TEST(NRMediaObject, ReadsTheFileInformationAndLeavesMissingKeysEmpty) {
    // No map at all gives no object, while an empty map gives an object whose values are all zero
    // or empty.
    EXPECT_EQ(NRMediaObject::initWithFileInfo(std::nullopt), nullptr);

    const auto empty = NRMediaObject::initWithFileInfo(QVariantMap{});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->filePath().isEmpty());
    EXPECT_EQ(empty->length(), 0.0);
    EXPECT_EQ(empty->resolution(), QSizeF(0, 0));
    EXPECT_EQ(empty->frameRate(), 0.0f);
    EXPECT_FALSE(empty->videoFoucc());
    EXPECT_FALSE(empty->audioFoucc());
    EXPECT_FALSE(empty->videoBitrate());

    const auto media = NRMediaObject::initWithFileInfo(QVariantMap{
        {NROrignMediaFilePathKey, "/clips/dive.MOV"},
        {NROrignMediaFileLengthKey, 12.5},
        {NROrignMediaFileReslutionKey, QSizeF(3840, 2160)},
        {NROrignMediaFileFrameRateKey, 59.94f},
        {NROrignMediaFileVideoCodecKey, 0x34363248},
        {NROrignMediaFileVideoBiterateKey, qint64(60'000'000)},
    });
    ASSERT_TRUE(media);
    EXPECT_EQ(media->filePath(), "/clips/dive.MOV");
    // The extension is taken from the path with its case kept.
    EXPECT_EQ(media->fileExtension(), "MOV");
    EXPECT_EQ(media->length(), 12.5);
    // The original length and frame rate come from the same keys as the current ones.
    EXPECT_EQ(media->orignSourceLength(), 12.5);
    EXPECT_EQ(media->resolution(), QSizeF(3840, 2160));
    EXPECT_FLOAT_EQ(media->frameRate(), 59.94f);
    EXPECT_FLOAT_EQ(media->originFrameRate(), 59.94f);
    EXPECT_EQ(media->videoFoucc(), 0x34363248);
    EXPECT_FALSE(media->audioFoucc());
    EXPECT_EQ(media->videoBitrate(), 60'000'000);
}

TEST(NRMediaObject, FitsSizesKeepingTheClipsProportions) {
    struct Case {
        QSizeF clip, box, fitted;
    };
    // The clip is scaled by the smaller of the two box ratios: 1920x1080 in 160x160 is limited by
    // width, giving 160x90, and in 160x50 it is limited by height, giving about 88.9x50. A zero
    // clip size or a non-positive box dimension returns the box unchanged.
    const Case cases[] = {
        {{1920, 1080}, {160, 160}, {160, 90}},
        {{1920, 1080}, {160, 50}, {1920.0 * 50 / 1080, 50}},  // about 88.9 x 50
        {{1080, 1920}, {160, 160}, {90, 160}},
        {{1920, 1080}, {320, 180}, {320, 180}},  // same proportions: the box
        {{0, 0}, {160, 90}, {160, 90}},          // no picture size: unchanged
        {{1920, 1080}, {0, 90}, {0, 90}},        // empty box: unchanged
        {{1920, 1080}, {-5, 90}, {-5, 90}},
    };
    for (const Case& c : cases) {
        NRMediaObject media(QVariantMap{{NROrignMediaFileReslutionKey, c.clip}});
        const QSizeF fitted = media.sortSizeKeepResoulutionScale(c.box);
        EXPECT_DOUBLE_EQ(fitted.width(), c.fitted.width())
            << c.clip.width() << "x" << c.box.width();
        EXPECT_DOUBLE_EQ(fitted.height(), c.fitted.height())
            << c.clip.width() << "x" << c.box.height();
    }
}
