/*
 * Tests the clip object against the recording fake engine: opening a file and reading its size,
 * codec tags and rates, releasing the engine timeline, converting between frames and seconds,
 * writing and reading edit parameters, render size and mode, and the notifications each operation
 * posts. The ClipTest fixture supplies an opened clip with its fake timeline, mark book, engine
 * call log and notification recorder; creation tests build their own FakeKestEngine instead. Most
 * checks compare the exact sequence of engine calls and posts, so the order of setter calls inside
 * the clip is part of what is tested.
 */
#include "Modal/NRTimelineObject.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <functional>
#include <thread>

#include "Modal/OV3DLUTFileManager.h"
#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "TimelineTestSupport.h"

using Lines = std::vector<std::string>;

namespace {

// Builds the smallest file info that can open a clip: only the source path key.
QVariantMap pathInfo(const QString& path) {
    return {{NROrignMediaFilePathKey, path}};
}

}  // namespace

// ---- Creation and teardown ----------------------------------------------------------------

TEST(NRTimelineObjectCreation, OpensTheFileAndReadsSizeAndCodecTagsFromTheEngine) {
    // The timeline setup runs when the factory creates a timeline, so these properties are in
    // place before the clip reads them during creation.
    FakeKestEngine engine;
    NotificationRecorder notes(engine.log);
    engine.factory->setTimelineSetup([](FakeKestTimeline& t) {
        t.properties->putSize(KestKey::Source::kSource_Size, {1920, 1080});
        t.properties->putInt(KestKey::Codec::Video::kFourCC, 0x34363248);  // "H264"
        t.properties->putInt(KestKey::Codec::Video::kBitrate, 45'000'000);
        // An audio tag of 0 means no audio track, and the test expects it to read back as false.
        t.properties->putInt(KestKey::Codec::Audio::kFourCC, 0);  // no audio: 0 is not a code
    });

    const auto clip = NRTimelineObject::initWithFileInfo(QVariantMap{
        {NROrignMediaFilePathKey, "/clips/Ride 1.mp4"}, {NROrignMediaFileLengthKey, 99.0}});
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->filePath(), "/clips/Ride 1.mp4");
    EXPECT_EQ(clip->fileName(), "Ride 1.mp4");
    EXPECT_EQ(clip->resolution(), QSizeF(1920, 1080));
    EXPECT_EQ(clip->videoFoucc(), 0x34363248);
    EXPECT_EQ(clip->videoBitrate(), 45'000'000);
    EXPECT_FALSE(clip->audioFoucc());
    // The clip's raw pointer is the very timeline interface the factory handed out, not a copy or
    // wrapper.
    EXPECT_EQ(clip->pointerValue(),
              static_cast<IKestTimelineBase*>(engine.factory->lastTimeline().get()));

    // Opened with option 0; the four light-room stages and the LUT stage are switched on.
    EXPECT_EQ(engine.log->matching("Factory."),
              Lines{"Factory.CreateTimeline(/clips/Ride 1.mp4, 0)"});
    // Creation switches on light-room stages 0 to 3 and the LUT stage, so edits applied later take
    // effect without enabling a stage first.
    EXPECT_EQ(engine.log->matching("LightRoom.SetStageEnable"),
              (Lines{"LightRoom.SetStageEnable(0, 1)", "LightRoom.SetStageEnable(1, 1)",
                     "LightRoom.SetStageEnable(2, 1)", "LightRoom.SetStageEnable(3, 1)"}));
    EXPECT_EQ(engine.log->matching("CubeLUT."), Lines{"CubeLUT.SetEnable(1)"});
    // Opening a clip posts no notification.
    EXPECT_TRUE(notes.posted().empty());
}

TEST(NRTimelineObjectCreation, GivesNoClipWhenThereIsNothingToOpen) {
    FakeKestEngine engine;
    NotificationRecorder notes(engine.log);
    engine.factory->refusePath("/clips/notes.txt");

    // A missing map or one without a path is rejected before the factory is asked, as the zero
    // CreateTimeline count confirms.
    EXPECT_EQ(NRTimelineObject::initWithFileInfo(std::nullopt), nullptr);
    EXPECT_EQ(NRTimelineObject::initWithFileInfo(QVariantMap{}), nullptr);
    EXPECT_EQ(engine.log->count("Factory.CreateTimeline"), 0);

    // A path the factory refuses reaches the factory exactly once and still gives no clip.
    EXPECT_EQ(NRTimelineObject::initWithFileInfo(pathInfo("/clips/notes.txt")), nullptr);
    EXPECT_EQ(engine.log->count("Factory.CreateTimeline"), 1);

    EXPECT_TRUE(notes.posted().empty());
}

