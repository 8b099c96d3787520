// The converter on the recording fake engine: imports one after another with progress, refused
// files and cancel; the export set-up (codes, bit rates, frame rate), the callback's way to the
// export delegate, and the render-size lock.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "Kest/Media/KestMediaProbe.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OVTimelineConverter.h"
#include "Platform/MainQueue.h"
#include "support/FakeKestFactory.h"

namespace {

constexpr uint32_t fourcc(const char (&s)[5]) {
    return KestMediaProbe::fourCC(s);
}
// Upper bound for each poll, so that a lost report fails the test instead of hanging it.
constexpr int kWaitMs = 10'000;

// `tip` starts true so that a report setting it false can be seen.
struct ImportReport {
    std::vector<std::shared_ptr<NRTimelineObject>> objects;
    QStringList failed;
    bool tip = true;
};

class RecordingImportDelegate : public LosslessCopyFileImportDelegate {
  public:
    // Progress arrives on the import thread while the test thread may read the lists. So it is
    // taken under the mutex, and `changed` wakes waitForProgressCount.
    void fileImportProgress(const QVariantMap& progress) override {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(MainQueue::isMainThread());
        progressReports.push_back(progress);
        changed.notify_all();
    }
    // Runs on the main thread. It still locks because reportCount and importAndWait read `reports`
    // under the same mutex.
    void fileImportFinishedWithObjects(const std::vector<std::shared_ptr<NRTimelineObject>>& o,
                                       const QStringList& failed, bool tip) override {
        EXPECT_TRUE(MainQueue::isMainThread());
        std::lock_guard lock(mutex);
        reports.push_back({o, failed, tip});
    }
    // Blocks the calling thread without running the main queue. This is how a test holds back end
    // reports until the import thread has reached a given point.
    void waitForProgressCount(size_t n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return progressReports.size() >= n; });
    }
    size_t reportCount() {
        std::lock_guard lock(mutex);
        return reports.size();
    }
    // (path, index, count) of each progress report.
    std::vector<std::tuple<QString, qulonglong, qulonglong>> progress() {
        std::lock_guard lock(mutex);
        std::vector<std::tuple<QString, qulonglong, qulonglong>> out;
        for (const auto& p : progressReports) {
            // Every progress report must carry exactly the three keys read below, and nothing
            // else.
            EXPECT_EQ(p.size(), 3);
            out.emplace_back(p.value(ImportCurrentMediaFileKey).toString(),
                             p.value(ImportCurrentMediaFileIndexKey).toULongLong(),
                             p.value(ImportMediaFileCountKey).toULongLong());
        }
        return out;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QVariantMap> progressReports;
    std::vector<ImportReport> reports;
};

class RecordingConvertDelegate : public LosslessCopyConverterDelegate {
  public:
    // `events` takes no lock. The tests read it only after draining the main queue, and progress
    // is checked to arrive on the main thread.
    void converterProgressChanged(int percent) override {
        EXPECT_TRUE(MainQueue::isMainThread());
        events.push_back("progress " + std::to_string(percent));
    }
    void converterFinished() override { events.push_back("finished"); }
    void converterFailed() override { events.push_back("failed"); }
    std::vector<std::string> events;
};

// Imports `paths` and waits for the end report.
ImportReport importAndWait(OVTimelineConverter& converter, RecordingImportDelegate& delegate,
                           const QStringList& paths) {
    // The count is taken before the call so that an earlier import's report is not mistaken for
    // this one.
    const size_t before = delegate.reportCount();
    converter.addFiles(paths, {});
    // QTRY_VERIFY_WITH_TIMEOUT returns early on failure, which only compiles in a void function.
    // The lambda gives it one inside a function that returns ImportReport.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(delegate.reportCount() > before, kWaitMs); }();
    // The lock keeps the read of the last report consistent with writers that hold the same mutex.
    std::lock_guard lock(delegate.mutex);
    return delegate.reports.back();
}

QStringList pathsOf(const std::vector<std::shared_ptr<NRTimelineObject>>& objects) {
    QStringList out;
    for (const auto& o : objects)
        out.append(o->filePath());
    return out;
}

