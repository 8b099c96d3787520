// Dragging the playhead: the time from each new position to its picture shown in the preview,
// over 100 positions of a drag across the filmstrip, from the source and from the pre-render
// preview copy, for a 30-second and a 10-minute 1080p60 clip (a keyframe every second). Beside
// it, in the same run, the ffmpeg program seeking the same clip to a position and scaling one
// frame to the same size.
//
// Ours goes through the tool's player as the filmstrip's owner drives it: NRTimelinePlayer::seek
// with the player's picture view in a window, at the render size 640 x 360; a position counts as
// shown when the engine's report of that very frame reaches the player's delegate on the main
// thread (the engine reports a sought frame after handing its picture to the view). Positions
// are waited for one by one, as a slow drag would.
//
// Then stepping one frame back ten times from the middle of a keyframe interval (frame 30 of the
// interval at the clip's middle), through the same player (NRTimelinePlayer::backward, each step
// waited for like a position); beside it the engine's renderer alone, with and without kept
// decoded pictures, and the ffmpeg program producing each of the same ten frames at 640 x 360.
//
// Usage: PlayheadDragBench [--work DIR] [--positions N] [--peers N] [--long 0] [--steps-only 1]
// Needs the ffmpeg program; the clips are made on first use (the same files as FilmStripBench).
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Playback/KestRenderer.h"
#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/IKestTaskDelegate.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestObject.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/NRTimelinePlayer.h"

