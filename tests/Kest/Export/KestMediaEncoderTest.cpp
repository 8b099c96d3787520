// The engine's media encoder on real clips: exports with marks, a reverse replay and a freeze at
// another size and rate, checked frame for frame against the time map; failures leave no file;
// stop ends at once and for good.
#include "Kest/Export/KestMediaEncoder.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "Kest/Edit/KestMotionDetector.h"
#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Export/KestYuvConvert.h"
#include "Kest/Factory/KestFactory.h"
#include "Kest/Factory/KestTimeline.h"
#include "Kest/KestFixtures.h"
#include "Kest/KestTaskRecorder.h"
#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Playback/KestRenderer.h"
#include "Kest/Runtime/IKestMarkBook.h"
#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/KestOutputFiles.h"
#include "Kest/Runtime/KestRuntime.h"
#include "ShakyClip.h"
#include "support/HangGuard.h"
#include "support/HeapFill.h"
#include "support/TempDir.h"

using namespace kestfixtures;
using kest::KestMediaEncoder;

namespace {

uint32_t code(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// What the encoder reported, from its threads.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> states;
    int32_t progress = -1;
    int progressCount = 0;
    std::vector<int32_t> progressValues;
    bool progressWentBack = false;
    // Called with each progress value on the encoder's thread, before it is recorded (set
    // before the start).
    std::function<void(int32_t)> onProgress;

    static int32_t callback(KestEncoderCallbackType type, const KestEncoderCallbackData* data,
                            void* context) {
        auto* self = static_cast<Reports*>(context);
        if (type == KestEncoderCallback_Progress && self->onProgress)
            self->onProgress(data->progress);
        std::lock_guard lock(self->mutex);
        if (type == KestEncoderCallback_Progress) {
            if (data->progress < self->progress)
                self->progressWentBack = true;
            self->progress = data->progress;
            self->progressValues.push_back(data->progress);
            ++self->progressCount;
        } else {
            self->states.push_back(data->state);
        }
        self->changed.notify_all();
        return 0;
    }
    // Waits for the end state (Completed or Failed) and answers it.
    int32_t waitForEnd() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !states.empty() && states.back() != 5; });
        return states.back();
    }
    void waitForProgress(int32_t atLeast) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return progress >= atLeast; });
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return states.size() + size_t(progressCount);
    }
};

// A timeline of `clip` opened through the factory, with its shared state.
struct Timeline {
    KestComPtr<IKestTimelineBase> base;
    std::shared_ptr<kest::KestTimelineState> state;
};
Timeline openPath(const std::string& path) {
    Timeline t;
    KestComPtr<IUnknown> made;
    kest::KestFactory factory;
    const std::wstring wide(path.begin(), path.end());
    if (FAILED(factory.CreateTimeline(wide.c_str(), 0, made.put())))
        return t;
    t.base = made.queryInterface<IKestTimelineBase>();
    t.state = kest::timelineStateOf(t.base.get());
    return t;
}
Timeline open(const FrameCodedClip::Options& clip) {
    return openPath(FrameCodedClip::make(clip));
}

// Through the timeline's mark book: a speed mark, a reverse replay and a freeze outside marks
// (60 source frames -> 70 rendered).
void addMarks(IKestTimelineBase* timeline) {
    KestComPtr<IKestMarkBook> book;
    ASSERT_EQ(timeline->QueryInterface(IID_IKestMarkBook, book.putVoid()), S_OK);
    KestRange fastRange{10, 19}, replayRange{30, 39};
    IKestMarkdown* fast = nullptr;
    IKestMarkdown* replay = nullptr;
    IKestFreeze* freeze = nullptr;
    ASSERT_EQ(book->AddMarkdown(fastRange, &fast), S_OK);
    fast->SetSpeedEnable(true);
    fast->SetSpeed({2, 1});
    ASSERT_EQ(book->AddMarkdown(replayRange, &replay), S_OK);
    replay->SetReplayEnable(true);
    replay->SetReplayTimes(2);
    replay->SetReverse(true, true);
    ASSERT_EQ(book->AddFreeze(50, &freeze), S_OK);
    freeze->SetLength(5);
    EXPECT_EQ(book->GetRenderDuration(), 70);
}

KestComPtr<KestMediaEncoder> newEncoder() {
    return KestComPtr<KestMediaEncoder>::adopt(new KestMediaEncoder());
}

