// The pre-render task of a timeline: preview copy and motion analysis, its reports, GetState,
// Stop, failures, and the player reading the copy.
#include "Kest/Playback/KestPreRenderTask.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Kest/Edit/KestMotionAnalysis.h"
#include "Kest/Edit/KestMotionDetector.h"
#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Edit/KestStabilization.h"
#include "Kest/KestFixtures.h"
#include "Kest/KestTaskRecorder.h"
#include "Kest/Playback/KestRenderer.h"
#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"
#include "ShakyClip.h"
#include "support/HangGuard.h"
#include "support/HeapFill.h"
#include "support/TempDir.h"

namespace {

struct Clip {
    KestComPtr<IKestTimelineBase> timeline;
    std::shared_ptr<kest::KestTimelineState> state;
    KestComPtr<IKestTask> task;
    KestComPtr<RecordingTaskDelegate> delegate =
        KestComPtr<RecordingTaskDelegate>::adopt(new RecordingTaskDelegate);
};

Clip openClipAt(const std::string& path) {
    Clip c;
    KestComPtr<IKestFactory> factory;
    KestCommon::GetFactory(nullptr, factory.put());
    KestComPtr<IUnknown> created;
    factory->CreateTimeline(kest::fromUtf8(path).c_str(), 0, created.put());
    c.timeline = created.queryInterface<IKestTimelineBase>();
    c.state = kest::timelineStateOf(c.timeline.get());
    c.task = c.timeline.queryInterface<IKestTask>();
    if (c.task)
        c.task->SetTaskDelegate(c.task->GetTaskID(), c.delegate.get(), nullptr);
    return c;
}

Clip openClip(const FrameCodedClip::Options& o) {
    return openClipAt(FrameCodedClip::make(o));
}

QStringList previewFiles() {
    return QDir(QDir::tempPath()).entryList({"kest-preview-*"}, QDir::Files);
}

}  // namespace

// Progress rises to 100, then finished; GetState is 0; the copy plays frame-exact, forwards and
// backwards; a render-size change makes it stale again.
TEST(KestPreRenderTask, MakesAPreviewCopyThePlayerReads) {
    Clip c = openClip(kestfixtures::h264Mp4());
    ASSERT_TRUE(c.task);
    EXPECT_EQ(c.task->SetTaskDelegate(c.task->GetTaskID() + 1, c.delegate.get(), nullptr),
              E_INVALIDARG);
    c.state->setRenderSize({96, 72});
    EXPECT_NE(c.task->GetState(), kKestTaskState_Done);
    ASSERT_EQ(c.task->Start(), S_OK);
    ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
    EXPECT_EQ(c.task->GetState(), kKestTaskState_Done);
    const auto reports = c.delegate->all();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().state, TaskState_Progress);
    EXPECT_EQ(reports.front().value, 0u);
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].state, TaskState_Progress);
        EXPECT_GT(reports[i].value, reports[i - 1].value);
    }
    EXPECT_EQ(reports[reports.size() - 2].value, 100u);
    EXPECT_EQ(reports.back().state, TaskState_Finished);

    auto copy = c.state->previewCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size.width, 96);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(copy->path)));

    // The player's renderer reads the copy, exact in both directions.
    c.state->editTimeMap([](kest::KestTimeMap& map) {
        auto id = map.addMark(0, 89);
        map.setMarkReplay(*id, true);
        map.setMarkReverse(*id, true, true);
        return 0;
    });
    kest::KestRendererOptions o;
    o.marks = kest::KestRendererOptions::Marks::Always;
    o.usePreviewCopy = true;
    kest::KestRenderer renderer(c.state, o);
    EXPECT_TRUE(renderer.usingPreviewCopy());
    for (int64_t r = 0; r < renderer.duration(); r += 7) {
        auto f = renderer.renderFrame(r);
        ASSERT_TRUE(f.picture);
        EXPECT_EQ(FrameCodedClip::readFrameNumber(f.picture->pixels.data(), f.picture->stride,
                                                  f.picture->width, f.picture->height, 4),
                  f.position.sourceFrame);
    }

    // Another render size: stale, and the renderer leaves the copy.
    c.state->setRenderSize({64, 48});
    EXPECT_NE(c.task->GetState(), kKestTaskState_Done);
    renderer.refresh();
    EXPECT_FALSE(renderer.usingPreviewCopy());
    // Starting when nothing is left to do reports finished again at once.
    c.state->setRenderSize({96, 72});
    EXPECT_EQ(c.task->Start(), S_FALSE);
}