class ConverterTest : public ::testing::Test {
  protected:
    // Fills each timeline the fake opens, possibly on the import thread. That is why sourceSize
    // and onOpen are read under setupMutex. These numbers feed later tests: 30000/1001 fps, H.264
    // at 12 Mb/s, 2-channel 48 kHz 16-bit audio at 128 kb/s, and 600 rendered frames (20.02 s).
    void SetUp() override {
        engine.factory->setTimelineSetup([this](FakeKestTimeline& t) {
            std::lock_guard lock(setupMutex);
            t.properties->putSize(KestKey::Source::kSource_Size, sourceSize);
            t.properties->putRational(KestKey::Source::kSource_Framerate, {30000, 1001});
            t.properties->putRational(KestKey::Render::kRender_Framerate, {30000, 1001});
            t.properties->putInt(KestKey::Codec::Video::kFourCC, int32_t(fourcc("H264")));
            t.properties->putInt(KestKey::Codec::Video::kBitrate, 12'000'000);
            t.properties->putInt(KestKey::Render::kRender_Channels, 2);
            t.properties->putInt(KestKey::Render::kRender_SampleRate, 48000);
            t.properties->putInt(KestKey::Render::kRender_BitsPerSample, 16);
            t.properties->putInt(KestKey::Codec::Audio::kBitrate, 128000);
            t.markBook->sourceDuration = 300;
            t.markBook->renderDuration = 600;
            // A hook for a test to observe or hold the opening of a particular file.
            if (onOpen)
                onOpen(t);
        });
        converter = std::make_unique<OVTimelineConverter>();
        converter->setImportDelegate(importDelegate);
        converter->setConvertDelegate(convertDelegate);
    }
    // Destroys the converter first, then drains its queued reports while the delegates still
    // exist.
    void TearDown() override {
        converter.reset();
        MainQueue::drain();
    }

    // Imports one clip and answers its encoder, ready for an export.
    FakeKestMediaEncoder& importOne(const QString& path = "/clips/a.mp4") {
        const auto report = importAndWait(*converter, *importDelegate, {path});
        EXPECT_EQ(report.objects.size(), 1u);
        clip = report.objects.front();
        // Asked first so that an encoder exists. encoders.back() is then taken as the one the
        // coming export uses.
        converter->mediaEncodePointer();
        return *engine.factory->encoders.back();
    }

    // Imports /clips/1.mp4 to /clips/5.mp4 and holds the opening of file 2 until `released`
    // answers true (asked on the import thread); returns once file 2 is being opened.
    void importFiveHoldingTheSecond(const std::function<bool()>& released) {
        // The promise is shared because the lambda is copied into onOpen and outlives this
        // function.
        auto opening = std::make_shared<std::promise<void>>();
        onOpen = [opening, released](FakeKestTimeline& t) {
            // Only file 2 is held; the other files open without delay.
            if (t.path != L"/clips/2.mp4")
                return;
            // Signals before spinning. The test thread thus wakes while the import thread is still
            // inside the opening of file 2.
            opening->set_value();
            // Spins on the import thread, so the import cannot move on to file 3 until `released`
            // answers true.
            while (!released())
                std::this_thread::yield();
        };
        QStringList paths;
        for (int i = 1; i <= 5; ++i)
            paths << QString("/clips/%1.mp4").arg(i);
        auto started = opening->get_future();
        converter->addFiles(paths, {});
        // On return, file 2 is mid-opening and files 3 to 5 have not been touched.
        started.wait();
    }

    FakeKestEngine engine;
    std::mutex setupMutex;
    // 1920x1080 unless a test changes it before the import. It is read under setupMutex.
    KestSize sourceSize{1920, 1080};
    std::function<void(FakeKestTimeline&)> onOpen;
    std::shared_ptr<RecordingImportDelegate> importDelegate =
        std::make_shared<RecordingImportDelegate>();
    std::shared_ptr<RecordingConvertDelegate> convertDelegate =
        std::make_shared<RecordingConvertDelegate>();
    // Held by pointer so that tests can destroy the converter at a moment of their choosing, even
    // from another thread.
    std::unique_ptr<OVTimelineConverter> converter;
    std::shared_ptr<NRTimelineObject> clip;
};

}  // namespace