void configure(KestMediaEncoder& encoder, const char* container, const char* video,
               const char* audio, int width, int height, float fps) {
    KestComPtr<IKestProperties> p;
    ASSERT_TRUE(SUCCEEDED(encoder.QueryInterface(IID_IKestProperties, p.putVoid())));
    p->SetInt(KestKey::Codec::kFourCC, int32_t(code(container)));
    p->SetInt(KestKey::Codec::Video::kFourCC, int32_t(code(video)));
    p->SetInt(KestKey::Codec::Audio::kFourCC, int32_t(code(audio)));
    p->SetInt(KestKey::Codec::Video::kWidth, width);
    p->SetInt(KestKey::Codec::Video::kHeight, height);
    p->SetFloat(KestKey::Codec::Video::kFrameRate, fps);
    p->SetInt(KestKey::Codec::Video::kBitrate, 1'000'000);
    p->SetInt(KestKey::Codec::Audio::kSampleRate, 48000);
    p->SetInt(KestKey::Codec::Audio::kChannels, 2);
    p->SetInt(KestKey::Codec::Audio::kBitrate, 128'000);
}

// Points the encoder at `timeline` (reports to `reports`) and `output`, and starts it.
void startEncoding(KestMediaEncoder& encoder, IKestTimelineBase* timeline, Reports& reports,
                   const QString& output) {
    ASSERT_EQ(encoder.SetSource(timeline, &Reports::callback, &reports), S_OK);
    ASSERT_EQ(encoder.SetOutputFile(output.toStdWString().c_str()), S_OK);
    ASSERT_EQ(encoder.Start(), S_OK);
}

// The 4:2:0 planes of every frame of a finished 160 x 120 export, without row padding.
std::vector<std::vector<uint8_t>> framesOf(const QString& output, int64_t count) {
    std::vector<std::vector<uint8_t>> frames;
    auto probe = KestMediaProbe::open(output.toStdString());
    EXPECT_TRUE(probe);
    if (!probe)
        return frames;
    EXPECT_EQ(probe->frameCount(), count);
    KestFrameSource::Options fo;
    fo.format = KestPixelFormat::Yuv420p;
    auto source = KestFrameSource::open(probe, fo);
    EXPECT_TRUE(source);
    for (int64_t i = 0; source && i < count; ++i) {
        auto frame = source->frameAt(i);
        EXPECT_TRUE(frame) << i;
        if (!frame)
            break;
        std::vector<uint8_t> bytes;
        for (int p = 0; p < 3; ++p) {
            const int w = p ? 80 : 160, h = p ? 60 : 120;
            for (int y = 0; y < h; ++y)
                bytes.insert(bytes.end(), frame->plane(p) + y * frame->stride(p),
                             frame->plane(p) + y * frame->stride(p) + w);
        }
        frames.push_back(std::move(bytes));
    }
    return frames;
}

// A 2 x 2 x 2 cube that tints every colour: `low` and `high` are the channel ends.
void writeCube(const std::string& path, double low, double high) {
    std::ofstream out(path);
    out << "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        out << (i & 1 ? high : low) << ' ' << (i & 2 ? 1 : 0) << ' ' << (i & 4 ? 0.7 : 0.2) << '\n';
}

// A lens template that bends and zooms, and a tinting cube, in a folder of their own.
struct EffectFiles {
    TempDir dir;
    const std::string lens = dir.file("w.lens").toStdString();
    const std::string lut = dir.file("t.cube").toStdString();
    EffectFiles() {
        std::ofstream(lens) << "k1 = -0.2\nzoom = 1.1\n";
        writeCube(lut, 0.1, 0.9);
    }
};

QStringList filesIn(const TempDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

FrameCodedClip::Options sixtyFrames() {
    FrameCodedClip::Options o;
    o.frames = 60;
    o.rateNum = 30;
    o.rateDen = 1;
    o.audio = true;
    return o;  // 160 x 120 (4:3)
}

}  // namespace

TEST(KestMediaEncoderArithmetic, FramesArePickedByTimeAndPicturesFitted) {
    const KestRational r30{30, 1}, r15{15, 1}, r25{25, 1}, r60{60, 1}, ntsc{30000, 1001};
    EXPECT_EQ(kest::outputFrameCount(70, r30, r30), 70);
    EXPECT_EQ(kest::outputFrameCount(70, r30, r15), 35);
    EXPECT_EQ(kest::outputFrameCount(70, r30, r25), 59);  // 58.33 rounded up
    EXPECT_EQ(kest::outputFrameCount(70, r30, r60), 140);
    EXPECT_EQ(kest::outputFrameCount(0, r30, r60), 0);
    EXPECT_EQ(kest::renderFrameForOutput(5, r30, r15), 10);  // dropping
    EXPECT_EQ(kest::renderFrameForOutput(5, r30, r25), 6);   // floor(6.0)
    EXPECT_EQ(kest::renderFrameForOutput(4, r30, r25), 4);   // floor(4.8)
    EXPECT_EQ(kest::renderFrameForOutput(3, r30, r60), 1);   // repeating
    EXPECT_EQ(kest::renderFrameForOutput(1001, ntsc, r30), 1000);

    EXPECT_EQ(kest::frameRateFromFloat(29.97003f), ntsc);
    EXPECT_EQ(kest::frameRateFromFloat(29.97f), ntsc);
    EXPECT_EQ(kest::frameRateFromFloat(59.94006f), (KestRational{60000, 1001}));
    EXPECT_EQ(kest::frameRateFromFloat(25.0f), r25);
    EXPECT_EQ(kest::frameRateFromFloat(12.5f), (KestRational{25, 2}));
    EXPECT_FALSE(kest::frameRateFromFloat(0.0f).isValid());

    EXPECT_EQ(kest::fittedPictureSize({160, 120}, {320, 180}).width, 240);  // bars left/right
    EXPECT_EQ(kest::fittedPictureSize({160, 120}, {320, 180}).height, 180);
    EXPECT_EQ(kest::fittedPictureSize({1920, 1080}, {640, 480}).height, 360);  // above/below
    EXPECT_EQ(kest::fittedPictureSize({1920, 1080}, {1280, 720}).width, 1280);
    EXPECT_EQ(kest::fittedPictureSize({1920, 1088}, {1280, 720}).height, 720);  // within 2 px
}

// Each worker that applies effects holds its own filter graph and pictures, all the size of the
// picture: their number follows the cores the process may use, and fewer take large pictures.
TEST(KestMediaEncoderArithmetic, EffectWorkersFollowTheCoresAndThePictureSize) {
    const KestSize p720{1280, 720}, p1080{1920, 1080}, p2160{3840, 2160}, p1520{2704, 1520};
    struct Case {
        int requested;
        bool effects;
        int cores;
        KestSize picture;
        int workers;
    } cases[] = {
        {0, false, 8, p2160, kest::kExportConvertWorkers},  // conversion only: little memory
        {0, true, 2, p720, 2},                              // never fewer than without effects
        {0, true, 16, p720, kest::kExportEffectWorkers},    // small pictures: the cores decide
        {0, true, 6, p720, 3},
        {0, true, 8, p1080, 2},
        {0, true, 8, p1520, 1},
        {0, true, 8, p2160, 1},
        {3, true, 8, p2160, 3},  // asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << " " << c.effects << " " << c.cores << " "
                                        << c.picture.width << "x" << c.picture.height);
        EXPECT_EQ(kest::exportWorkers(c.requested, c.effects, c.cores, c.picture), c.workers);
    }
}

// The cores counted are those the process may run on (its affinity), not the machine's: a
// thread pinned to one core counts one, to two cores two.
TEST(KestMediaEncoderArithmetic, UsableCoresFollowTheAffinity) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            cpus.push_back(cpu);
    }
    EXPECT_EQ(kest::usableCores(), int(cpus.size()));
    for (size_t n : {size_t{1}, size_t{2}}) {
        if (n > cpus.size())
            continue;
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (size_t i = 0; i < n; ++i)
            CPU_SET(cpus[i], &pinned);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof pinned, &pinned), 0);
        const int counted = kest::usableCores();
        // Restored before any check, so that a failure leaves the other tests their cores.
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed), 0);
        EXPECT_EQ(counted, int(n)) << "pinned to " << n << " of " << cpus.size() << " cores";
    }
}