// A clip stored turned: the player's pictures and the pre-rendered copy are upright, and keep
// the clip's shown proportions inside a render size of others (a portrait clip in a landscape
// player: 90 x 160 shown in 160 x 90 is 50 x 90, between the view's bars).
TEST(KestPreRenderTask, ATurnedClipIsShownAndPreRenderedUpright) {
    FrameCodedClip::Options portrait = kestfixtures::h264Rotated(90);
    portrait.width = 90;
    portrait.height = 160;
    struct Case {
        const char* name;
        FrameCodedClip::Options clip;
        KestSize renderSize, pictureSize;
    } cases[] = {{"turned 270", kestfixtures::h264Rotated(270), {96, 72}, {96, 72}},
                 {"portrait, turned 90", portrait, {160, 90}, {50, 90}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Clip c = openClip(k.clip);
        ASSERT_TRUE(c.task);
        c.state->setRenderSize(k.renderSize);
        for (bool copy : {false, true}) {
            SCOPED_TRACE(copy);
            if (copy) {
                ASSERT_EQ(c.task->Start(), S_OK);
                ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
            }
            kest::KestRendererOptions o;
            o.usePreviewCopy = copy;
            kest::KestRenderer renderer(c.state, o);
            EXPECT_EQ(renderer.usingPreviewCopy(), copy);
            for (int64_t r = 0; r < renderer.duration(); r += 4) {
                auto f = renderer.renderFrame(r);
                ASSERT_TRUE(f.picture);
                EXPECT_EQ(f.picture->width, k.pictureSize.width);
                EXPECT_EQ(f.picture->height, k.pictureSize.height);
                EXPECT_EQ(
                    FrameCodedClip::readFrameNumber(f.picture->pixels.data(), f.picture->stride,
                                                    f.picture->width, f.picture->height, 4),
                    f.position.sourceFrame);
            }
        }
    }
}

// Stabilisation on makes the task stale until it has analysed every frame.
TEST(KestPreRenderTask, AnalysesMotionWhenStabilisationIsOn) {
    Clip c = openClip(kestfixtures::mjpegAvi());
    ASSERT_TRUE(c.task);
    c.task->Start();
    ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
    ASSERT_EQ(c.task->GetState(), kKestTaskState_Done);
    EXPECT_FALSE(c.state->effects().motion);

    c.state->editEffects([](kest::KestEffectSettings& e) {
        e.repair.stabilizationEnabled = true;
        return 0;
    });
    EXPECT_NE(c.task->GetState(), kKestTaskState_Done);
    c.delegate->reports.clear();
    ASSERT_EQ(c.task->Start(), S_OK);
    ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
    EXPECT_EQ(c.task->GetState(), kKestTaskState_Done);
    auto motion = c.state->effects().motion;
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->frames.size(), 40u);
    // The window is set in seconds of the source: the analysis carries its rate and its size.
    EXPECT_DOUBLE_EQ(motion->framesPerSecond, c.state->probe().frameRate().toDouble());
    EXPECT_GT(motion->framesPerSecond, 0);
    const KestSize at =
        kest::KestMotionDetector::analysisSize(c.state->probe().width(), c.state->probe().height());
    EXPECT_EQ(motion->width, at.width);
    EXPECT_EQ(motion->height, at.height);
}

// The stored analysis of `c` after a pre-render with stabilisation on (the copy small, so the
// analysis reads the clip at its own size).
std::shared_ptr<const kest::KestMotionAnalysis> analysedMotion(Clip& c) {
    c.state->setRenderSize({96, 54});
    c.state->editEffects([](kest::KestEffectSettings& e) {
        e.repair.stabilizationEnabled = true;
        return 0;
    });
    if (c.task->Start() != S_OK || !c.delegate->waitFor(TaskState_Finished))
        return nullptr;
    return c.state->effects().motion;
}