// ---- Import -------------------------------------------------------------------------------------

TEST_F(ConverterTest, ImportsInOrderReportsEachFileAndCollectsTheRefused) {
    // The refused file is listed in `failed`, while the import goes on to the next file.
    engine.factory->refusePath("/clips/b.mp4");
    const auto report = importAndWait(*converter, *importDelegate,
                                      {"/clips/a.mp4", "/clips/b.mp4", "/clips/c.txt"});
    using P = std::tuple<QString, qulonglong, qulonglong>;
    // Each report holds the path, its 0-based index and the total count, in list order.
    EXPECT_EQ(
        importDelegate->progress(),
        (std::vector<P>{{"/clips/a.mp4", 0, 3}, {"/clips/b.mp4", 1, 3}, {"/clips/c.txt", 2, 3}}));
    // The extension list is not a filter: the .txt path was offered to the engine too.
    EXPECT_EQ(pathsOf(report.objects), (QStringList{"/clips/a.mp4", "/clips/c.txt"}));
    EXPECT_EQ(report.failed, QStringList{"/clips/b.mp4"});
    // tip comes back false in this run, although ImportReport starts it at true.
    EXPECT_FALSE(report.tip);
    EXPECT_EQ(pathsOf(converter->importedObjects()), pathsOf(report.objects));
}

// An empty list still gives one end report, but no progress.
TEST_F(ConverterTest, AnEmptyListReportsOnceWithEmptyLists) {
    const auto report = importAndWait(*converter, *importDelegate, {});
    EXPECT_TRUE(importDelegate->progress().empty());
    EXPECT_TRUE(report.objects.empty());
    EXPECT_TRUE(report.failed.empty());
    EXPECT_FALSE(report.tip);
    EXPECT_EQ(importDelegate->reportCount(), 1u);
}

// A repeated path is opened anew each time, so the two clips have distinct engine timelines.
TEST_F(ConverterTest, TheSamePathTwiceOpensTwoClipsBothReportedAtItsFirstIndex) {
    const auto report =
        importAndWait(*converter, *importDelegate, {"/clips/a.mp4", "/clips/a.mp4"});
    ASSERT_EQ(report.objects.size(), 2u);
    EXPECT_NE(report.objects[0], report.objects[1]);
    EXPECT_NE(report.objects[0]->pointerValue(), report.objects[1]->pointerValue());
    const auto progress = importDelegate->progress();
    ASSERT_EQ(progress.size(), 2u);
    // Both progress reports give index 0, the path's first position in the list.
    EXPECT_EQ(std::get<1>(progress[0]), 0u);
    EXPECT_EQ(std::get<1>(progress[1]), 0u);
}

// File 2 is held while cancelling, so the cancel lands mid-opening. The count of opened timelines
// shows files 3 to 5 were skipped.
TEST_F(ConverterTest, CancelWhileAFileOpensKeepsThatFileAndOpensNoMore) {
    std::atomic<bool> go{false};
    importFiveHoldingTheSecond([&] { return go.load(); });
    converter->cancelImportFiles();
    // Released only after the cancel, so the flag is already set when the import thread resumes.
    go = true;
    QTRY_VERIFY_WITH_TIMEOUT(importDelegate->reportCount() == 1, kWaitMs);
    EXPECT_EQ(importDelegate->progress().size(), 2u);
    EXPECT_EQ(pathsOf(importDelegate->reports[0].objects),
              (QStringList{"/clips/1.mp4", "/clips/2.mp4"}));
    EXPECT_EQ(engine.factory->timelines().size(), 2u);

    // The next import clears the flag and runs whole.
    const auto next = importAndWait(*converter, *importDelegate, {"/clips/6.mp4"});
    EXPECT_EQ(pathsOf(next.objects), QStringList{"/clips/6.mp4"});
}