// The export of one timeline to each container at another size and rate, frame for frame.
TEST(KestMediaEncoder, ExportsMarksReplaysAndFreezesAtAnotherSizeAndRate) {
    struct Case {
        const char* name;
        const char* container;
        const char* video;
        const char* audio;
        int width, height;
        float fps;
        KestRational rate;
        bool bars;  // 4:3 source in a 16:9 output
    };
    const Case cases[] = {
        {"out.mp4", "MP4 ", "H264", "AAC ", 320, 180, 15.0f, {15, 1}, true},
        {"out.mov", "MOV ", "H264", "AAC ", 240, 180, 25.0f, {25, 1}, false},
        {"out.wmv", "WMV ", "WMV2", "WMA2", 320, 240, 30.0f, {30, 1}, false},
    };
    Timeline t = open(sixtyFrames());
    ASSERT_TRUE(t.state);
    addMarks(t.base.get());
    const kest::KestTimeMap map = t.state->timeMapSnapshot();
    ASSERT_EQ(map.renderDuration(), 70);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString output = dir.file(c.name);
        auto encoder = newEncoder();
        Reports reports;
        configure(*encoder, c.container, c.video, c.audio, c.width, c.height, c.fps);
        ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
        ASSERT_EQ(reports.waitForEnd(), KestEncoderState_Completed);
        EXPECT_EQ(reports.states.front(), KestEncoderState_Encoding);
        EXPECT_EQ(reports.progress, 10000);
        EXPECT_FALSE(reports.progressWentBack);
        EXPECT_EQ(filesIn(dir), QStringList{c.name});  // no temporary file left

        auto probe = KestMediaProbe::open(output.toStdString());
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->videoFourCC(), code(c.video));
        EXPECT_EQ(probe->audioFourCC(), code(c.audio));
        EXPECT_EQ(probe->width(), c.width);
        EXPECT_EQ(probe->height(), c.height);
        EXPECT_EQ(probe->sampleRate(), 48000);
        EXPECT_EQ(probe->channels(), 2);
        // 70 rendered frames at 30 fps last 2.333 s, whatever the output rate.
        ASSERT_TRUE(probe->duration());
        EXPECT_NEAR(*probe->duration(), 70.0 / 30.0, 0.1);
        if (std::string(c.container) == "WMV ")
            continue;  // ASF gives no exact frame index; the rest was checked above
        EXPECT_EQ(probe->frameRate(), c.rate);
        const int64_t frames = kest::outputFrameCount(70, {30, 1}, c.rate);
        ASSERT_EQ(probe->frameCount(), frames);

        KestFrameSource::Options fo;
        fo.format = KestPixelFormat::Yuv420p;
        auto source = KestFrameSource::open(probe, fo);
        ASSERT_TRUE(source);
        const int pictureWidth = c.bars ? c.height * 4 / 3 : c.width;
        const int x0 = (c.width - pictureWidth) / 2;
        int checked = 0;
        for (int64_t i = 0; i < frames; ++i) {
            auto frame = source->frameAt(i);
            ASSERT_TRUE(frame) << i;
            const int64_t r = kest::renderFrameForOutput(i, {30, 1}, c.rate);
            const int64_t expected = map.locate(r).sourceFrame;
            EXPECT_EQ(FrameCodedClip::readFrameNumber(frame->plane(0) + x0, frame->stride(0),
                                                      pictureWidth, c.height, 1),
                      expected)
                << "output frame " << i << ", rendered " << r;
            if (c.bars) {
                EXPECT_LE(frame->plane(0)[frame->stride(0) * (c.height / 2) + 2], 20);
                EXPECT_LE(frame->plane(0)[frame->stride(0) * (c.height / 2) + c.width - 3], 20);
            }
            ++checked;
        }
        EXPECT_EQ(checked, frames);
    }
}

// The output is made owner-only while unfinished by mkstemp; once renamed into place it has the
// mode a newly made file would have: 0666 less the umask.
TEST(KestMediaEncoder, TheFinishedFileHasTheModeOfANewFile) {
    Timeline t = open(sixtyFrames());
    ASSERT_TRUE(t.state);
    for (const mode_t mask : {mode_t(022), mode_t(027)}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const QString output = dir.file("out.mp4");
        auto encoder = newEncoder();
        Reports reports;
        configure(*encoder, "MP4 ", "H264", "AAC ", 160, 120, 30.0f);
        const mode_t old = ::umask(mask);
        ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
        const int32_t end = reports.waitForEnd();
        ::umask(old);
        ASSERT_EQ(end, KestEncoderState_Completed);
        struct stat info {};
        ASSERT_EQ(::stat(output.toStdString().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    }
}

// The libraries' info lines (the encoder's option dump among them) stay off standard error unless
// ORVANE_FULL_LOG asks for them.
TEST(KestMediaEncoder, AnExportIsQuietUnlessTheFullLogIsAskedFor) {
    for (const auto& [value, full] : std::initializer_list<std::pair<const char*, bool>>{
             {nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}}) {
        EXPECT_EQ(kest::fullLogRequested(value), full) << (value ? value : "unset");
    }
    Timeline t = open(sixtyFrames());
    ASSERT_TRUE(t.state);
    TempDir dir;
    auto encoder = newEncoder();
    Reports reports;
    configure(*encoder, "MP4 ", "H264", "AAC ", 160, 120, 30.0f);
    av_log_set_level(AV_LOG_INFO);  // the libraries' own default, which other tests lower
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, dir.file("out.mp4")));
    const int32_t end = reports.waitForEnd();
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_EQ(end, KestEncoderState_Completed);
    EXPECT_EQ(written.find("libx264"), std::string::npos) << written;
}

// Camera clips whose pictures are not numbered by plain times, or stored turned: each exported
// frame is the source frame the time map names, upright, and the output carries no rotation.
TEST(KestMediaEncoder, ExportsCameraClipsFrameForFrameAndUpright) {
    FrameCodedClip::Options turned = sixtyFrames();
    turned.rotation = 270;
    const std::pair<const char*, FrameCodedClip::Options> clips[] = {
        {"mpeg4 avi b-frames", mpeg4Avi()},
        {"variable rate", h264VariableRate()},
        {"turned 270", turned},
    };
    for (const auto& [name, clip] : clips) {
        SCOPED_TRACE(name);
        Timeline t = open(clip);
        ASSERT_TRUE(t.state);
        addMarks(t.base.get());
        const kest::KestTimeMap map = t.state->timeMapSnapshot();
        const KestRational sourceRate = t.state->probe().frameRate();
        TempDir dir;
        const QString output = dir.file("out.mp4");
        auto encoder = newEncoder();
        Reports reports;
        configure(*encoder, "MP4 ", "H264", "AAC ", 160, 120, 30.0f);
        ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
        ASSERT_EQ(reports.waitForEnd(), KestEncoderState_Completed);

        auto probe = KestMediaProbe::open(output.toStdString());
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->rotation(), 0);
        EXPECT_EQ(probe->width(), 160);
        EXPECT_EQ(probe->height(), 120);
        const int64_t frames = kest::outputFrameCount(map.renderDuration(), sourceRate, {30, 1});
        ASSERT_EQ(probe->frameCount(), frames);
        auto source = KestFrameSource::open(probe, {});
        ASSERT_TRUE(source);
        int wrong = 0;
        for (int64_t i = 0; i < frames; ++i) {
            auto frame = source->frameAt(i);
            ASSERT_TRUE(frame) << i;
            const int64_t r = kest::renderFrameForOutput(i, sourceRate, {30, 1});
            const int64_t expected = map.locate(r).sourceFrame;
            if (FrameCodedClip::readFrameNumber(*frame) != expected) {
                ADD_FAILURE() << "output frame " << i << ", rendered " << r << ", source "
                              << expected;
                ++wrong;
            }
            if (wrong > 3)
                break;
        }
    }
}