TEST(NRTimelineObjectCreation, GivesNoClipWithoutAnEngineFactory) {
    FakeKestEngine engine;
    engine.refuseFactory = true;
    EXPECT_EQ(NRTimelineObject::initWithFileInfo(pathInfo("/clips/ride.mp4")), nullptr);
    // The factory is requested once; when it is refused the clip is not made and nothing further
    // is tried.
    EXPECT_EQ(engine.factoryRequests, 1);
}

TEST(NRTimelineObjectCreation, GivesItsEngineTimelineBackWhenItGoesAway) {
    FakeKestEngine engine;
    auto clip = NRTimelineObject::initWithFileInfo(pathInfo("/clips/ride.mp4"));
    ASSERT_TRUE(clip);
    const auto timeline = engine.factory->lastTimeline();
    // The clip's own reference is the third, so the count drops from 3 to 2 when the clip goes.
    const int heldByTest = 2;  // the factory's record and `timeline`
    EXPECT_EQ(timeline->refCount(), heldByTest + 1);

    clip->addMarkInfoWithStartFrameIndex(10, 20);
    clip->addFreezeWithFrameIndex(30, 5, 0);
    clip.reset();
    // Marks and freezes added beforehand do not keep the timeline alive after the clip is gone.
    EXPECT_EQ(timeline->refCount(), heldByTest);
}

TEST(NRTimelineObjectCreation, CanBeMadeOnABackgroundThread) {
    FakeKestEngine engine;
    std::shared_ptr<NRTimelineObject> clip;
    std::thread importQueue(
        [&] { clip = NRTimelineObject::initWithFileInfo(pathInfo("/clips/ride.mp4")); });
    importQueue.join();
    EXPECT_TRUE(clip);
}

// ---- Lengths and rates --------------------------------------------------------------------

TEST_F(ClipTest, AnswersLengthsAndFrameRatesFromTheEngine) {
    book->sourceDuration = 250;
    book->renderDuration = 310;
    timeline->properties->putRational(KestKey::Render::kRender_Framerate, {25, 1});
    timeline->properties->putRational(KestKey::Source::kSource_Framerate, {30000, 1001});

    EXPECT_EQ(clip->markDownDuration(), 250);
    EXPECT_EQ(clip->RenderDuration(), 310);
    EXPECT_EQ(clip->length(), 310.0);
    EXPECT_FLOAT_EQ(clip->frameRate(), 25.0f);
    EXPECT_FLOAT_EQ(clip->originFrameRate(), 30000.0f / 1001.0f);
    // At 25 frames per second the last of 250 source frames, frame 249, starts at 249 / 25 = 9.96
    // seconds.
    EXPECT_DOUBLE_EQ(clip->orignSourceLength(), 9.96);  // start of frame 249

    // No rate from the engine (or a zero denominator) reads as 0.
    timeline->properties->putRational(KestKey::Render::kRender_Framerate, {25, 0});
    // A zero denominator reads as 0 instead of dividing by it.
    EXPECT_EQ(clip->frameRate(), 0.0f);
    // A framerate key the engine fails to answer also reads as 0.
    timeline->properties->failKey(KestKey::Source::kSource_Framerate);
    EXPECT_EQ(clip->originFrameRate(), 0.0f);
}

TEST_F(ClipTest, FrameToSecondsAndBackGivesTheSameFrame) {
    const KestRational rates[] = {{25, 1}, {30000, 1001}, {24000, 1001}, {60, 1}, {120, 1}};
    // Large indices catch drift: at 30000/1001, frame 2,000,000 starts near 66733.333 seconds, and
    // converting back must still give exactly that frame.
    const int64_t frames[] = {0, 1, 7, 249, 1799, 107892, 2'000'000};
    for (const KestRational& rate : rates) {
        timeline->properties->putRational(KestKey::Render::kRender_Framerate, rate);
        for (int64_t frame : frames) {
            EXPECT_EQ(clip->timeToFrameIndexs(clip->frameIndexsToTime(frame)), frame)
                << frame << " at " << rate.num << "/" << rate.den;
        }
    }
    timeline->properties->putRational(KestKey::Render::kRender_Framerate, {25, 1});
    // At 25/1, frame 50 is 50 / 25 = 2.0 seconds, and 2.0 seconds maps back to frame 50.
    EXPECT_DOUBLE_EQ(clip->frameIndexsToTime(50), 2.0);
    EXPECT_EQ(clip->timeToFrameIndexs(2.0), 50);
}