TEST_F(ConverterTest, DestroyedWhileAFileOpensOpensNoMoreAndSendsNoEndReport) {
    // Held open until the destructor, waiting for this job on another thread, has begun. The
    // user's cancel flag stays clear, so only the converter's own closing stops files 3 to 5.
    OVTimelineConverter* const held = converter.get();
    // The destructor raises isClosing before it waits for the job. That releases file 2, and the
    // job then ends without opening more.
    importFiveHoldingTheSecond([held] { return held->isClosing(); });
    // Destroyed on another thread, so that the main thread's join waits for the whole destructor,
    // including its wait on the import job.
    std::thread destroyer([this] { converter.reset(); });
    destroyer.join();
    // The drain shows that no end report was queued for later either.
    MainQueue::drain();
    EXPECT_EQ(importDelegate->reportCount(), 0u);
    EXPECT_EQ(importDelegate->progress().size(), 2u);
    EXPECT_EQ(engine.factory->timelines().size(), 2u);  // files 3 to 5 never opened
}

TEST_F(ConverterTest, BackToBackImportsRunInTurnAndEachReportKeepsItsOwnLists) {
    engine.factory->refusePath("/clips/bad.mp4");
    // The main thread handles nothing until the second import has begun (its first progress
    // report has been sent): the first end report must still hold the first import's lists.
    converter->addFiles({"/clips/a.mp4", "/clips/bad.mp4"}, {});
    converter->addFiles({"/clips/c.mp4"}, {});
    importDelegate->waitForProgressCount(3);
    QTRY_VERIFY_WITH_TIMEOUT(importDelegate->reportCount() == 2, kWaitMs);
    EXPECT_EQ(pathsOf(importDelegate->reports[0].objects), QStringList{"/clips/a.mp4"});
    EXPECT_EQ(importDelegate->reports[0].failed, QStringList{"/clips/bad.mp4"});
    EXPECT_EQ(pathsOf(importDelegate->reports[1].objects), QStringList{"/clips/c.mp4"});
    EXPECT_TRUE(importDelegate->reports[1].failed.isEmpty());
}

TEST_F(ConverterTest, ClearObjectEmptiesTheClipsButNotTheFailedList) {
    engine.factory->refusePath("/clips/bad.mp4");
    importAndWait(*converter, *importDelegate, {"/clips/a.mp4", "/clips/bad.mp4"});
    // Clears only the clips; the failed list stays, and with no clip there is no codec info.
    converter->clearObject();
    EXPECT_TRUE(converter->importedObjects().empty());
    EXPECT_EQ(converter->importFailedFiles(), QStringList{"/clips/bad.mp4"});
    EXPECT_EQ(converter->sourceCodecInfo(), std::nullopt);
}

// ---- Export set-up ------------------------------------------------------------------------------

TEST_F(ConverterTest, FourCharacterCodesFollowTheExtensionAndTheSize) {
    // The table shows which output paths switch to the K codes above 1920 wide or 1080 high. mp4,
    // mov and the empty path switch. An m4v path or a path without extension keeps the plain MP4
    // codes even at 3840x2160. wmv ignores the size.
    struct Case {
        const char* path;
        QSizeF size;
        const char* file;
        const char* video;
        const char* audio;
    };
    const Case cases[] = {
        {"/o/x.MP4", {3840, 2160}, "KMP4", "K264", "AAC "},
        {"/o/x.mp4", {1920, 1080}, "MP4 ", "H264", "AAC "},
        {"/o/x.mp4", {1920, 1081}, "KMP4", "K264", "AAC "},
        {"/o/x.mp4", {1921, 1080}, "KMP4", "K264", "AAC "},
        {"/o/x.mov", {3840, 2160}, "KMOV", "K264", "AAC "},
        {"/o/x.mov", {1920, 1080}, "MOV ", "H264", "AAC "},
        {"/o/x.m4v", {3840, 2160}, "MP4 ", "H264", "AAC "},
        {"/o/x.wmv", {3840, 2160}, "WMV ", "WMV2", "WMA2"},
        {"/o/x.wmv", {640, 480}, "WMV ", "WMV2", "WMA2"},
        {"/o/noextension", {3840, 2160}, "MP4 ", "H264", "AAC "},
        {"", {3840, 2160}, "KMP4", "K264", "AAC "},  // no path counts as mp4
        {"", {1280, 720}, "MP4 ", "H264", "AAC "},
    };
    for (const auto& c : cases) {
        converter->setOutput(c.path);
        const OVFourccInfo got = converter->fouccInfoWithSize(c.size);
        EXPECT_EQ(FourCCToString(got.fileFourcc), c.file) << c.path << " " << c.size.width();
        EXPECT_EQ(FourCCToString(got.videoFourcc), c.video) << c.path << " " << c.size.width();
        EXPECT_EQ(FourCCToString(got.audioFourcc), c.audio) << c.path;
    }
    // 'H', '2', '6', '4' are 0x48, 0x32, 0x36, 0x34, lowest byte first.
    EXPECT_EQ(fourcc("H264"), 0x34363248u);
    // 'K' is three above 'H', and the first character sits in the lowest byte, hence + 3.
    EXPECT_EQ(fourcc("K264"), fourcc("H264") + 3);
}