// The analysis follows a 1080p camera frame by frame to within one pixel of the picture and a
// tenth of a degree, its small moves too: moves of 1 to 3 pixels are not read as none.
TEST(KestPreRenderTask, TheMotionAnalysisFollowsTheCameraToAPixelOf1080p) {
    TempDir dir;
    shaky::ClipOptions o;
    o.width = 1920;
    o.height = 1080;
    o.frames = 40;
    o.shakeX = 6;
    o.shakeY = 4;
    o.rollDegrees = 0.5;
    std::vector<shaky::Sample> truth;
    const std::string path = dir.file("shaken.mp4").toStdString();
    ASSERT_TRUE(shaky::makeClip(o, path, &truth));
    Clip c = openClipAt(path);
    ASSERT_TRUE(c.task);
    const auto motion = analysedMotion(c);
    ASSERT_TRUE(motion);
    ASSERT_EQ(motion->frames.size(), truth.size());
    int smallMoves = 0;
    double worst = 0, worstDegrees = 0;
    for (size_t i = 1; i < truth.size(); ++i) {
        const kest::KestMotionSample& a = motion->frames[i - 1];
        const kest::KestMotionSample& b = motion->frames[i];
        const double tx = truth[i].x - truth[i - 1].x, ty = truth[i].y - truth[i - 1].y;
        const double mx = (b.dx - a.dx) * o.width, my = (b.dy - a.dy) * o.height;
        const double degrees =
            (b.angle - a.angle - (truth[i].angle - truth[i - 1].angle)) * 180 / M_PI;
        EXPECT_NEAR(mx, tx, 1.0) << "frame " << i;
        EXPECT_NEAR(my, ty, 1.0) << "frame " << i;
        EXPECT_NEAR(degrees, 0, 0.1) << "frame " << i;
        worst = std::max({worst, std::abs(mx - tx), std::abs(my - ty)});
        worstDegrees = std::max(worstDegrees, std::abs(degrees));
        const double move = std::hypot(tx, ty);
        if (move >= 1 && move <= 3)
            ++smallMoves;
    }
    EXPECT_GE(smallMoves, 8) << "the clip should have moves of 1 to 3 pixels";
    RecordProperty("worst_pixels", std::to_string(worst));
    RecordProperty("worst_degrees", std::to_string(worstDegrees));
}

// Frames with nothing to follow move nothing. A flat clip's path stays at rest, so it is neither
// moved nor magnified; a cut to another scene adds no step to the path.
TEST(KestPreRenderTask, FramesWithNothingToFollowMoveNothing) {
    TempDir dir;
    struct Case {
        const char* name;
        bool flat;
        int cutAt;
    };
    for (const Case& k : {Case{"flat", true, -1}, Case{"cut", false, 30}}) {
        SCOPED_TRACE(k.name);
        shaky::ClipOptions o;
        o.width = 640;
        o.height = 360;
        o.frames = 60;
        o.shakeX = 10;
        o.shakeY = 7;
        o.flat = k.flat;
        o.cutAt = k.cutAt;
        const std::string path = dir.file(QString(k.name) + ".mp4").toStdString();
        ASSERT_TRUE(shaky::makeClip(o, path));
        Clip c = openClipAt(path);
        ASSERT_TRUE(c.task);
        const auto motion = analysedMotion(c);
        ASSERT_TRUE(motion);
        ASSERT_EQ(motion->frames.size(), size_t(o.frames));
        if (k.flat) {
            for (size_t f = 0; f < motion->frames.size(); ++f) {
                const kest::KestMotionSample& m = motion->frames[f];
                EXPECT_TRUE(m.dx == 0 && m.dy == 0 && m.angle == 0) << "frame " << f;
                for (int level : {50, 100}) {
                    const kest::KestStabilization s =
                        kest::stabilizationFor(*motion, int64_t(f), level, o.width, o.height);
                    EXPECT_TRUE(s.isIdentity()) << "level " << level;
                }
            }
        } else {
            const kest::KestMotionSample& before = motion->frames[size_t(k.cutAt) - 1];
            const kest::KestMotionSample& at = motion->frames[size_t(k.cutAt)];
            EXPECT_EQ(at.dx, before.dx);
            EXPECT_EQ(at.dy, before.dy);
            EXPECT_EQ(at.angle, before.angle);
            // Either side of the cut the shake is still followed.
            EXPECT_NE(motion->frames[5].dx, motion->frames[10].dx);
            EXPECT_NE(motion->frames[40].dx, motion->frames[45].dx);
        }
    }
}