// ---- Edit parameters ----------------------------------------------------------------------

TEST_F(ClipTest, DefaultReadListHasSixteenKeysWithoutTheLensTemplate) {
    // Passing no key list reads the default list of 16 keys, which leaves out the lens template;
    // an unset LUT alias reads as an empty string and brightness as 0.
    const QVariantMap all = clip->editParamsWithKeys(std::nullopt);
    EXPECT_EQ(all.size(), 16);
    EXPECT_FALSE(all.contains(OVLensModalKey));
    EXPECT_EQ(all.value(OV3DLUTFileAliasKey), QVariant(QString()));  // nothing set: ""
    EXPECT_EQ(all.value(OVBrightnessValueKey), QVariant(0));

    // Keys the clip does not know are dropped from the result, and a single unknown key reads as
    // an invalid QVariant.
    const QVariantMap lens = clip->editParamsWithKeys(QStringList{"ForeignKey", OVLensModalKey});
    EXPECT_EQ(lens.keys(), QStringList{OVLensModalKey});
    EXPECT_FALSE(clip->editParamWithKey("ForeignKey").isValid());
}

TEST_F(ClipTest, AppliesEveryKeyInTableOrderAndReadsItBack) {
    const QString lensTemplate = "/home/me/.local/share/Editor/Lens Templates/Cámara 4K wide.lens";
    const QVariantMap params = {
        {OVEnableLensCorrectionKey, 1},
        {OVLensModalKey, lensTemplate},
        {OVLensLevelKey, 40},
        {OVEnabledStabilityKey, true},
        {OVStabilityLevelKey, 3},
        {OVEnableDenoiseKey, 1},
        {OVDenoiseLevelKey, 5},
        {OVEnableDefogKey, 0},
        {OVDefogLevelKey, 7},
        {OVBrightnessValueKey, -20},
        {OVContrastValueKey, 15},
        {OVSatuationValueKey, 30},
        {OVTemperatureValueKey, -5},
        {OVTinitValueKey, 8},
        {OVVignetterValueKey, -40},
        {OVEnable3DLUTKey, 0},
        {OV3DLUTFileAliasKey, "NoSuchLUT"},
    };
    // Seeding an old level shows that the template write reuses whatever level the engine already
    // holds.
    timeline->repair->lensLevel = 25;  // what the engine holds before
    clip->setEditParams(params);

    const std::string lens = lensTemplate.toStdString();
    // Every write sits between one "will 0" and one "changed 1"; the lens is set twice, template
    // first with the old level 25, then level 40 with the new template, and an alias with no
    // stored file reaches the LUT stage with an empty path.
    EXPECT_EQ(engine.log->calls(),
              (Lines{"will 0", "Repair.SetStageEnable(0, 1)",
                     // The template goes first with the level the engine held, then the new
                     // level with the new template.
                     "Repair.SetLens(" + lens + ", 25)", "Repair.SetLens(" + lens + ", 40)",
                     "Repair.SetStageEnable(1, 1)", "Repair.SetStabilityLevel(3)",
                     "Repair.SetStageEnable(2, 1)", "Repair.SetDenoiseLevel(5)",
                     "Repair.SetStageEnable(3, 0)", "Repair.SetDefogLevel(7)",
                     "LightRoom.SetBrightness(-20)", "LightRoom.SetContrast(15)",
                     "LightRoom.SetSaturation(30)", "LightRoom.SetTemperature(-5)",
                     "LightRoom.SetTint(8)", "LightRoom.SetVignette(-40)", "CubeLUT.SetEnable(0)",
                     "CubeLUT.SetLUT(, NoSuchLUT)",  // unknown alias: no file
                     "changed 1"}));

    QVariantMap expected = params;
    // A boolean switch is read back as the int 1, so the expected map differs from the input only
    // there.
    expected[OVEnabledStabilityKey] = 1;  // switches read back as int 0/1
    EXPECT_EQ(clip->editParamsWithKeys(params.keys()), expected);
}

TEST_F(ClipTest, LensTemplateAndLevelEachKeepTheOtherHalf) {
    timeline->repair->lensProfile = L"/lens/templates/wide-4k.lens";
    timeline->repair->lensLevel = 60;

    // Setting only the level resends the engine's current template with the new level 35.
    clip->setEditParam(35, OVLensLevelKey);
    EXPECT_EQ(engine.log->matching("Repair."),
              Lines{"Repair.SetLens(/lens/templates/wide-4k.lens, 35)"});

    engine.log->clear();
    // Setting only the template keeps the level 35 written just before.
    clip->setEditParams(QVariantMap{{OVLensModalKey, "/lens/templates/linear-2k.lens"}});
    EXPECT_EQ(engine.log->matching("Repair."),
              Lines{"Repair.SetLens(/lens/templates/linear-2k.lens, 35)"});
    EXPECT_EQ(clip->editParamWithKey(OVLensModalKey), QVariant("/lens/templates/linear-2k.lens"));
}