TEST(ConverterBitrate, SourceH264RateIsKeptElseBandsByPixelCount) {
    const uint32_t h264 = fourcc("H264"), other = fourcc("HEVC");
    struct Case {
        int32_t w, h, sourceRate;
        uint32_t code;
        int32_t expected;
    };
    // An H.264 source keeps its own nonzero rate. Otherwise the band follows width times height:
    // up to 406,560 gives 3M; from 407,040 to 920,880, 5M; from 921,600 (1280x720) to 2,071,680,
    // 8M; from 2,073,600 (1920x1080) to 4,108,560, 15M; from 4,110,080 to 8,290,560, 20M; and
    // 8,294,400 (3840x2160) or more, 30M.
    const Case cases[] = {
        {1920, 1080, 12'000'000, h264, 12'000'000},  // kept
        {1920, 1080, 0, h264, 15'000'000},           // no source rate: by size
        {1280, 720, 12'000'000, other, 8'000'000},   // not H.264: by size
        {1280, 719, 0, other, 5'000'000},            // 920,320 pixels
        {847, 480, 0, other, 3'000'000},             // 406,560
        {848, 480, 0, other, 5'000'000},             // 407,040
        {1279, 720, 0, other, 5'000'000},            // 920,880
        {1920, 1079, 0, other, 8'000'000},           // 2,071,680
        {2703, 1520, 0, other, 15'000'000},          // 4,108,560
        {2704, 1520, 0, other, 20'000'000},          // 4,110,080
        {3840, 2159, 0, other, 20'000'000},          // 8,290,560
        {3840, 2160, 0, other, 30'000'000},          // 8,294,400
        {65536, 65536, 0, other, 30'000'000},        // beyond 32 bits of pixels
    };
    // The last row's product, 2^32, does not fit 32 bits, yet the answer stays in the top band.
    for (const auto& c : cases) {
        EXPECT_EQ(OVTimelineConverter::videoBitrateFor(c.w, c.h, c.sourceRate, c.code), c.expected)
            << c.w << "x" << c.h;
    }
}

TEST(ConverterFrameRate, RoundedToSixDecimalsInSinglePrecision) {
    // 30000/1001 is 29.97002997..., which becomes 29.970030 once rounded to six decimals.
    EXPECT_EQ(OVTimelineConverter::roundedFrameRate(30000.0f / 1001.0f),
              static_cast<float>(29'970'030) / 1'000'000.0f);
    EXPECT_EQ(OVTimelineConverter::roundedFrameRate(60.0), 60.0f);
    EXPECT_EQ(OVTimelineConverter::roundedFrameRate(23.9760004), 23.976f);
    EXPECT_EQ(OVTimelineConverter::roundedFrameRate(0.0), 0.0f);
}

