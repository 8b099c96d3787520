// The converter over the real engine: a frame-coded clip imported, marked and exported through
// the whole chain (converter -> media encoder -> file), and an export stopped at once.

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "Kest/Media/KestMediaProbe.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OVTimelineConverter.h"
#include "Platform/MainQueue.h"
#include "support/FrameCodedClip.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

namespace {

// Keeps only the objects of the end report and marks that it came; the failed list and the tip
// flag are ignored. SetUp polls `done` to know the import is over.
struct ImportEnd : LosslessCopyFileImportDelegate {
    void fileImportFinishedWithObjects(const std::vector<std::shared_ptr<NRTimelineObject>>& o,
                                       const QStringList&, bool) override {
        objects = o;
        done = true;
    }
    std::vector<std::shared_ptr<NRTimelineObject>> objects;
    bool done = false;
};

// Records progress in arrival order. `end` stays empty until an end report arrives, so the tests
// can poll on it and tell "finished" from "failed".
struct ExportReports : LosslessCopyConverterDelegate {
    void converterProgressChanged(int percent) override { progress.push_back(percent); }
    void converterFinished() override { end = "finished"; }
    void converterFailed() override { end = "failed"; }
    std::vector<int> progress;
    std::string end;
};

class ConverterOnEngine : public ::testing::Test {
  protected:
    // The clip is 60 frames at 30/1 fps, with audio. The export test depends on these numbers: a
    // 2x mark over frames 0 to 29 leaves 15 + 30 = 45 rendered frames.
    void SetUp() override {
        KestCommonObjectFactory::resetForTesting();
        FrameCodedClip::Options o;
        o.frames = 60;
        o.rateNum = 30;
        o.rateDen = 1;
        o.audio = true;
        path = QString::fromStdString(FrameCodedClip::make(o));
        // An empty path means no clip could be made, and the ASSERT ends SetUp before the
        // converter is built.
        ASSERT_FALSE(path.isEmpty());
        converter = std::make_unique<OVTimelineConverter>();
        converter->setImportDelegate(importEnd);
        converter->setConvertDelegate(reports);
        converter->addFiles({path}, {});
        // Polls until the import's end report has set `done`. After kHangGuardMs it fails instead
        // of hanging the run.
        QTRY_VERIFY_WITH_TIMEOUT(importEnd->done, kHangGuardMs);
        ASSERT_EQ(importEnd->objects.size(), 1u);
        clip = importEnd->objects.front();
    }
    // The converter goes first, and then the main queue is drained. Work it queued then runs while
    // the delegates still exist, and does not leak into the next test.
    void TearDown() override {
        converter.reset();
        MainQueue::drain();
    }

    QString path;
    std::shared_ptr<ImportEnd> importEnd = std::make_shared<ImportEnd>();
    std::shared_ptr<ExportReports> reports = std::make_shared<ExportReports>();
    std::unique_ptr<OVTimelineConverter> converter;
    std::shared_ptr<NRTimelineObject> clip;
    TempDir dir;
};

}  // namespace

TEST_F(ConverterOnEngine, ExportsAMarkedClipToAPlayableFileAndReportsTheFinish) {
    // A 2x mark over [0, 29] through the engine's mark book: 15 + 30 rendered frames at 30 fps.
    auto book = clip->markBookPointer();
    ASSERT_TRUE(book);
    KestRange range{0, 29};
    IKestMarkdown* mark = nullptr;
    ASSERT_EQ(book->AddMarkdown(range, &mark), S_OK);
    mark->SetSpeedEnable(true);
    mark->SetSpeed({2, 1});
    // 30 marked frames at 2x give 15 frames, and frames 30 to 59 add 30 more, for 45.
    ASSERT_EQ(clip->RenderDuration(), 45);
    const auto info = converter->sourceCodecInfo();
    ASSERT_TRUE(info);
    // The duration is rendered time, not source time: 45 frames / 30 fps = 1.5 s.
    EXPECT_DOUBLE_EQ(info->value(SourceCodecDurationKey).toDouble(), 1.5);
    const QString output = dir.file("My Video.mp4");
    converter->setOutput(output);
    converter->setEncodeParams(
        {{OVEncodeParamResolutionKey, QSizeF(320, 240)}, {OVEncodeParamFrameRateKey, 15.0}});
    converter->start();
    EXPECT_FALSE(clip->enableChangeRenderSize());
    QTRY_VERIFY_WITH_TIMEOUT(!reports->end.empty(), kHangGuardMs);
    EXPECT_EQ(reports->end, "finished");
    ASSERT_FALSE(reports->progress.empty());
    EXPECT_EQ(reports->progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports->progress.begin(), reports->progress.end()));
    EXPECT_TRUE(clip->enableChangeRenderSize());
    // Hidden files are listed too, so no temporary file beside the output may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"My Video.mp4"});

    auto probe = KestMediaProbe::open(output.toStdString());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width(), 320);
    EXPECT_EQ(probe->height(), 240);
    EXPECT_EQ(probe->frameRate(), (KestRational{15, 1}));
    // 1.5 s at 15 fps is 22.5 frames, which the file holds as 23.
    EXPECT_EQ(probe->frameCount(), 23);  // 45 rendered frames at 30 fps in 15 fps frames
    EXPECT_EQ(probe->videoFourCC(), KestMediaProbe::fourCC("H264"));
    EXPECT_EQ(probe->audioFourCC(), KestMediaProbe::fourCC("AAC "));
}

// stop() directly after start() must suppress both kinds of report and remove the output.
TEST_F(ConverterOnEngine, AStoppedExportLeavesNoFileAndReportsNothing) {
    const QString output = dir.file("stopped.mov");
    converter->setOutput(output);
    converter->setEncodeParams({{OVEncodeParamResolutionKey, QSizeF(640, 480)}});
    converter->start();
    converter->stop();
    // The drain runs anything queued before the stop, so the empty checks below cover those
    // reports too.
    MainQueue::drain();
    EXPECT_TRUE(reports->end.empty());
    EXPECT_TRUE(reports->progress.empty());
    EXPECT_TRUE(clip->enableChangeRenderSize());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// No encode parameters are set; the missing folder alone has to turn into a failed end that still
// unlocks the render size.
TEST_F(ConverterOnEngine, AnExportIntoAMissingFolderIsAFailure) {
    converter->setOutput(dir.file("no/such/folder/x.mp4"));
    converter->start();
    QTRY_VERIFY_WITH_TIMEOUT(!reports->end.empty(), kHangGuardMs);
    EXPECT_EQ(reports->end, "failed");
    EXPECT_TRUE(clip->enableChangeRenderSize());
}