// Pre-renders of one clip, several side by side and each round with other bytes left in the
// heap: every copy is the same file, byte for byte, and every motion analysis the same numbers.
TEST(KestPreRenderTask, CopiesAndAnalysesDependOnTheClipAlone) {
    const std::string path = FrameCodedClip::make(kestfixtures::h264Mp4());
    constexpr int kSideBySide = 3;
    QByteArray firstCopy;
    std::shared_ptr<const kest::KestMotionAnalysis> firstMotion;
    for (const int fill : {0, 0x55, 0xaa}) {
        SCOPED_TRACE(fill);
        HeapFill heap(fill);
        std::vector<Clip> clips;
        for (int i = 0; i < kSideBySide; ++i) {
            clips.push_back(openClipAt(path));
            ASSERT_TRUE(clips.back().task);
            clips.back().state->setRenderSize({96, 72});
            clips.back().state->editEffects([](kest::KestEffectSettings& e) {
                e.repair.stabilizationEnabled = true;
                return 0;
            });
        }
        for (Clip& c : clips)
            ASSERT_EQ(c.task->Start(), S_OK);
        for (Clip& c : clips) {
            ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
            auto copy = c.state->previewCopy();
            auto motion = c.state->effects().motion;
            ASSERT_TRUE(copy);
            ASSERT_TRUE(motion);
            QFile file(QString::fromStdString(copy->path));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            if (!firstMotion) {
                firstCopy = bytes;
                firstMotion = motion;
            }
            EXPECT_TRUE(bytes == firstCopy);
            ASSERT_EQ(motion->frames.size(), firstMotion->frames.size());
            for (size_t f = 0; f < motion->frames.size(); ++f) {
                const kest::KestMotionSample& a = motion->frames[f];
                const kest::KestMotionSample& b = firstMotion->frames[f];
                EXPECT_TRUE(a.dx == b.dx && a.dy == b.dy && a.angle == b.angle) << "frame " << f;
            }
        }
    }
}

// Stop halfway: a Stopped report, nothing after Stop returns, no unfinished file left, and the
// task is not done.
TEST(KestPreRenderTask, StopHalfwaySendsNothingMore) {
    FrameCodedClip::Options o;
    o.frames = 600;
    o.gop = 30;
    Clip c = openClip(o);
    ASSERT_TRUE(c.task);
    const QStringList before = previewFiles();
    std::mutex m;
    std::condition_variable cv;
    bool reached = false, stopping = false;
    c.delegate->onReport = [&](enumTaskState s, uint32_t v) {
        if (s != TaskState_Progress || v < 5)
            return;
        std::unique_lock<std::mutex> lock(m);
        if (!reached) {
            reached = true;
            cv.notify_all();
            cv.wait(lock, [&] { return stopping; });  // hold the task until Stop is under way
        }
    };
    ASSERT_EQ(c.task->Start(), S_OK);
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, kHangGuard, [&] { return reached; }));
    }
    std::thread stopper([&] {
        {
            std::lock_guard<std::mutex> lock(m);
            stopping = true;
            cv.notify_all();
        }
        EXPECT_EQ(c.task->Stop(), S_OK);
    });
    stopper.join();
    const auto reports = c.delegate->all();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().state, TaskState_Stopped);
    EXPECT_LT(reports[reports.size() - 2].value, 100u);
    EXPECT_EQ(c.task->GetState(), kKestTaskState_Stopped);
    EXPECT_EQ(c.task->Stop(), S_FALSE);
    EXPECT_EQ(c.delegate->all().size(), reports.size());
    EXPECT_EQ(previewFiles(), before);
    EXPECT_FALSE(c.state->previewCopy());
}