TEST_F(ConverterTest, SetUpWritesTheEncoderFromTheClipAndLocksTheRenderSize) {
    FakeKestMediaEncoder& encoder = importOne();
    converter->setOutput("/out/My Video.mp4");
    // 1280.9 by 720.4 becomes 1280 by 720: the fractions are dropped, not rounded. At that size an
    // mp4 keeps the plain MP4/H264 codes.
    converter->setEncodeParams({{OVEncodeParamResolutionKey, QSizeF(1280.9, 720.4)}});
    converter->start();

    const auto& props = *encoder.properties;
    EXPECT_EQ(props.intValue(KestKey::Codec::Video::kWidth), 1280);
    EXPECT_EQ(props.intValue(KestKey::Codec::Video::kHeight), 720);
    // No rate given: the 30000/1001 source's, rounded to six decimals.
    EXPECT_EQ(props.floatValue(KestKey::Codec::Video::kFrameRate), 29'970'030 / 1'000'000.0f);
    EXPECT_EQ(props.intValue(KestKey::Codec::Video::kBitrate), 12'000'000);  // H.264 source kept
    EXPECT_EQ(uint32_t(props.intValue(KestKey::Codec::kFourCC)), fourcc("MP4 "));
    EXPECT_EQ(uint32_t(props.intValue(KestKey::Codec::Video::kFourCC)), fourcc("H264"));
    EXPECT_EQ(uint32_t(props.intValue(KestKey::Codec::Audio::kFourCC)), fourcc("AAC "));
    EXPECT_EQ(props.intValue(KestKey::Codec::Audio::kChannels), 2);
    EXPECT_EQ(props.intValue(KestKey::Codec::Audio::kSampleRate), 48000);
    EXPECT_EQ(props.intValue(KestKey::Codec::Audio::kBitsPerSample), 16);
    EXPECT_EQ(props.intValue(KestKey::Codec::Audio::kBitrate), 128000);
    // hasInt tells a 0 that was written apart from a key that is missing.
    EXPECT_TRUE(props.hasInt(KestKey::Codec::kVideo_Disable));
    EXPECT_EQ(props.intValue(KestKey::Codec::kVideo_Disable), 0);
    EXPECT_EQ(props.intValue(KestKey::Codec::kAudio_Disable), 0);
    EXPECT_EQ(props.intValue(KestKey::Codec::Audio::kIsVBR), 0);

    EXPECT_EQ(encoder.outputFile, L"/out/My Video.mp4");
    EXPECT_EQ(encoder.timeline.get(), clip->pointerValue());
    // Source and output are bound before the start.
    const auto calls = engine.log->matching("Encoder.");
    // Three encoder calls with Start last means binding the source and the output came before the
    // start.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], "Encoder.Start()");

    EXPECT_FALSE(clip->enableChangeRenderSize());
}

TEST_F(ConverterTest, MissingSizeTakesTheSourceSizeAndAGivenRateIsUsed) {
    // Set before importOne so the timeline setup reads it. With no size given, 3840x2160 drives
    // the mov output to KMOV/K264.
    sourceSize = {3840, 2160};
    FakeKestMediaEncoder& encoder = importOne();
    converter->setOutput("/out/x.mov");
    converter->setEncodeParams({{OVEncodeParamFrameRateKey, 25.0}});
    converter->start();
    const auto& props = *encoder.properties;
    EXPECT_EQ(props.intValue(KestKey::Codec::Video::kWidth), 3840);
    EXPECT_EQ(props.intValue(KestKey::Codec::Video::kHeight), 2160);
    EXPECT_EQ(props.floatValue(KestKey::Codec::Video::kFrameRate), 25.0f);
    EXPECT_EQ(uint32_t(props.intValue(KestKey::Codec::kFourCC)), fourcc("KMOV"));
    EXPECT_EQ(uint32_t(props.intValue(KestKey::Codec::Video::kFourCC)), fourcc("K264"));
}

TEST_F(ConverterTest, AnEmptyClipListStartsNothingAndReportsAFailureAtOnce) {
    // Taken without any import, so this encoder comes from the converter's construction alone.
    FakeKestMediaEncoder& encoder = *engine.factory->encoders.back();
    converter->setOutput("/out/x.mp4");
    converter->start();
    EXPECT_TRUE(convertDelegate->events.empty());  // on the main queue, never inline
    MainQueue::drain();
    // The empty clip list is refused before any encoder call or property write, and no callback is
    // set.
    EXPECT_EQ(engine.log->count("Encoder."), 0);
    EXPECT_EQ(engine.log->count("EncoderProperties."), 0);
    EXPECT_EQ(convertDelegate->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(encoder.callback, nullptr);
    EXPECT_EQ(converter->sourceCodecInfo(), std::nullopt);
}

TEST_F(ConverterTest, SourceCodecInfoGivesBitrateAndRenderedSeconds) {
    importOne();
    const auto info = converter->sourceCodecInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value(SourceCodecBitrateKey).toInt(), 12'000'000);
    // 600 rendered frames at 30000/1001.
    EXPECT_NEAR(info->value(SourceCodecDurationKey).toDouble(), 20.02, 1e-6);
}