TEST(KestMediaEncoder, StabilisationWithoutAnAnalysisRunsAnAnalysisPassFirst) {
    Timeline t = open(sixtyFrames());
    ASSERT_TRUE(t.state);
    t.state->editEffects([](kest::KestEffectSettings& e) {
        e.repair.stabilizationEnabled = true;
        e.repair.stabilizationLevel = 50;
        return 0;
    });
    ASSERT_FALSE(t.state->effects().motion);
    std::shared_ptr<const kest::KestMotionAnalysis> first;
    std::vector<std::vector<uint8_t>> frames[2];
    for (int run = 0; run < 2; ++run) {
        TempDir dir;
        auto encoder = newEncoder();
        Reports reports;
        configure(*encoder, "MP4 ", "H264", "AAC ", 160, 120, 30.0f);
        ASSERT_NO_FATAL_FAILURE(
            startEncoding(*encoder, t.base.get(), reports, dir.file("out.mp4")));
        ASSERT_EQ(reports.waitForEnd(), KestEncoderState_Completed);
        EXPECT_FALSE(reports.progressWentBack);
        auto probe = KestMediaProbe::open(dir.file("out.mp4").toStdString());
        ASSERT_TRUE(probe);
        frames[run] = framesOf(dir.file("out.mp4"), probe->frameCount());
        const auto motion = t.state->effects().motion;
        ASSERT_TRUE(motion);
        EXPECT_EQ(motion->frames.size(), 60u);
        if (run == 0) {
            // The analysis pass reported the first 30 % before any frame was written.
            EXPECT_TRUE(std::count_if(reports.progressValues.begin(), reports.progressValues.end(),
                                      [](int32_t p) { return p > 0 && p <= 3000; }) >= 10);
            first = motion;
        } else {
            EXPECT_EQ(motion, first);  // a current analysis is used as it is
        }
    }
    // The pass's analysis stabilised the first export's frames as the second's.
    ASSERT_FALSE(frames[0].empty());
    for (size_t i = 0; i < frames[0].size() && i < frames[1].size(); ++i)
        EXPECT_EQ(frames[0][i], frames[1][i]) << "output frame " << i;
}

// A shaken still scene, the same shake over a pan and with roll, and a steady pan, exported
// with stabilisation and measured by the discs the clips carry, over the whole clip: the shake
// left is at most half the source's at level 50 and a tenth at level 100, in x, y and roll; a pan
// keeps its length (in source pixels) within 5 %; and a steady pan stays on its line to its first
// and last frames, where the smoothing window runs past the clip.
TEST(KestMediaEncoder, StabilisationRemovesTheShakeAndKeepsThePan) {
    TempDir dir;
    constexpr int kWidth = 640, kHeight = 360, kFps = 30;
    struct Case {
        const char* clip;
        double pan;  // pixels per frame
        double rollDegrees;
        bool shaken;
        int level;
        double shakeShare;  // of the source's, at most
    };
    const Case cases[] = {{"still", 0, 0, true, 50, 0.5},    {"still", 0, 0, true, 100, 0.10},
                          {"pan", 1.0, 0, true, 50, 0.5},    {"pan", 1.0, 0, true, 100, 0.10},
                          {"roll", 0, 1.0, true, 100, 0.10}, {"steady pan", 2.0, 0, false, 100, 0}};
    std::map<std::string, std::vector<shaky::Sample>> measured;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.clip) + ", level " + std::to_string(k.level));
        shaky::ClipOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.fps = kFps;
        o.frames = 3 * kFps;
        o.shakeX = k.shaken ? 20 : 0;
        o.shakeY = k.shaken ? 14 : 0;
        o.rollDegrees = k.rollDegrees;
        o.panPerFrame = k.pan;
        // Each clip is made and measured once, for every level it is exported at.
        const std::string source = dir.file(QString(k.clip) + ".mp4").toStdString();
        std::vector<shaky::Sample>& sourcePath = measured[k.clip];
        if (sourcePath.empty()) {
            ASSERT_TRUE(shaky::makeClip(o, source));
            sourcePath = shaky::measureClip(source, kWidth, kHeight);
        }
        ASSERT_EQ(sourcePath.size(), size_t(o.frames));

        Timeline t = openPath(source);
        ASSERT_TRUE(t.state);
        t.state->editEffects([&](kest::KestEffectSettings& e) {
            e.repair.stabilizationEnabled = true;
            e.repair.stabilizationLevel = k.level;
            return 0;
        });
        const QString output = dir.file(QString("%1-%2.mp4").arg(k.clip).arg(k.level));
        auto encoder = newEncoder();
        Reports reports;
        configure(*encoder, "MP4 ", "H264", "AAC ", kWidth, kHeight, float(kFps));
        ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
        ASSERT_EQ(reports.waitForEnd(), KestEncoderState_Completed);
        const auto steadied = shaky::measureClip(output.toStdString(), kWidth, kHeight);
        ASSERT_EQ(steadied.size(), size_t(o.frames)) << "the discs were lost";

        if (k.shaken) {
            const shaky::Shake before = shaky::shakeLeft(sourcePath, kFps);
            const shaky::Shake after = shaky::shakeLeft(steadied, kFps);
            EXPECT_LE(after.x, k.shakeShare * before.x) << "source " << before.x;
            EXPECT_LE(after.y, k.shakeShare * before.y) << "source " << before.y;
            if (k.rollDegrees != 0)
                EXPECT_LE(after.degrees, k.shakeShare * before.degrees)
                    << "source " << before.degrees;
            std::string shares =
                std::to_string(after.x / before.x) + " " + std::to_string(after.y / before.y);
            if (k.rollDegrees != 0)
                shares += " " + std::to_string(after.degrees / before.degrees);
            RecordProperty(std::string(k.clip) + "_" + std::to_string(k.level), shares);
        }
        if (k.pan != 0) {
            const double length = shaky::panLength(sourcePath, kFps);
            EXPECT_NEAR(shaky::panLength(steadied, kFps), length, 0.05 * std::abs(length));
        }
        if (!k.shaken) {
            // The steadied content in source pixels against the straight line through its middle
            // (least squares over all but the first and last half second), at its ends.
            const int edge = kFps / 2, n = o.frames;
            double sf = 0, sx = 0, sff = 0, sfx = 0, sy = 0, count = 0;
            for (int f = edge; f < n - edge; ++f) {
                const double x = steadied[size_t(f)].x / steadied[size_t(f)].scale;
                sf += f;
                sx += x;
                sff += double(f) * f;
                sfx += f * x;
                sy += steadied[size_t(f)].y / steadied[size_t(f)].scale;
                ++count;
            }
            const double slope = (count * sfx - sf * sx) / (count * sff - sf * sf);
            const double offset = (sx - slope * sf) / count, meanY = sy / count;
            double worst = 0;
            for (int f = 0; f < n; ++f) {
                if (f >= edge && f < n - edge)
                    continue;
                const shaky::Sample& p = steadied[size_t(f)];
                const double off =
                    std::hypot(p.x / p.scale - (offset + slope * f), p.y / p.scale - meanY);
                EXPECT_LE(off, 2.0) << "frame " << f;
                worst = std::max(worst, off);
            }
            RecordProperty("steady_pan_worst_end_pixels", std::to_string(worst));
        }
    }
}

