// Pre-render and playback of a 30-second 1080p60 clip at 640 x 360.
//
//  PreRender: the engine's pre-render task (preview copy, all-intra JPEG) beside the ffmpeg
//             program transcoding the same clip to the same size and codec, in the same run;
//             counters: ours_s, ffmpeg_s, ratio (ours / ffmpeg; below 1 is faster), preview_MB.
//  Playback:  10 seconds of playback through the player with colour effects on, from the preview
//             copy and from the source; counters: shown, dropped, audio_clock.
//
// The clip is made once with the ffmpeg program (testsrc2 pattern and a tone) in the temporary
// folder and reused. Needs the ffmpeg program on the PATH.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "BenchSupport.h"
#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Playback/KestPlayer.h"
#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestObject.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"

namespace {

constexpr KestSize kRenderSize{640, 360};
constexpr int kPlaySeconds = 10;

QString benchFolder() {
    return QString::fromStdString(bench::tempWorkFolder("orvane-bench"));
}

// Runs the ffmpeg program without reading the terminal; its wall time in `seconds`.
bool runFfmpeg(const QStringList& args, double* seconds = nullptr) {
    std::vector<std::string> argv = {"-y", "-nostdin"};
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    const bench::Run run = bench::runFfmpeg(argv);
    if (run.ok && seconds)
        *seconds = run.seconds;
    return run.ok;
}

// The source clip, made on first use; the benchmark is skipped when it cannot be made.
QString clipOrSkip(benchmark::State& state) {
    const std::string path = benchFolder().toStdString() + "/clip-1080p60-30s.mp4";
    if (!bench::makeClipOnce(path, {"-nostdin",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "testsrc2=size=1920x1080:rate=60",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=frequency=440:sample_rate=48000",
                                    "-t",
                                    "30",
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "veryfast",
                                    "-g",
                                    "60",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-c:a",
                                    "aac",
                                    "-shortest"})) {
        state.SkipWithError("cannot make the clip (is the ffmpeg program installed?)");
        return {};
    }
    return QString::fromStdString(path);
}

struct OpenedTimeline {
    KestComPtr<IKestTimelineBase> timeline;
    std::shared_ptr<kest::KestTimelineState> state;
};

// A timeline of `path` rendering at kRenderSize, and its state.
OpenedTimeline openTimeline(const QString& path) {
    KestComPtr<IKestFactory> factory;
    KestCommon::GetFactory(nullptr, factory.put());
    KestComPtr<IUnknown> made;
    if (!factory ||
        FAILED(factory->CreateTimeline(kest::fromUtf8(path.toStdString()).c_str(), 0, made.put())))
        return {};
    OpenedTimeline opened;
    opened.timeline = made.queryInterface<IKestTimelineBase>();
    opened.state = kest::timelineStateOf(opened.timeline.get());
    if (opened.state)
        opened.state->setRenderSize(kRenderSize);
    return opened;
}

// Runs the timeline's pre-render to its end; seconds taken, or a negative value on failure.
double preRender(IKestTimelineBase* timeline) {
    KestComPtr<IKestTask> task;
    timeline->QueryInterface(IID_IKestTask, task.putVoid());
    return bench::runTaskToEnd(task.get());
}

void PreRender(benchmark::State& state) {
    const QString clip = clipOrSkip(state);
    if (clip.isEmpty())
        return;
    for (auto _ : state) {
        auto [timeline, timelineState] = openTimeline(clip);
        const double ours = preRender(timeline.get());
        double peer = 0;
        const QString peerOut = benchFolder() + "/peer.mov";
        const bool peerOk = runFfmpeg(
            {"-i", clip, "-vf", "scale=640:360", "-c:v", "mjpeg", "-q:v", "4", "-an", peerOut},
            &peer);
        if (ours < 0 || !peerOk) {
            state.SkipWithError("pre-render or ffmpeg failed");
            return;
        }
        state.SetIterationTime(ours);
        auto copy = timelineState->previewCopy();
        state.counters["ours_s"] = ours;
        state.counters["ffmpeg_s"] = peer;
        state.counters["ratio"] = ours / peer;
        state.counters["preview_MB"] =
            copy ? QFileInfo(QString::fromStdString(copy->path)).size() / 1e6 : 0;
        QFile::remove(peerOut);
    }
}

// Recorder of nothing: the player needs no callback, the statistics say what happened.
void Playback(benchmark::State& state) {
    const bool fromPreview = state.range(0) != 0;
    const QString clip = clipOrSkip(state);
    if (clip.isEmpty())
        return;
    for (auto _ : state) {
        auto [timeline, timelineState] = openTimeline(clip);
        if (fromPreview && preRender(timeline.get()) < 0) {
            state.SkipWithError("pre-render failed");
            return;
        }
        timelineState->editEffects([](kest::KestEffectSettings& e) {
            e.lightRoom.brightness = 20;
            e.lightRoom.contrast = 15;
            e.lightRoom.saturation = 30;
            e.lightRoom.temperature = 9000;
            return 0;
        });
        KestComPtr<IUnknown> source;
        timeline->GetRenderSources(source.put(), nullptr);
        auto player = KestComPtr<kest::KestPlayer>::adopt(new kest::KestPlayer());
        player->SetSource(source.get());
        player->Load();
        player->Seek(0, kKestSeekMode_Accurate);
        timelineState->setMarkdownsEnabled(true);
        player->Play();
        std::this_thread::sleep_for(std::chrono::seconds(kPlaySeconds));  // the measurement
        player->Pause();
        player->Stop();
        const kest::KestPlayerStatistics stats = player->statistics();
        state.counters["shown"] = double(stats.framesShown);
        state.counters["dropped"] = double(stats.framesDropped);
        state.counters["audio_clock"] = stats.audioClock ? 1 : 0;
        state.SetIterationTime(kPlaySeconds);
    }
}

}  // namespace

BENCHMARK(PreRender)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(Playback)->ArgName("preview")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