TEST_F(ClipTest, LUTAliasReachesTheEngineWithItsStoredFile) {
    const QStringList savedArguments = LaunchArguments::arguments();
    // The launch arguments are replaced before the LUT store's folder is asked for and restored at
    // the end, so later tests see the originals.
    LaunchArguments::setArguments({"/opt/tool", "Clip Test Editor", "/tmp/socket"});
    const QString lutFolder = OV3DLUTFileManager::sharedOV3DLUTFileManager().lutFilesFolder();
    QDir().mkpath(lutFolder);
    QFile lut(lutFolder + "/Teal Orange.cube");
    ASSERT_TRUE(lut.open(QIODevice::WriteOnly));
    // An empty .cube file is enough here: the test checks only that the alias resolves to the
    // stored file's path.
    lut.close();

    clip->setEditParam("Teal Orange", OV3DLUTFileAliasKey);
    EXPECT_EQ(engine.log->matching("CubeLUT."),
              Lines{"CubeLUT.SetLUT(" + lut.fileName().toStdString() + ", Teal Orange)"});
    EXPECT_EQ(clip->editParamWithKey(OV3DLUTFileAliasKey), QVariant("Teal Orange"));

    QDir(lutFolder).removeRecursively();
    LaunchArguments::setArguments(savedArguments);
}

TEST_F(ClipTest, MissingOrEmptyParametersTouchNoEngineValue) {
    // With no map at all the clip makes no engine call and posts nothing.
    clip->setEditParams(std::nullopt);
    EXPECT_TRUE(engine.log->calls().empty());

    clip->setEditParams(QVariantMap{});
    clip->setEditParam(QVariant(), OVBrightnessValueKey);
    clip->setEditParams(QVariantMap{{"ForeignKey", 1}});
    // An empty map, an invalid value and an unknown key each still post their will/changed pair
    // but reach no engine setter.
    EXPECT_EQ(engine.log->calls(),
              (Lines{"will 0", "changed 1", "will 0", "changed 1", "will 0", "changed 1"}));
}

// ---- Render size and mode -----------------------------------------------------------------

TEST_F(ClipTest, RenderSizeIsTruncatedAndIgnoredWhileLocked) {
    // Before any size is set the render size is 0 by 0.
    EXPECT_EQ(clip->renderSize(), QSizeF(0, 0));  // nothing set yet

    clip->setRenderSize(QSizeF(640.9, 360.5));
    // Fractions are truncated, not rounded: 640.9 by 360.5 becomes 640 by 360.
    EXPECT_EQ(clip->renderSize(), QSizeF(640, 360));

    clip->setEnableChangeRenderSize(false);
    // While changes are disabled the new size is ignored rather than queued for later.
    clip->setRenderSize(QSizeF(1280, 720));
    EXPECT_EQ(clip->renderSize(), QSizeF(640, 360));

    clip->setEnableChangeRenderSize(true);
    clip->setRenderSize(QSizeF(1280, 720));
    EXPECT_EQ(clip->renderSize(), QSizeF(1280, 720));
    // Render size changes post no notification.
    EXPECT_TRUE(notes.posted().empty());
}

TEST_F(ClipTest, RenderModeAndMarkRenderingReachTheEngine) {
    clip->setRenderMode(1);
    // The render mode is written to the mark book, not to the timeline properties.
    EXPECT_EQ(book->renderMode, 1);

    clip->enableMarkdownsRending(true);
    EXPECT_EQ(timeline->properties->intValue(KestKey::MarkBook::Render::kRender_MarkdownsEnable),
              1);
    clip->enableMarkdownsRending(false);
    // Turning mark rendering off writes 0 rather than removing the key.
    EXPECT_TRUE(timeline->properties->hasInt(KestKey::MarkBook::Render::kRender_MarkdownsEnable));
    EXPECT_EQ(timeline->properties->intValue(KestKey::MarkBook::Render::kRender_MarkdownsEnable),
              0);
}

// ---- Notifications ------------------------------------------------------------------------