namespace {

// The luma of the encoder's frame of `picture` (the export's own conversion), without padding.
std::vector<uint8_t> lumaOf(const kest::KestPicture& picture) {
    kest::FramePtr frame = kest::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = picture.width;
    frame->height = picture.height;
    std::vector<uint8_t> luma;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return luma;
    kest::toYuv420(picture, frame.get());
    for (int y = 0; y < picture.height; ++y)
        luma.insert(luma.end(), frame->data[0] + y * frame->linesize[0],
                    frame->data[0] + y * frame->linesize[0] + picture.width);
    return luma;
}

}  // namespace

// The export steadies the file as the preview is steadied. A shaken clip is pre-rendered on one
// timeline (the preview's analysis) and exported from another with no analysis (the export's
// own pass), both at level 100: the export's analysis carries the source's rate and analysed
// size, as the smoothing window is set in seconds of the source; and every exported frame shows
// the renderer's picture of that source frame at the export's size, drawn from the preview's
// analysis, to within the encoding's error.
TEST(KestMediaEncoder, TheExportIsSteadiedAsThePreview) {
    // The encoding's error on these frames, on the export's own conversion of the preview's
    // picture: a mean luma difference of 0.6 to 1.9 levels, and the discs' fit carries the
    // picture's top-left corner less than 0.1 px away. An analysis smoothed over another window
    // moves the picture by up to 2 px here (10 levels).
    constexpr double kLumaError = 3.0;
    constexpr double kCornerPixels = 0.5;
    TempDir dir;
    constexpr int kWidth = 320, kHeight = 180, kFps = 30;
    shaky::ClipOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.fps = kFps;
    o.frames = 2 * kFps;
    o.shakeX = 10;
    o.shakeY = 7;
    const std::string source = dir.file("shaken.mp4").toStdString();
    ASSERT_TRUE(shaky::makeClip(o, source));
    auto stabilise = [](const Timeline& t) {
        t.state->editEffects([](kest::KestEffectSettings& e) {
            e.repair.stabilizationEnabled = true;
            e.repair.stabilizationLevel = 100;
            return 0;
        });
    };

    Timeline preview = openPath(source);
    ASSERT_TRUE(preview.state);
    stabilise(preview);
    preview.state->setRenderSize({96, 54});  // a small copy: the analysis reads the clip itself
    auto task = preview.base.queryInterface<IKestTask>();
    ASSERT_TRUE(task);
    auto end = KestComPtr<RecordingTaskDelegate>::adopt(new RecordingTaskDelegate);
    ASSERT_EQ(task->SetTaskDelegate(task->GetTaskID(), end.get(), nullptr), S_OK);
    ASSERT_EQ(task->Start(), S_OK);
    ASSERT_EQ(end->waitForEnd(), TaskState_Finished);
    ASSERT_TRUE(preview.state->effects().motion);

    Timeline exported = openPath(source);
    ASSERT_TRUE(exported.state);
    stabilise(exported);
    ASSERT_FALSE(exported.state->effects().motion);
    const QString output = dir.file("steadied.mp4");
    auto encoder = newEncoder();
    Reports reports;
    configure(*encoder, "MP4 ", "H264", "AAC ", kWidth, kHeight, float(kFps));
    ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, exported.base.get(), reports, output));
    ASSERT_EQ(reports.waitForEnd(), KestEncoderState_Completed);
    const auto motion = exported.state->effects().motion;
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->frames.size(), size_t(o.frames));
    EXPECT_DOUBLE_EQ(motion->framesPerSecond, kFps);
    const KestSize analysed = kest::KestMotionDetector::analysisSize(kWidth, kHeight);
    EXPECT_EQ(motion->width, analysed.width);
    EXPECT_EQ(motion->height, analysed.height);

    kest::KestRendererOptions ro;
    ro.marks = kest::KestRendererOptions::Marks::Always;
    ro.outputSize = {kWidth, kHeight};
    kest::KestRenderer renderer(preview.state, ro);
    KestFrameSource::Options fo;
    fo.format = KestPixelFormat::Yuv420p;
    auto file = KestFrameSource::open(output.toStdString(), fo);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->frameCount(), o.frames);
    double worstLuma = 0, worstCorner = 0;
    int64_t worstLumaAt = -1, worstCornerAt = -1;
    for (int64_t f = 0; f < o.frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const kest::KestRenderedFrame shown = renderer.renderFrame(f);
        ASSERT_TRUE(shown.picture);
        ASSERT_EQ(shown.position.sourceFrame, f);
        const std::vector<uint8_t> expected = lumaOf(*shown.picture);
        ASSERT_EQ(expected.size(), size_t(kWidth * kHeight));
        const KestVideoFramePtr got = file->frameAt(f);
        ASSERT_TRUE(got);
        double sum = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                sum += std::abs(int(expected[size_t(y * kWidth + x)]) -
                                int(got->plane(0)[y * got->stride(0) + x]));
        const double luma = sum / (kWidth * kHeight);
        // The preview's picture as the meter's frame 0: the export's place is then the fit
        // from the preview's discs to the export's, whose shift is where the top-left corner
        // lands (a zoom or a turn moves it too).
        shaky::Meter meter;
        ASSERT_TRUE(meter.addFrame(expected.data(), kWidth, kWidth, kHeight));
        ASSERT_TRUE(meter.addFrame(got->plane(0), got->stride(0), kWidth, kHeight));
        const double corner = std::hypot(meter.path()[1].x, meter.path()[1].y);
        if (luma > worstLuma) {
            worstLuma = luma;
            worstLumaAt = f;
        }
        if (corner > worstCorner) {
            worstCorner = corner;
            worstCornerAt = f;
        }
    }
    EXPECT_LE(worstLuma, kLumaError) << "mean luma difference at frame " << worstLumaAt;
    EXPECT_LE(worstCorner, kCornerPixels) << "pixels apart at frame " << worstCornerAt;
    RecordProperty("worst_mean_luma_difference", std::to_string(worstLuma));
    RecordProperty("worst_corner_pixels", std::to_string(worstCorner));
}

