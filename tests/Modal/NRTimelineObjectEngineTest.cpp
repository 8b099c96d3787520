// The open clip on our real engine, with generated clips whose pictures carry their frame
// number. Parts of the engine that a build does not offer yet (a facet it does not answer for)
// make the tests that need them skip, saying which.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OV3DLUTFileManager.h"
#include "Platform/Bundle.h"
#include "Platform/LaunchArguments.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

namespace {

std::shared_ptr<NRTimelineObject> openClip(const std::string& path) {
    return NRTimelineObject::initWithFileInfo(
        QVariantMap{{NROrignMediaFilePathKey, QString::fromStdString(path)}});
}

class EngineClip : public ::testing::Test {
  protected:
    void SetUp() override {
        KestCommonObjectFactory::resetForTesting();  // the engine's own factory
        FrameCodedClip::Options o;
        o.frames = 48;
        o.audio = true;
        path = FrameCodedClip::make(o);
        ASSERT_FALSE(path.empty());
        clip = openClip(path);
        ASSERT_TRUE(clip);
    }

    std::string path;
    std::shared_ptr<NRTimelineObject> clip;
};

}  // namespace

TEST_F(EngineClip, ReadsSizeRatesAndCodecTags) {
    EXPECT_EQ(clip->resolution(), QSizeF(160, 120));
    EXPECT_FLOAT_EQ(clip->frameRate(), 30000.0f / 1001.0f);
    EXPECT_FLOAT_EQ(clip->originFrameRate(), 30000.0f / 1001.0f);
    EXPECT_EQ(clip->videoFoucc(), 0x34363248);  // "H264"
    EXPECT_EQ(clip->audioFoucc(), 0x20434141);  // "AAC "
    EXPECT_EQ(clip->renderSize(), QSizeF(160, 120));

    clip->setRenderSize(QSizeF(64.7, 36.2));
    EXPECT_EQ(clip->renderSize(), QSizeF(64, 36));
    for (int64_t frame : {0, 1, 29, 47})
        EXPECT_EQ(clip->timeToFrameIndexs(clip->frameIndexsToTime(frame)), frame);
}

TEST_F(EngineClip, LengthsFollowMarksAndFreezes) {
    ASSERT_TRUE(clip->markBookPointer()) << "the engine offers no mark book";
    EXPECT_EQ(clip->markDownDuration(), 48);
    EXPECT_EQ(clip->RenderDuration(), 48);
    // Time stamps are whole 100-ns ticks.
    EXPECT_NEAR(clip->orignSourceLength(), 47 * 1001.0 / 30000.0, 1e-7);

    // Mark (10, 19): 10 frames. At speed 2 one play lasts 5 frames; three plays 15.
    clip->addMarkInfoWithStartFrameIndex(10, 19);
    ASSERT_EQ(clip->markInfoCount(), 1);
    const auto mark = clip->markInfoAtIndex(0);
    EXPECT_EQ(clip->RenderDuration(), 48);  // speed change off by default
    mark->setEnabledSpeed(true);
    mark->setSpeedValue(2.0);
    EXPECT_EQ(clip->RenderDuration(), 48 - 10 + 5);
    mark->setEnableReplay(true);
    mark->setReplayTimes(3);
    EXPECT_EQ(clip->RenderDuration(), 48 - 10 + 15);

    // A freeze outside marks holds once; inside, in the plays its type selects.
    clip->addFreezeWithFrameIndex(30, 6, 0);
    EXPECT_EQ(clip->RenderDuration(), 53 + 6);
    clip->addFreezeWithFrameIndex(12, 4, 0);  // first play only
    ASSERT_EQ(clip->freezeCount(), 2);
    EXPECT_EQ(clip->RenderDuration(), 59 + 4);
    clip->freezeFromFrameIndex(12)->setType(2);  // every play
    EXPECT_EQ(clip->RenderDuration(), 59 + 12);

    clip->removeMarkInfo(mark);
    EXPECT_EQ(clip->markInfoCount(), 0);
    EXPECT_EQ(clip->RenderDuration(), 48 + 6 + 4);
    EXPECT_EQ(clip->length(), 58.0);
}

TEST_F(EngineClip, EditParametersRoundTrip) {
    ASSERT_TRUE(clip->repairPointer()) << "the engine offers no repair stage";
    ASSERT_TRUE(clip->lighRoomPointer()) << "the engine offers no light-room stage";
    ASSERT_TRUE(clip->cubeLUTPointer()) << "the engine offers no 3D LUT stage";
    const QString lensTemplate =
        Bundle::mainBundle().resourcePath() + "/FishEyeTemplate/Wide 170/wide170-1080p.lens";
    ASSERT_TRUE(QFile::exists(lensTemplate));

    const QVariantMap params = {
        {OVEnableLensCorrectionKey, 1}, {OVLensModalKey, lensTemplate}, {OVLensLevelKey, 70},
        {OVEnabledStabilityKey, 1},     {OVStabilityLevelKey, 30},      {OVEnableDenoiseKey, 1},
        {OVDenoiseLevelKey, 20},        {OVEnableDefogKey, 1},          {OVDefogLevelKey, 10},
        {OVBrightnessValueKey, -25},    {OVContrastValueKey, 40},       {OVSatuationValueKey, 15},
        {OVTemperatureValueKey, 6500},  {OVTinitValueKey, -10},         {OVVignetterValueKey, 35},
        {OVEnable3DLUTKey, 1},
    };
    clip->setEditParams(params);
    EXPECT_EQ(clip->editParamsWithKeys(params.keys()), params);

    // A level alone keeps the template; a template alone keeps the level.
    clip->setEditParam(55, OVLensLevelKey);
    EXPECT_EQ(clip->editParamWithKey(OVLensModalKey), QVariant(lensTemplate));
    clip->setEditParam(lensTemplate, OVLensModalKey);
    EXPECT_EQ(clip->editParamWithKey(OVLensLevelKey), QVariant(55));

    // A LUT alias of the store reaches the engine with its file and reads back.
    const QStringList savedArguments = LaunchArguments::arguments();
    LaunchArguments::setArguments({"/opt/tool", "Engine Clip Editor", "/tmp/socket"});
    const QString lutFolder = OV3DLUTFileManager::sharedOV3DLUTFileManager().lutFilesFolder();
    QDir().mkpath(lutFolder);
    QFile lut(lutFolder + "/Warm.cube");
    ASSERT_TRUE(lut.open(QIODevice::WriteOnly));
    lut.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    lut.close();
    clip->setEditParam("Warm", OV3DLUTFileAliasKey);
    EXPECT_EQ(clip->editParamWithKey(OV3DLUTFileAliasKey), QVariant("Warm"));
    QDir(lutFolder).removeRecursively();
    LaunchArguments::setArguments(savedArguments);
}

TEST(EngineClipOpening, AFileThatIsNotVideoGivesNoClip) {
    KestCommonObjectFactory::resetForTesting();
    TempDir dir;
    const QString text = dir.file("notes.mp4");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a movie at all\n");
    f.close();
    EXPECT_EQ(openClip(text.toStdString()), nullptr);
    EXPECT_EQ(openClip(dir.file("missing.mp4").toStdString()), nullptr);
}
