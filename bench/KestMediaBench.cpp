// Media benchmarks of the engine beside the ffmpeg program doing the same work in the same run:
// sequential decode, random-seek latency and a whole-clip reverse. Every measurement runs in its
// own child process, so each side's peak memory (ru_maxrss of the child) is its own.
//
// Usage: KestMediaBench [--seconds S] [--work DIR] [--seeks N]
// The source clip (testsrc2, 1920x1080 at 60 fps, libx264, keyframe every second, 2 B-frames)
// is made with the ffmpeg program on first use and kept in the work folder.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Media/KestReverseReader.h"

namespace {

using bench::Clock;
using bench::Run;
using bench::since;

Run best(const std::function<Run()>& f, int times) {
    Run b;
    for (int i = 0; i < times; ++i) {
        Run r = f();
        if (!r.ok)
            return r;
        if (!b.ok || r.seconds < b.seconds) {
            const long peak = std::max(b.peakKiB, r.peakKiB);
            b = r;
            b.peakKiB = peak;
        }
    }
    return b;
}

void line(const char* what, const Run& r, const char* extra = "") {
    std::printf("  %-34s %9.3f s  peak %8.1f MiB %s%s\n", what, r.seconds, r.peakKiB / 1024.0,
                r.ok ? "" : "FAILED ", extra);
}

// Every frame of the clip in order through one frame source giving `format`, in the child.
bench::ChildReport decodeAll(const std::shared_ptr<const KestMediaProbe>& probe, int64_t frames,
                             KestPixelFormat format) {
    const auto t0 = Clock::now();
    auto src = KestFrameSource::open(probe, {0, 0, format, 0});
    for (int64_t i = 0; i < frames; ++i) {
        if (!src || !src->frameAt(i))
            return {};
    }
    return {since(t0)};
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = bench::intOption(argc, argv, "--seconds", 30);
    const int seeks = bench::intOption(argc, argv, "--seeks", 40);
    const std::string work = bench::workFolder(argc, argv, "kest-bench");
    const std::string clip = work + "/testsrc2-1080p60-" + std::to_string(seconds) + "s.mp4";
    auto probe =
        bench::makeAndProbeClip(clip, {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60", "-t",
                                       std::to_string(seconds), "-c:v", "libx264", "-preset",
                                       "veryfast", "-g", "60", "-bf", "2", "-pix_fmt", "yuv420p"});
    if (!probe)
        return 1;
    const int64_t frames = probe->frameCount();
    const double fps = probe->frameRate().toDouble();
    std::printf("clip: %dx%d, %lld frames at %lld/%lld fps, %zu keyframes, %u cores\n",
                probe->width(), probe->height(), (long long)frames,
                (long long)probe->frameRate().num, (long long)probe->frameRate().den,
                probe->keyframes().size(), std::thread::hardware_concurrency());

    // 1. Sequential decode of every frame at the source size, pictures as decoded (YUV 4:2:0).
    std::printf("\nsequential decode of %lld frames\n", (long long)frames);
    // Alternating runs, best of each: the machine may be shared, so neither side gets the
    // quiet moments alone.
    Run oursSeq, peerSeq;
    for (int round = 0; round < 3; ++round) {
        bench::keepFaster(oursSeq, bench::timedInChild([&] {
                              return decodeAll(probe, frames, KestPixelFormat::Yuv420p);
                          }));
        bench::keepFaster(peerSeq, bench::runFfmpeg({"-threads", "0", "-i", clip, "-map", "0:v",
                                                     "-f", "null", "-"}));
    }
    line("KestFrameSource (yuv420p)", oursSeq);
    line("ffmpeg -f null", peerSeq);
    const Run oursRgba =
        bench::timedInChild([&] { return decodeAll(probe, frames, KestPixelFormat::Rgba); });
    line("KestFrameSource (rgba, +convert)", oursRgba);
    std::printf("  speed ours/ffmpeg: %.2f (aim >= 0.9); %.0f fps vs %.0f fps\n",
                peerSeq.seconds / oursSeq.seconds, frames / oursSeq.seconds,
                frames / peerSeq.seconds);

    // 2. Random-seek latency: the same random frames for both.
    std::mt19937 random(42);
    std::uniform_int_distribution<int64_t> pick(0, frames - 1);
    std::vector<int64_t> wanted(seeks);
    for (int64_t& w : wanted)
        w = pick(random);
    std::printf("\nrandom access, %d frames\n", seeks);
    const Run oursWarm = bench::timedInChild([&]() -> bench::ChildReport {
        auto src = KestFrameSource::open(probe, {0, 0, KestPixelFormat::Yuv420p, 0});
        if (!src)
            return {};
        const auto t0 = Clock::now();
        for (int64_t w : wanted) {
            if (!src->frameAt(w))
                return {};
        }
        return {since(t0) / seeks};
    });
    const Run oursCold = bench::timedInChild([&]() -> bench::ChildReport {
        const auto t0 = Clock::now();
        for (int64_t w : wanted) {
            auto src = KestFrameSource::open(clip, {0, 0, KestPixelFormat::Yuv420p, 0});
            if (!src || !src->frameAt(w))
                return {};
        }
        return {since(t0) / seeks};
    });
    double peerTotal = 0;
    long peerPeak = 0;
    bool peerOk = true;
    for (int64_t w : wanted) {
        char ts[32];
        std::snprintf(ts, sizeof ts, "%.6f", double(w) / fps);
        const Run r = bench::runFfmpeg({"-threads", "0", "-ss", ts, "-i", clip, "-map", "0:v",
                                        "-frames:v", "1", "-f", "null", "-"});
        peerTotal += r.seconds;
        peerPeak = std::max(peerPeak, r.peakKiB);
        peerOk = peerOk && r.ok;
    }
    const Run peerStart = best(
        [&] {
            return bench::runFfmpeg(
                {"-threads", "0", "-i", clip, "-map", "0:v", "-frames:v", "1", "-f", "null", "-"});
        },
        3);
    Run peerSeek;
    peerSeek.seconds = peerTotal / seeks;
    peerSeek.peakKiB = peerPeak;
    peerSeek.ok = peerOk;
    line("KestFrameSource, open source", oursWarm, "per frame");
    line("KestFrameSource, open per frame", oursCold, "per frame");
    line("ffmpeg -ss T -frames:v 1", peerSeek, "per frame");
    line("ffmpeg first frame (start-up)", peerStart);
    std::printf("  latency ffmpeg/ours: %.2f warm, %.2f cold; minus ffmpeg start-up: %.2f warm\n",
                peerSeek.seconds / oursWarm.seconds, peerSeek.seconds / oursCold.seconds,
                (peerSeek.seconds - peerStart.seconds) / oursWarm.seconds);

    // 3. The whole clip backwards.
    std::printf("\nreverse of %lld frames\n", (long long)frames);
    const Run oursRev = bench::timedInChild([&]() -> bench::ChildReport {
        const auto t0 = Clock::now();
        KestReverseReader::Options o;
        o.format = KestPixelFormat::Yuv420p;
        auto reader = KestReverseReader::open(probe, 0, frames - 1, o);
        if (!reader)
            return {};
        int64_t expected = frames - 1;
        while (KestVideoFramePtr f = reader->next()) {
            if (f->index() != expected--)
                return {};
        }
        if (expected != -1)
            return {};
        return {since(t0)};
    });
    const Run peerRev = bench::runFfmpeg(
        {"-threads", "0", "-i", clip, "-map", "0:v", "-vf", "reverse", "-f", "null", "-"});
    line("KestReverseReader (window 64)", oursRev);
    line("ffmpeg -vf reverse", peerRev);
    std::printf("  peak memory ours/ffmpeg: %.3f (aim < 0.1); time ours/ffmpeg: %.2f\n",
                double(oursRev.peakKiB) / double(peerRev.peakKiB),
                oursRev.seconds / peerRev.seconds);
    return oursSeq.ok && peerSeq.ok && oursRev.ok && peerRev.ok ? 0 : 1;
}