// The workers apply the effects side by side: an export with several gives exactly the frames,
// in the same order, of one worker taking every frame in turn (the render thread's order),
// through marks with repeats, a reverse replay and a freeze, in RGBA and in 4:2:0. Each export
// runs with other bytes left in the heap, so that nothing read before it is written (which on a
// busy machine would hold whatever the threads' timing left there) goes unseen.
TEST(KestMediaEncoder, EffectsOnSeveralWorkersGiveTheFramesOfOne) {
    const EffectFiles files;
    const std::string& lens = files.lens;
    const std::string& lut = files.lut;
    struct Case {
        const char* name;
        bool rgba;  // stabilisation, colour and the LUT need RGBA; lens, denoise, vignette not
    };
    for (const Case c : {Case{"rgba", true}, Case{"yuv", false}}) {
        SCOPED_TRACE(c.name);
        Timeline t = open(sixtyFrames());
        ASSERT_TRUE(t.state);
        addMarks(t.base.get());
        t.state->editEffects([&](kest::KestEffectSettings& e) {
            e.repair.lensEnabled = true;
            e.repair.lensTemplatePath = lens;
            e.repair.denoiseEnabled = true;
            e.lightRoom.vignette = 40;
            if (c.rgba) {
                e.repair.stabilizationEnabled = true;
                e.lightRoom.brightness = 10;
                e.lightRoom.temperature = 13000;
                e.lightRoom.lutEnabled = true;
                e.lutPath = lut;
            }
            return 0;
        });
        TempDir dir;
        // One worker, three, and far more workers than cores, so that the frames reach the
        // workers and the writer in every kind of interleaving even on an idle machine.
        const int workers[] = {1, 3, 16};
        const int heapFills[] = {0, 0x55, 0xaa};
        std::vector<std::vector<uint8_t>> outputs[3];
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(workers[run]);
            const QString output = dir.file(QString("workers%1.mp4").arg(workers[run]));
            auto encoder = newEncoder();
            encoder->setWorkers(workers[run]);
            Reports reports;
            configure(*encoder, "MP4 ", "H264", "AAC ", 160, 120, 30.0f);
            {
                HeapFill heap(heapFills[run]);
                ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
                ASSERT_EQ(reports.waitForEnd(), KestEncoderState_Completed);
            }
            outputs[run] = framesOf(output, 70);
            ASSERT_EQ(outputs[run].size(), 70u);
        }
        for (int run = 1; run < 3; ++run)
            for (size_t i = 0; i < outputs[0].size(); ++i)
                EXPECT_EQ(outputs[0][i], outputs[run][i])
                    << workers[run] << " workers, output frame " << i;
        // The effects were applied: the corners darkened by the vignette and the lens zoom.
        auto source = KestFrameSource::open(t.state->sharedProbe(), [] {
            KestFrameSource::Options o;
            o.format = KestPixelFormat::Yuv420p;
            return o;
        }());
        ASSERT_TRUE(source);
        auto first = source->frameAt(0);
        ASSERT_TRUE(first);
        int changed = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                changed += std::abs(int(first->plane(0)[y * first->stride(0) + x]) -
                                    int(outputs[0][0][size_t(y * 160 + x)])) > 12;
        EXPECT_GT(changed, 160 * 120 / 10);
    }
}

// The export applies the timeline as Start found it. While its stabilisation pass runs (before
// any picture is rendered or reaches a worker), the lens template and the LUT file are rewritten
// and a mark is removed: the frames are those of an export of the unchanged timeline.
TEST(KestMediaEncoder, ChangesDuringTheAnalysisPassReachNoFrame) {
    const EffectFiles files;
    const std::string& lens = files.lens;
    const std::string& lut = files.lut;
    Timeline t = open(sixtyFrames());
    ASSERT_TRUE(t.state);
    addMarks(t.base.get());
    t.state->editEffects([&](kest::KestEffectSettings& e) {
        e.repair.lensEnabled = true;
        e.repair.lensTemplatePath = lens;
        e.repair.stabilizationEnabled = true;
        e.lightRoom.lutEnabled = true;
        e.lutPath = lut;
        return 0;
    });
    TempDir dir;
    std::vector<std::vector<uint8_t>> outputs[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Each run analyses the motion again.
        t.state->editEffects([](kest::KestEffectSettings& e) {
            e.motion = nullptr;
            return 0;
        });
        const QString output = dir.file(QString("run%1.mp4").arg(run));
        auto encoder = newEncoder();
        encoder->setWorkers(3);
        Reports reports;
        std::atomic<int32_t> changedAt{-1};
        if (run == 1) {
            reports.onProgress = [&](int32_t progress) {
                if (progress <= 0 || changedAt.load() >= 0)
                    return;
                changedAt = progress;
                std::ofstream(lens) << "k1 = 0.3\n";
                writeCube(lut, 0.6, 0.7);
                t.state->editTimeMap([](kest::KestTimeMap& map) {
                    auto first = map.markIdAt(0);
                    return first && map.removeMark(*first);
                });
            };
        }
        configure(*encoder, "MP4 ", "H264", "AAC ", 160, 120, 30.0f);
        ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
        ASSERT_EQ(reports.waitForEnd(), KestEncoderState_Completed);
        if (run == 1) {
            // The changes came with the analysis pass's first step (its share is the first 30 %).
            ASSERT_GT(changedAt.load(), 0);
            ASSERT_LT(changedAt.load(), 3000);
        }
        outputs[run] = framesOf(output, 70);
        ASSERT_EQ(outputs[run].size(), 70u);
    }
    for (size_t i = 0; i < outputs[0].size(); ++i)
        EXPECT_EQ(outputs[0][i], outputs[1][i]) << "output frame " << i;
}

// A filter graph that cannot be built for a moment (the process out of threads or memory) is
// built again, so the frames stay those of one worker; effects that keep failing fail the
// export instead of leaving their frames out.
TEST(KestMediaEncoder, AGraphThatCannotBeBuiltIsBuiltAgainOrFailsTheExport) {
    const EffectFiles files;
    const std::string& lens = files.lens;
    Timeline t = open(sixtyFrames());
    ASSERT_TRUE(t.state);
    t.state->editEffects([&](kest::KestEffectSettings& e) {
        e.repair.lensEnabled = true;
        e.repair.lensTemplatePath = lens;
        e.repair.denoiseEnabled = true;
        e.lightRoom.vignette = 40;
        return 0;
    });
    struct Run {
        int workers;
        int failingBuilds;
        int32_t end;
    };
    TempDir dir;
    std::vector<std::vector<uint8_t>> outputs[2];
    const Run runs[] = {{1, 0, KestEncoderState_Completed},
                        {3, 1, KestEncoderState_Completed},
                        {3, 1000, KestEncoderState_Failed}};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const QString output = dir.file(QString("run%1.mp4").arg(run));
        auto encoder = newEncoder();
        encoder->setWorkers(runs[run].workers);
        Reports reports;
        configure(*encoder, "MP4 ", "H264", "AAC ", 160, 120, 30.0f);
        kest::KestEffects::failGraphBuildsForTesting(runs[run].failingBuilds);
        ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
        const int32_t end = reports.waitForEnd();
        kest::KestEffects::failGraphBuildsForTesting(0);
        ASSERT_EQ(end, runs[run].end);
        if (end == KestEncoderState_Failed) {
            EXPECT_FALSE(QFileInfo::exists(output));
            continue;
        }
        outputs[run] = framesOf(output, 60);
        ASSERT_EQ(outputs[run].size(), 60u);
    }
    for (size_t i = 0; i < outputs[0].size(); ++i)
        EXPECT_EQ(outputs[0][i], outputs[1][i]) << "output frame " << i;
}

TEST(KestMediaEncoder, AnUnwritableFolderFailsAndLeavesNoFile) {
    Timeline t = open(sixtyFrames());
    ASSERT_TRUE(t.state);
    TempDir dir;
    QString output;
    if (::geteuid() == 0) {
        output = "/proc/orvane-export-test.mp4";  // not writable even for root
    } else {
        ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
        QFile::setPermissions(dir.file("locked"), QFile::ReadOwner | QFile::ExeOwner);
        output = dir.file("locked/out.mp4");
    }
    for (const QString& path : {output, dir.file("missing/out.mp4")}) {
        auto encoder = newEncoder();
        Reports reports;
        configure(*encoder, "MP4 ", "H264", "AAC ", 320, 240, 30.0f);
        ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, path));
        EXPECT_EQ(reports.waitForEnd(), KestEncoderState_Failed) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_NE(reports.progress, 10000);
    }
}