// ---- Engine reports -----------------------------------------------------------------------------

TEST_F(ConverterTest, ProgressReachesTheDelegateInWholePercentOnTheMainThread) {
    FakeKestMediaEncoder& encoder = importOne();
    converter->setOutput("/out/x.mp4");
    converter->start();
    std::thread engineThread([&] {
        // A report of the Encoding state is not an end and must produce no event.
        EXPECT_EQ(encoder.reportState(KestEncoderState_Encoding), 0);
        // Values are hundredths of a percent, cut down to whole percents: 99 gives 0 and 4999
        // gives 49.
        for (int value : {0, 99, 4999, 10000})
            EXPECT_EQ(encoder.reportProgress(value), 0);
        EXPECT_EQ(encoder.report(7, 5000, 2), 0);  // unknown type: ignored
    });
    engineThread.join();
    // Engine reports are queued for the main thread and reach the delegate only when the queue is
    // drained.
    EXPECT_TRUE(convertDelegate->events.empty());  // nothing before the main thread runs
    MainQueue::drain();
    EXPECT_EQ(convertDelegate->events, (std::vector<std::string>{"progress 0", "progress 0",
                                                                 "progress 49", "progress 100"}));
    EXPECT_FALSE(clip->enableChangeRenderSize());  // state 5 ended nothing
}

TEST_F(ConverterTest, OnlyACompletedStateIsAFinishAndEveryOtherEndIsAFailure) {
    struct Case {
        int32_t state;
        const char* event;
    };
    // Each case imports a fresh clip and starts a fresh export. Of the end states, only Completed
    // counts as finished; Failed, Stopped and even state 0 are failures.
    for (const Case c :
         {Case{KestEncoderState_Completed, "finished"}, Case{KestEncoderState_Failed, "failed"},
          Case{KestEncoderState_Stopped, "failed"}, Case{0, "failed"}}) {
        convertDelegate->events.clear();
        FakeKestMediaEncoder& encoder = importOne();
        converter->setOutput("/out/x.mp4");
        converter->start();
        // Counted after the start, so the +1 below shows that mediaEncodePointer made a new
        // encoder after the end.
        const int encodersBefore = int(engine.factory->encoders.size());
        encoder.reportState(c.state);
        MainQueue::drain();
        EXPECT_EQ(convertDelegate->events, std::vector<std::string>{c.event}) << c.state;
        // The end unlocks the render size and lets the encoder go; the next export makes anew.
        EXPECT_TRUE(clip->enableChangeRenderSize());
        clip->setRenderSize({640, 360});
        EXPECT_EQ(clip->renderSize(), QSizeF(640, 360));
        EXPECT_EQ(encoder.refCount(), 1);  // only the fake factory's record is left
        EXPECT_TRUE(converter->mediaEncodePointer());
        EXPECT_EQ(int(engine.factory->encoders.size()), encodersBefore + 1);
    }
}

TEST_F(ConverterTest, StopUnlocksTheRenderSizeStopsAndDropsEverythingQueued) {
    FakeKestMediaEncoder& encoder = importOne();
    converter->setOutput("/out/x.mp4");
    converter->start();
    EXPECT_FALSE(clip->enableChangeRenderSize());
    // Queued before the stop; the empty events after the drain show that stop discards it.
    encoder.reportProgress(2500);  // queued, not yet handled
    converter->stop();
    EXPECT_TRUE(clip->enableChangeRenderSize());
    EXPECT_TRUE(engine.log->contains("Encoder.Stop()"));
    MainQueue::drain();
    EXPECT_TRUE(convertDelegate->events.empty());
    // pause and resume reach the encoder while one exists.
    importOne();
    converter->setOutput("/out/x.mp4");
    converter->start();
    converter->pause();
    converter->resume();
    EXPECT_EQ(engine.log->count("Encoder.Pause()"), 1);
    EXPECT_EQ(engine.log->count("Encoder.Resume()"), 1);
}