TEST_F(ClipTest, PostsTheNumbersOfTheNotificationTable) {
    struct Row {
        const char* operation;
        std::function<void()> run;
        Lines posted;
    };
    // Marks and freezes the rows work on.
    clip->addMarkInfoWithStartFrameIndex(10, 40);
    clip->addFreezeWithFrameIndex(60, 10, 0);
    // The lambdas fetch the mark and freeze anew each time, so every row sees the current object.
    auto mark = [&] { return clip->markInfoAtIndex(0); };
    auto freeze = [&] { return clip->freezeAtIndex(0); };

    const Row rows[] = {
        {"setEditParams",
         [&] {
             clip->setEditParams(QVariantMap{{OVContrastValueKey, 5}});
         },
         {"will 0", "changed 1"}},
        {"setEditParam", [&] { clip->setEditParam(1, OVEnableDefogKey); }, {"will 0", "changed 1"}},
        {"setRenderMode", [&] { clip->setRenderMode(1); }, {"changed 1"}},
        {"add mark",
         [&] { clip->addMarkInfoWithStartFrameIndex(50, 55); },
         {"will 1", "changed 0"}},
        {"remove mark",
         [&] { clip->removeMarkInfo(clip->markInfoAtIndex(1)); },
         {"will 1", "changed 0"}},
        {"add freeze", [&] { clip->addFreezeWithFrameIndex(70, 5, 1); }, {"will 1", "changed 0"}},
        {"remove freeze",
         [&] { clip->removeFreezeObject(clip->freezeAtIndex(1)); },
         {"will 1", "changed 0"}},
        {"mark setter", [&] { mark()->setSpeedValue(2.0); }, {"will 1", "changed 0"}},
        {"mark switch", [&] { mark()->setEnabledReverse(true); }, {"will 1", "changed 0"}},
        {"synced edge", [&] { mark()->setEndFrameIndex(42, true); }, {"will 1", "changed 0"}},
        {"dragged edge", [&] { mark()->setStartFrameIndex(12, false); }, {"changed 0"}},
        {"freeze type", [&] { freeze()->setType(freeze()->type()); }, {"will 1", "changed 0"}},
        {"freeze length", [&] { freeze()->setFreezeLength(11); }, {"will 1", "changed 0"}},
        {"same freeze length", [&] { freeze()->setFreezeLength(11); }, {}},
        {"refused mark",
         [&] {
             book->refuseMarkdowns = true;
             // Once refused, the mark book leaves only the "will 1" post, with no "changed 0"
             // after it.
             clip->addMarkInfoWithStartFrameIndex(80, 90);
         },
         {"will 1"}},
        {"refused freeze",
         [&] {
             book->refuseFreezes = true;
             clip->addFreezeWithFrameIndex(80, 5, 0);
         },
         {"will 1"}},
        {"setRenderSize", [&] { clip->setRenderSize(QSizeF(320, 180)); }, {}},
        {"enableMarkdownsRending", [&] { clip->enableMarkdownsRending(true); }, {}},
    };
    // The rows run in table order and share state: the "same freeze length" row posts nothing only
    // because the row before it already set 11.
    for (const Row& row : rows) {
        // Clearing before each row limits the comparison to that row's own posts.
        notes.clear();
        row.run();
        EXPECT_EQ(notes.posted(), row.posted) << row.operation;
    }
}

// The engine reports a stored motion analysis on its own thread: the clip posts "changed 1" from
// the main queue, as a level change does, and nothing once it has gone.
TEST_F(ClipTest, AStoredMotionAnalysisPostsAPictureChangeFromTheMainQueue) {
    FakeKestRepair& repair = *timeline->repair;
    ASSERT_TRUE(repair.analysisCallback);
    const auto reportFromEngineThread = [&] {
        // The engine calls the callback on another thread with the context it was registered with.
        std::thread([&] { repair.analysisCallback(repair.analysisContext); }).join();
    };
    reportFromEngineThread();
    // Nothing is posted on the engine thread itself; the post waits for the main queue.
    EXPECT_TRUE(notes.posted().empty());
    // Running the main thread's events delivers the queued "changed 1".
    QCoreApplication::processEvents();
    EXPECT_EQ(notes.posted(), Lines{"changed 1"});

    notes.clear();
    reportFromEngineThread();  // still queued when the clip goes
    // This report is still queued when the clip is destroyed.
    clip.reset();
    // Destruction unregisters the callback from the repair stage.
    EXPECT_EQ(repair.analysisCallback, nullptr);
    QCoreApplication::processEvents();
    // The queued post for the destroyed clip is dropped instead of delivered.
    EXPECT_TRUE(notes.posted().empty());
}