TEST(KestMediaEncoder, ADecodeErrorFailsAndRemovesThePartialFile) {
    // A copy of the clip, opened whole and then cut behind the engine's back.
    FrameCodedClip::Options clip = sixtyFrames();
    clip.faststart = true;
    TempDir source;
    const QString copy = source.file("clip.mp4");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(FrameCodedClip::make(clip)), copy));
    kest::KestFactory factory;
    KestComPtr<IUnknown> made;
    ASSERT_EQ(factory.CreateTimeline(copy.toStdWString().c_str(), 0, made.put()), S_OK);
    auto base = made.queryInterface<IKestTimelineBase>();
    ASSERT_EQ(kest::timelineStateOf(base.get())->probe().frameCount(), 60);
    ASSERT_EQ(::truncate(copy.toStdString().c_str(), QFileInfo(copy).size() / 2), 0);

    TempDir dir;
    auto encoder = newEncoder();
    Reports reports;
    configure(*encoder, "MP4 ", "H264", "AAC ", 160, 120, 30.0f);
    ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, base.get(), reports, dir.file("out.mp4")));
    EXPECT_EQ(reports.waitForEnd(), KestEncoderState_Failed);
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

// A full disk as a file-size limit: the write fails (the tool is not killed by SIGXFSZ), the export
// ends there with a failure, never a success, and leaves nothing in the folder.
TEST(KestMediaEncoder, AWriteThatFailsPartWayFailsAndLeavesNoFile) {
    // Making the file sets the signal aside; it is set so before the limit, as any write past
    // it (this test's output too, when it goes to a large file) would raise it.
    {
        TempDir dir;
        ASSERT_NE(::signal(SIGXFSZ, SIG_DFL), SIG_ERR);
        const std::string made = kest::makeUnfinishedFile(dir.file(".probe-XXXXXX").toStdString());
        ASSERT_FALSE(made.empty());
        kest::forgetUnfinishedFile(made);
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
        ASSERT_EQ(now.sa_handler, SIG_IGN);
    }
    FrameCodedClip::Options clip = sixtyFrames();
    clip.frames = 600;
    Timeline t = open(clip);
    ASSERT_TRUE(t.state);
    for (const char* container : {"MP4 ", "MOV "}) {
        TempDir dir;
        auto encoder = newEncoder();
        Reports reports;
        // Over twice the muxer's 256 kB buffer, so the file is written before the trailer.
        configure(*encoder, container, "H264", "AAC ", 640, 480, 30.0f);
        ASSERT_EQ(encoder->SetSource(t.base.get(), &Reports::callback, &reports), S_OK);
        ASSERT_EQ(encoder->SetOutputFile(dir.file("out.mov").toStdWString().c_str()), S_OK);
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limited = old;
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        ASSERT_EQ(encoder->Start(), S_OK);
        const int32_t end = reports.waitForEnd();
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
        EXPECT_EQ(end, KestEncoderState_Failed) << container;
        // At the first write into the file past the limit, not after encoding everything.
        EXPECT_LT(reports.progress, 9000);
        EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(' ').toStdString();
    }
}

// A process that ends at once (the editor's link died) removes the file being written, while the
// encoder still runs.
TEST(KestMediaEncoder, TheUnfinishedFileIsRemovedAtAnAbruptEnd) {
    FrameCodedClip::Options clip = sixtyFrames();
    clip.frames = 300;
    Timeline t = open(clip);
    ASSERT_TRUE(t.state);
    TempDir dir;
    auto encoder = newEncoder();
    Reports reports;
    configure(*encoder, "MOV ", "H264", "AAC ", 640, 480, 60.0f);
    ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, dir.file("out.mov")));
    reports.waitForProgress(1000);
    const QStringList writing = filesIn(dir);
    ASSERT_EQ(writing.size(), 1);
    EXPECT_TRUE(writing.first().startsWith(".out.mov.partial-")) << writing.first().toStdString();

    EXPECT_EQ(kest::removeUnfinishedFiles(), 1);
    EXPECT_TRUE(filesIn(dir).isEmpty());
    EXPECT_EQ(kest::removeUnfinishedFiles(), 0);
    ASSERT_EQ(encoder->Stop(), S_OK);
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

TEST(KestMediaEncoder, StopHalfwayLeavesNoFileAndSendsNothingMore) {
    FrameCodedClip::Options clip = sixtyFrames();
    clip.frames = 300;
    Timeline t = open(clip);
    ASSERT_TRUE(t.state);
    TempDir dir;
    const QString output = dir.file("out.mov");
    auto encoder = newEncoder();
    Reports reports;
    configure(*encoder, "MOV ", "H264", "AAC ", 640, 480, 60.0f);
    ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
    EXPECT_EQ(encoder->Start(), KEST_E_WRONGSTATE);

    // Pause and resume: the work goes on and says so.
    reports.waitForProgress(1000);
    EXPECT_EQ(encoder->Pause(), S_OK);
    EXPECT_EQ(encoder->Pause(), S_FALSE);
    EXPECT_EQ(encoder->Resume(), S_OK);
    reports.waitForProgress(3000);
    {
        std::lock_guard lock(reports.mutex);
        EXPECT_EQ(std::count(reports.states.begin(), reports.states.end(), 5), 2);
    }

    ASSERT_EQ(encoder->Stop(), S_OK);
    const size_t afterStop = reports.count();
    EXPECT_TRUE(filesIn(dir).isEmpty());
    EXPECT_LT(reports.progress, 10000);
    {
        std::lock_guard lock(reports.mutex);
        EXPECT_EQ(std::count(reports.states.begin(), reports.states.end(), 5), 2);
        EXPECT_EQ(reports.states.size(), 2u);  // no end state for a stop
    }
    EXPECT_EQ(encoder->Stop(), S_FALSE);
    encoder.reset();  // releasing after a stop sends nothing either
    EXPECT_EQ(reports.count(), afterStop);
}

TEST(KestMediaEncoder, RefusesWhatItCannotHonour) {
    Timeline t = open(sixtyFrames());
    ASSERT_TRUE(t.state);
    TempDir dir;
    auto encoder = newEncoder();
    EXPECT_EQ(encoder->Start(), KEST_E_WRONGSTATE);  // no source, no output
    Reports reports;
    ASSERT_EQ(encoder->SetSource(t.base.get(), &Reports::callback, &reports), S_OK);
    EXPECT_EQ(encoder->Start(), KEST_E_WRONGSTATE);  // no output
    ASSERT_EQ(encoder->SetOutputFile(dir.file("x.mp4").toStdWString().c_str()), S_OK);
    struct Bad {
        const char* container;
        const char* video;
        int width;
    };
    for (const Bad& b : {Bad{"AVI ", "H264", 320}, Bad{"MP4 ", "WMV2", 320},
                         Bad{"WMV ", "H264", 320}, Bad{"MP4 ", "H264", 8}}) {
        configure(*encoder, b.container, b.video, "AAC ", b.width, 240, 30.0f);
        EXPECT_EQ(encoder->Start(), E_INVALIDARG) << b.container << b.video << b.width;
    }
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_TRUE(filesIn(dir).isEmpty());
    EXPECT_EQ(encoder->SetSource(nullptr, nullptr, nullptr), E_POINTER);
}