TEST_F(ConverterTest, AStartTheEngineRefusesIsReportedAsAFailure) {
    FakeKestMediaEncoder& encoder = importOne();
    // The fake encoder is set to refuse its start.
    encoder.startFails = true;
    converter->setOutput("/out/x.mp4");
    converter->start();
    MainQueue::drain();
    EXPECT_EQ(convertDelegate->events, std::vector<std::string>{"failed"});
    // A refused start unlocks the render size just as a normal end does.
    EXPECT_TRUE(clip->enableChangeRenderSize());
}

TEST_F(ConverterTest, NoEncoderMeansNoCodecInfoAndAFailedStart) {
    // The old converter is gone before encoders are refused, so only the new one runs without an
    // encoder.
    converter.reset();
    engine.factory->refuseEncoders = true;
    converter = std::make_unique<OVTimelineConverter>();
    converter->setImportDelegate(importDelegate);
    converter->setConvertDelegate(convertDelegate);
    importAndWait(*converter, *importDelegate, {"/clips/a.mp4"});
    EXPECT_EQ(converter->mediaEncodePointer(), nullptr);
    EXPECT_EQ(converter->sourceCodecInfo(), std::nullopt);
    converter->start();
    // Without an encoder the start can only fail, and the failure is delivered through the main
    // queue.
    MainQueue::drain();
    EXPECT_EQ(convertDelegate->events, std::vector<std::string>{"failed"});
}

TEST_F(ConverterTest, ADelegateThatWentAwayReceivesNothing) {
    // The delegate writes into a log that outlives it, so a report reaching it (or the converter
    // keeping it alive) shows in the log.
    struct LoggingDelegate : LosslessCopyConverterDelegate {
        explicit LoggingDelegate(std::shared_ptr<std::vector<std::string>> log) : log(log) {}
        void converterProgressChanged(int percent) override {
            log->push_back("progress " + std::to_string(percent));
        }
        void converterFinished() override { log->push_back("finished"); }
        void converterFailed() override { log->push_back("failed"); }
        std::shared_ptr<std::vector<std::string>> log;
    };
    auto log = std::make_shared<std::vector<std::string>>();
    auto delegate = std::make_shared<LoggingDelegate>(log);
    FakeKestMediaEncoder& encoder = importOne();
    // Replaces the fixture's delegate. The test keeps the only shared_ptr to it, so reset() below
    // ends its life.
    converter->setConvertDelegate(delegate);
    converter->setOutput("/out/x.mp4");
    converter->start();
    encoder.reportProgress(5000);
    MainQueue::drain();
    ASSERT_EQ(*log, std::vector<std::string>{"progress 50"});  // it hears while it lives

    // Queued while the delegate is alive and handled only after it is gone. The delegate is thus
    // looked up when a report is handled, not when it is queued.
    encoder.reportProgress(10000);  // on the main queue when the delegate goes
    delegate.reset();
    encoder.reportState(KestEncoderState_Completed);
    MainQueue::drain();
    EXPECT_EQ(*log, std::vector<std::string>{"progress 50"});
}

TEST(ConverterHelpers, OfferedHelpers) {
    EXPECT_EQ(OVTimelineConverter::getAbsolutevalue(-2.5), 2.5);
    int32_t ch = 6, rate = 46050, bits = 112000;
    // 6 channels become 2. 46050 lies 1950 from both 44100 and 48000, and 112000 lies 16000 from
    // both 96000 and 128000; in each tie the lower value is taken.
    OVTimelineConverter::sortAudioEncodeParamsWithSystemEncoder(&ch, &rate, &bits);
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(rate, 44100);  // equally near: the first wins
    EXPECT_EQ(bits, 96000);  // equally near 96000 and 128000
    EXPECT_EQ(FourCCToString(fourcc("AAC ")), "AAC ");
}