// Discard gives the finished copy back while the clip stays; the next Start makes it again.
TEST(KestPreRenderTask, DiscardRemovesTheCopyAndTheNextStartMakesItAgain) {
    Clip c = openClip(kestfixtures::mjpegAvi());
    ASSERT_TRUE(c.task);
    EXPECT_EQ(c.task->Discard(), S_FALSE);  // nothing made yet
    c.task->Start();
    ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
    ASSERT_TRUE(c.state->previewCopy());
    const QString path = QString::fromStdString(c.state->previewCopy()->path);
    EXPECT_EQ(c.task->Discard(), S_OK);
    EXPECT_FALSE(c.state->previewCopy());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_NE(c.task->GetState(), kKestTaskState_Done);

    {
        std::lock_guard<std::mutex> lock(c.delegate->mutex);
        c.delegate->reports.clear();
    }
    EXPECT_EQ(c.task->Start(), S_OK);
    ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
    ASSERT_TRUE(c.state->previewCopy());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(c.state->previewCopy()->path)));
    EXPECT_EQ(c.task->GetState(), kKestTaskState_Done);
}

// The copy goes when the clip goes.
TEST(KestPreRenderTask, CopyIsRemovedWithTheClip) {
    QString path;
    {
        Clip c = openClip(kestfixtures::mjpegAvi());
        ASSERT_TRUE(c.task);
        c.task->Start();
        ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
        ASSERT_TRUE(c.state->previewCopy());
        path = QString::fromStdString(c.state->previewCopy()->path);
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_FALSE(QFile::exists(path));
}

// A write past the file-size limit (a full disk) fails the task with its reason, leaves no file
// and no copy, and the next Start makes the copy from the first frame; a clip that can no longer
// be read fails with that reason.
TEST(KestPreRenderTask, AFailureSaysWhyAndTheNextStartBeginsAgain) {
    TempDir dir;
    const QString clipPath = dir.file("clip.mp4");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(FrameCodedClip::make(kestfixtures::h264Mp4())),
                            clipPath));
    Clip c = openClipAt(clipPath.toStdString());
    ASSERT_TRUE(c.task);
    c.state->setRenderSize({640, 360});
    const QStringList before = previewFiles();

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ASSERT_EQ(c.task->Start(), S_OK);
    const bool failed = c.delegate->waitFor(TaskState_Failed);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ASSERT_TRUE(failed);
    EXPECT_EQ(c.delegate->all().back().state, TaskState_Failed);
    EXPECT_EQ(c.delegate->all().back().value, uint32_t(TaskFailure_Write));
    EXPECT_EQ(c.task->GetState(), kKestTaskState_Failed);
    EXPECT_FALSE(c.state->previewCopy());
    EXPECT_EQ(previewFiles(), before);

    // Room again: the next Start begins at 0 % and makes the copy.
    c.delegate->reports.clear();
    ASSERT_EQ(c.task->Start(), S_OK);
    ASSERT_TRUE(c.delegate->waitFor(TaskState_Finished));
    EXPECT_EQ(c.delegate->all().front().state, TaskState_Progress);
    EXPECT_EQ(c.delegate->all().front().value, 0u);
    EXPECT_EQ(c.task->GetState(), kKestTaskState_Done);
    ASSERT_TRUE(c.state->previewCopy());

    // The clip goes away: a copy at another size cannot read it.
    ASSERT_TRUE(QFile::remove(clipPath));
    c.state->setRenderSize({320, 180});
    c.delegate->reports.clear();
    ASSERT_EQ(c.task->Start(), S_OK);
    ASSERT_TRUE(c.delegate->waitFor(TaskState_Failed));
    EXPECT_EQ(c.delegate->all().back().value, uint32_t(TaskFailure_Read));
    EXPECT_EQ(c.task->GetState(), kKestTaskState_Failed);
}