TEST(KestMediaEncoder, TheFactoryMakesOne) {
    kest::KestFactory factory;
    KestComPtr<IUnknown> made;
    ASSERT_EQ(factory.CreateMediaEncoder(0, made.put()), S_OK);
    EXPECT_TRUE(made.queryInterface<IKestMediaEncoder>());
    EXPECT_TRUE(made.queryInterface<IKestProperties>());
}

namespace {

// The limits of one H.264 level (its Table A-1 row): macroblocks a second, macroblocks a frame,
// and the bit rate, in units of 1,000 bits a second (1,250 for the High profile).
struct H264Level {
    int idc;  // 10 x the level
    int64_t macroblocksPerSecond;
    int64_t macroblocksPerFrame;
    int64_t bitrateUnits;
};
constexpr H264Level kH264Levels[] = {
    {10, 1485, 99, 64},
    {11, 3000, 396, 192},
    {12, 6000, 396, 384},
    {13, 11880, 396, 768},
    {20, 11880, 396, 2000},
    {21, 19800, 792, 4000},
    {22, 20250, 1620, 4000},
    {30, 40500, 1620, 10000},
    {31, 108000, 3600, 14000},
    {32, 216000, 5120, 20000},
    {40, 245760, 8192, 20000},
    {41, 245760, 8192, 50000},
    {42, 522240, 8704, 50000},
    {50, 589824, 22080, 135000},
    {51, 983040, 36864, 240000},
    {52, 2073600, 36864, 240000},
    {60, 4177920, 139264, 240000},
    {61, 8355840, 139264, 480000},
    {62, 16711680, 139264, 800000},
};

// Whether a High-profile stream of `width` x `height` at `fps` running at `bitrate` bits a
// second fits `level`: its frame in macroblocks (no side over sqrt(8 x the frame limit)), its
// macroblock rate, its bit rate.
bool levelHolds(const H264Level& level, int width, int height, double fps, double bitrate) {
    const int64_t across = (width + 15) / 16, down = (height + 15) / 16;
    const double side = std::sqrt(8.0 * double(level.macroblocksPerFrame));
    return across * down <= level.macroblocksPerFrame && double(across) <= side &&
           double(down) <= side &&
           double(across * down) * fps <= double(level.macroblocksPerSecond) &&
           bitrate <= double(level.bitrateUnits) * 1250;
}

// The lowest level that holds the stream; 0 when none does.
int lowestLevel(int width, int height, double fps, double bitrate) {
    for (const H264Level& level : kH264Levels)
        if (levelHolds(level, width, height, fps, bitrate))
            return level.idc;
    return 0;
}

// What a written file's video stream declares and runs at.
struct WrittenStream {
    int profile = -1;
    int level = -1;
    int64_t bitrate = 0;  // bits a second, worked out by the demuxer from the stored samples
};
WrittenStream writtenStream(const QString& path) {
    WrittenStream w;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return w;
    kest::FormatContextPtr format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return w;
    const int video = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return w;
    const AVCodecParameters* p = format->streams[video]->codecpar;
    w.profile = p->profile;
    w.level = p->level;
    w.bitrate = p->bit_rate;
    return w;
}

}  // namespace

// A decoder that honours the level sizes its buffers and its pace by it, so the level an export
// declares must hold the stream: its picture in macroblocks, its macroblock rate (high rates are
// how action cameras shoot slow motion) and its bit rate (one kept from a source may pass the
// usual levels' limit). It is also no higher than it needs to be, with x264's allowance for the
// peak (twice the average), so ordinary clips stay playable where they were: 1080p at 30 and 60
// frames a second at 4.2 or below. A brief export each, through the engine.
TEST(KestMediaEncoder, TheStreamDeclaresALevelThatHoldsIt) {
    FrameCodedClip::Options source;
    source.frames = 3;  // 0.1 s: 24 frames at 240 a second
    source.rateNum = 30;
    source.rateDen = 1;
    Timeline t = open(source);
    ASSERT_TRUE(t.state);
    struct Case {
        int width, height;
        float fps;
        int bitrate;  // what the converter asks: its default for the size, or a source's kept
        const char* video;
    };
    const Case cases[] = {
        {1920, 1080, 30, 15'000'000, "H264"},  {1920, 1080, 60, 15'000'000, "H264"},
        {1920, 1080, 120, 15'000'000, "H264"}, {1920, 1080, 240, 15'000'000, "H264"},
        {3840, 2160, 30, 30'000'000, "K264"},  {3840, 2160, 60, 30'000'000, "K264"},
        {1920, 1080, 30, 100'000'000, "H264"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                                 std::to_string(int(c.fps)) + " fps, " +
                                 std::to_string(c.bitrate / 1'000'000) + " Mbit/s";
        SCOPED_TRACE(name);
        auto encoder = newEncoder();
        Reports reports;
        configure(*encoder, "MP4 ", c.video, "AAC ", c.width, c.height, c.fps);
        KestComPtr<IKestProperties> p;
        ASSERT_TRUE(SUCCEEDED(encoder->QueryInterface(IID_IKestProperties, p.putVoid())));
        p->SetInt(KestKey::Codec::Video::kBitrate, c.bitrate);
        const QString output = dir.file(
            QString("%1x%2-%3-%4.mp4").arg(c.width).arg(c.height).arg(c.fps).arg(c.bitrate));
        ASSERT_NO_FATAL_FAILURE(startEncoding(*encoder, t.base.get(), reports, output));
        ASSERT_EQ(reports.waitForEnd(), KestEncoderState_Completed);

        const WrittenStream w = writtenStream(output);
        EXPECT_EQ(w.profile, FF_PROFILE_H264_HIGH);
        const double bitrate = std::max<double>(c.bitrate, double(w.bitrate));
        const int lowest = lowestLevel(c.width, c.height, c.fps, bitrate);
        const int withPeak = lowestLevel(c.width, c.height, c.fps, 2 * bitrate);
        ASSERT_GT(lowest, 0);
        EXPECT_GE(w.level, lowest) << "the declared level is below what the stream needs";
        EXPECT_LE(w.level, withPeak) << "the declared level is higher than the stream needs";
        if (c.height <= 1080 && c.fps <= 60 && c.bitrate <= 15'000'000) {
            EXPECT_LE(w.level, 42);
        }
        RecordProperty(name, "level " + std::to_string(w.level) + ", lowest " +
                                 std::to_string(lowest) + ", written " + std::to_string(w.bitrate) +
                                 " bit/s");
    }
}