namespace {

constexpr int kRenderWidth = 640;
constexpr int kRenderHeight = 360;

class Recorder : public NRMediaPlayerDelegate {
  public:
    void playerProgressChanged(double position, const QString&) override {
        if (armed && int64_t(position) == wanted)
            reached = true;
    }
    bool armed = false;
    int64_t wanted = -1;
    bool reached = false;
};

bool preRender(NRTimelineObject& clip) {
    KestComPtr<IKestTask> task;
    clip.timelineBase()->QueryInterface(IID_IKestTask, task.putVoid());
    return bench::runTaskToEnd(task.get()) >= 0;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// A player showing the clip in an on-screen view, reporting the frames it shows.
class ShownPlayer {
  public:
    explicit ShownPlayer(const std::shared_ptr<NRTimelineObject>& clip)
        : player_(NRTimelinePlayer::create()) {
        host_.resize(kRenderWidth, kRenderHeight);
        host_.show();
        player_->setShowOrignMediaProgress(true);
        player_->setDelegate(&recorder_);
        player_->addPlayer(QRectF(0, 0, kRenderWidth, kRenderHeight), &host_);
        player_->setPlayMediaObject(clip);
    }
    ~ShownPlayer() {
        player_->setPlayMediaObject(nullptr);
        player_->setDelegate(nullptr);
    }
    NRTimelinePlayer& player() { return *player_; }

    // Milliseconds from `go` to `frame` reported shown, polling events every `pollMs`; -1 when it
    // did not come within 20 seconds. The report `go` gives at once is not the picture.
    double waitFor(int64_t frame, const std::function<void()>& go, int pollMs) {
        recorder_.armed = false;
        recorder_.reached = false;
        recorder_.wanted = frame;
        QElapsedTimer t;
        t.start();
        go();
        recorder_.armed = true;
        while (!recorder_.reached && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        return recorder_.reached ? t.nsecsElapsed() / 1e6 : -1;
    }

  private:
    QWidget host_;
    std::shared_ptr<NRTimelinePlayer> player_;
    Recorder recorder_;
};

// Milliseconds from each seek to its frame shown; empty when a frame never came.
std::vector<double> drag(const std::shared_ptr<NRTimelineObject>& clip,
                         const std::vector<int64_t>& frames) {
    ShownPlayer shown(clip);
    auto seekAndWait = [&](int64_t frame) -> double {
        return shown.waitFor(
            frame, [&] { shown.player().seek(double(frame)); }, 5);
    };
    std::vector<double> times;
    seekAndWait(0);
    for (int64_t f : frames) {
        const double ms = seekAndWait(f);
        if (ms < 0) {
            std::fprintf(stderr, "frame %lld was never shown\n", (long long)f);
            times.clear();
            break;
        }
        times.push_back(ms);
    }
    return times;
}

constexpr int kSteps = 10;

// Milliseconds of each of kSteps steps back from `middle` through the player (`backward`, the
// step-back button's call), each until its frame is reported shown; empty when one never came.
std::vector<double> stepBack(const std::shared_ptr<NRTimelineObject>& clip, int64_t middle) {
    ShownPlayer shown(clip);
    NRTimelinePlayer& player = shown.player();
    std::vector<double> times;
    if (shown.waitFor(
            middle, [&] { player.seek(double(middle)); }, 1) >= 0) {
        for (int i = 1; i <= kSteps; ++i) {
            const double ms = shown.waitFor(
                middle - i, [&] { player.backward(); }, 1);
            if (ms < 0) {
                std::fprintf(stderr, "step back to %lld was never shown\n",
                             (long long)(middle - i));
                times.clear();
                break;
            }
            times.push_back(ms);
        }
    }
    return times;
}

// The same steps through a renderer of the engine alone (the player's pipeline without the
// thread hops and the view), keeping `keepBytes` of decoded pictures.
std::vector<double> rendererSteps(const std::string& file, int64_t middle, int64_t keepBytes) {
    auto probe = KestMediaProbe::open(file);
    if (!probe)
        return {};
    auto state = std::make_shared<kest::KestTimelineState>(probe);
    state->setRenderSize({kRenderWidth, kRenderHeight});
    kest::KestRendererOptions o;
    o.keepDecodedBytes = keepBytes;
    kest::KestRenderer renderer(state, o);
    if (!renderer.renderSourceFrame(middle).picture)
        return {};
    std::vector<double> times;
    for (int i = 1; i <= kSteps; ++i) {
        QElapsedTimer t;
        t.start();
        if (!renderer.renderSourceFrame(middle - i).picture)
            return {};
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return times;
}

void reportSteps(const char* clipName, const char* by, const std::vector<double>& ms) {
    if (ms.empty()) {
        std::printf("%-7s %-22s failed\n", clipName, by);
        return;
    }
    std::printf("%-7s %-22s", clipName, by);
    for (double m : ms)
        std::printf(" %6.1f", m);
    const std::vector<double> rest(ms.begin() + 1, ms.end());
    std::printf("   after the first: median %.1f, max %.1f ms\n", percentile(rest, 0.5),
                *std::max_element(rest.begin(), rest.end()));
}

void report(const char* clipName, const char* from, const std::vector<double>& ms) {
    if (ms.empty()) {
        std::printf("%-7s %-8s failed\n", clipName, from);
        return;
    }
    std::printf("%-7s %-8s %3zu positions: median %7.1f ms  p95 %7.1f ms  max %7.1f ms\n", clipName,
                from, ms.size(), percentile(ms, 0.5), percentile(ms, 0.95),
                *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string work = bench::workFolder(argc, argv, "filmstrip-bench");
    const int count = bench::intOption(argc, argv, "--positions", 100);
    const int peers = bench::intOption(argc, argv, "--peers", 10);
    const bool withLong = bench::intOption(argc, argv, "--long", 1) != 0;
    const bool stepsOnly = bench::intOption(argc, argv, "--steps-only", 0) != 0;
    int qargc = 1;
    char name[] = "PlayheadDragBench";
    char* qargv[] = {name, nullptr};
    QApplication app(qargc, qargv);

    struct Clip {
        const char* name;
        int seconds;
        std::string file;
    };
    std::vector<Clip> clips{{"30-s", 30, work + "/clip-30s-1080p60-g60.mp4"}};
    if (withLong)
        clips.push_back({"10-min", 600, work + "/clip-10min-1080p60-g60.mp4"});
    for (const Clip& c : clips) {
        if (!bench::makeClipOnce(
                c.file, {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60", "-t",
                         std::to_string(c.seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g",
                         "60", "-threads", "4", "-pix_fmt", "yuv420p"}))
            return 1;
        auto clip = NRTimelineObject::initWithFileInfo(
            QVariantMap{{NROrignMediaFilePathKey, QString::fromStdString(c.file)}});
        if (!clip) {
            std::fprintf(stderr, "the engine cannot open %s\n", c.file.c_str());
            return 1;
        }
        clip->setRenderSize(QSizeF(kRenderWidth, kRenderHeight));
        // A drag across the whole strip: positions evenly from 5% to 95% of the clip.
        const int64_t frames = clip->markDownDuration();
        std::vector<int64_t> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back(frames / 20 + (frames * 9 / 10) * i / std::max(1, count - 1));

        // Ten steps back from the middle of the keyframe interval at the clip's middle.
        const int64_t middle = (frames / 2) / 60 * 60 + 30;
        reportSteps(c.name, "step back, player", stepBack(clip, middle));
        reportSteps(c.name, "renderer, kept",
                    rendererSteps(c.file, middle, KestFrameSource::kStepBackBytes));
        reportSteps(c.name, "renderer, none kept", rendererSteps(c.file, middle, 0));
        std::vector<double> peerSteps;
        for (int i = 1; i <= kSteps; ++i) {
            // Accurate seek: to the keyframe before, then decoding up to the frame.
            const bench::Run run = bench::runFfmpeg(
                {"-v", "error", "-nostdin", "-ss", std::to_string(double(middle - i) / 60.0), "-i",
                 c.file, "-frames:v", "1", "-s", "640x360", "-f", "null", "-"});
            if (!run.ok) {
                peerSteps.clear();
                break;
            }
            peerSteps.push_back(run.seconds * 1000);
        }
        reportSteps(c.name, "ffmpeg, same frames", peerSteps);
        if (stepsOnly)
            continue;

        report(c.name, "source", drag(clip, positions));

        QElapsedTimer pre;
        pre.start();
        if (!preRender(*clip)) {
            std::printf("%-7s preview  pre-render failed\n", c.name);
        } else {
            std::printf("%-7s pre-render took %.1f s\n", c.name, pre.nsecsElapsed() / 1e9);
            report(c.name, "preview", drag(clip, positions));
        }

        std::vector<double> peer;
        for (int i = 0; i < peers; ++i) {
            const int64_t f = positions[size_t(i) * positions.size() / size_t(std::max(1, peers))];
            const bench::Run run = bench::runFfmpeg(
                {"-v", "error", "-nostdin", "-ss", std::to_string(double(f) / 60.0), "-i", c.file,
                 "-frames:v", "1", "-s", "640x360", "-f", "null", "-"});
            if (run.ok)
                peer.push_back(run.seconds * 1000);
        }
        report(c.name, "ffmpeg", peer);
    }
    return 0;
}
