// The engine's export beside the ffmpeg program doing the same work in the same run: a 30-second
// 1080p60 clip with audio, one 2x speed mark over the whole clip, encoded to MP4 with the same
// encoder settings (libx264 at the export preset, high profile, 15 Mbit/s; AAC 128
// kbit/s 48 kHz stereo). The peer's filters are the equivalent ones: setpts=PTS/2 and fps=60 for
// the picture, atempo=2 (pitch kept) for the sound. Every run is its own child process, so each
// side's peak memory is the child's own ru_maxrss.
//
// Usage: KestExportBench [--seconds S] [--rounds N] [--work DIR] [--only 1|2]
// (--only 1 runs our side alone, --only 2 the ffmpeg program alone: for profiling.)

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Export/KestMediaEncoder.h"
#include "Kest/Export/KestMovieWriter.h"
#include "Kest/Factory/KestFactory.h"
#include "Kest/Media/KestMediaProbe.h"

namespace {

using bench::Run;

// Our side: open, mark the whole clip at 2x, export, wait for the end.
bool exportWithEngine(const std::string& clip, const std::string& out) {
    kest::KestFactory factory;
    KestComPtr<IUnknown> made;
    const std::wstring wide(clip.begin(), clip.end());
    if (FAILED(factory.CreateTimeline(wide.c_str(), 0, made.put())))
        return false;
    auto timeline = made.queryInterface<IKestTimelineBase>();
    auto state = kest::timelineStateOf(timeline.get());
    const int32_t last = int32_t(state->probe().frameCount() - 1);
    state->editTimeMap([&](kest::KestTimeMap& map) {
        auto id = map.addMark(0, last);
        map.setMarkSpeedEnabled(*id, true);
        map.setMarkSpeed(*id, {2, 1});
        return 0;
    });
    KestComPtr<IUnknown> encoderObject;
    if (FAILED(factory.CreateMediaEncoder(0, encoderObject.put())))
        return false;
    auto encoder = encoderObject.queryInterface<IKestMediaEncoder>();
    auto p = encoderObject.queryInterface<IKestProperties>();
    bench::setExportFormat(p.get());
    return bench::encodeToEnd(encoder.get(), timeline.get(), out);
}

void line(const char* what, const Run& r, int64_t frames) {
    std::printf("  %-20s %7.2f s  %6.1f fps  cpu %6.1f s  peak %7.1f MiB %s\n", what, r.seconds,
                frames / r.seconds, r.cpuSeconds, r.peakKiB / 1024.0, r.ok ? "" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = bench::intOption(argc, argv, "--seconds", 30);
    const int rounds = std::max(1, bench::intOption(argc, argv, "--rounds", 2));
    const int only = bench::intOption(argc, argv, "--only", 0);
    const std::string work = bench::workFolder(argc, argv, "kest-bench");
    auto probe = bench::makeExportSourceClip(work, seconds);
    if (!probe)
        return 1;
    const std::string& clip = probe->path();
    const int64_t outFrames =
        kest::outputFrameCount(probe->frameCount() / 2, probe->frameRate(), probe->frameRate());
    std::printf(
        "clip: %dx%d, %lld frames at %lld/%lld fps, audio %s; 2x mark -> %lld frames; "
        "x264 preset %s; %u cores\n",
        probe->width(), probe->height(), (long long)probe->frameCount(),
        (long long)probe->frameRate().num, (long long)probe->frameRate().den,
        probe->hasAudio() ? "yes" : "no", (long long)outFrames, kest::kKestX264Preset,
        std::thread::hardware_concurrency());

    const std::string ours = work + "/ours.mp4";
    const std::string peer = work + "/peer.mp4";
    std::vector<std::string> peerArgs = {"-y",
                                         "-i",
                                         clip,
                                         "-filter_complex",
                                         "[0:v]setpts=PTS/2,fps=60[v];[0:a]atempo=2[a]",
                                         "-map",
                                         "[v]",
                                         "-map",
                                         "[a]"};
    const std::vector<std::string> encoder = bench::peerEncoderArgs();
    peerArgs.insert(peerArgs.end(), encoder.begin(), encoder.end());
    peerArgs.push_back(peer);

    // Alternating rounds, best of each: the machine may be shared. CPU time (user + system)
    // varies less with the load than wall time; the least of each side is kept as well.
    Run bestOurs, bestPeer;
    double leastCpuOurs = 0, leastCpuPeer = 0;
    for (int round = 0; round < rounds; ++round) {
        Run o, p;
        if (only != 2)
            o = bench::inChild([&] { return exportWithEngine(clip, ours); });
        if (only != 1)
            p = bench::runFfmpeg(peerArgs);
        std::printf(
            "round %d: ours %.2f s, cpu %.1f s; ffmpeg %.2f s, cpu %.1f s; speed %.2f, cpu "
            "ratio %.3f\n",
            round + 1, o.seconds, o.cpuSeconds, p.seconds, p.cpuSeconds,
            o.seconds > 0 ? p.seconds / o.seconds : 0.0,
            p.cpuSeconds > 0 ? o.cpuSeconds / p.cpuSeconds : 0.0);
        bench::keepFaster(bestOurs, o);
        bench::keepFaster(bestPeer, p);
        if (o.ok && (leastCpuOurs == 0 || o.cpuSeconds < leastCpuOurs))
            leastCpuOurs = o.cpuSeconds;
        if (p.ok && (leastCpuPeer == 0 || p.cpuSeconds < leastCpuPeer))
            leastCpuPeer = p.cpuSeconds;
    }
    if (only != 0)
        return (only == 1 ? bestOurs.ok : bestPeer.ok) ? 0 : 1;
    std::printf("\nexport, 2x speed mark, %lld output frames (best of %d)\n", (long long)outFrames,
                rounds);
    line("KestMediaEncoder", bestOurs, outFrames);
    line("ffmpeg program", bestPeer, outFrames);
    std::printf("  speed ours/ffmpeg: %.2f (aim >= 1.0); memory ours/ffmpeg: %.2f\n",
                bestPeer.seconds / bestOurs.seconds,
                double(bestOurs.peakKiB) / double(std::max(1L, bestPeer.peakKiB)));
    std::printf("  least cpu: ours %.1f s, ffmpeg %.1f s, ours/ffmpeg %.3f (aim <= 1.0)\n",
                leastCpuOurs, leastCpuPeer, leastCpuPeer > 0 ? leastCpuOurs / leastCpuPeer : 0.0);
    if (auto out = KestMediaProbe::open(ours)) {
        std::printf("  ours: %lld frames, %.2f s, audio %s\n", (long long)out->frameCount(),
                    out->duration().value_or(0), out->hasAudio() ? "yes" : "no");
    }
    if (auto out = KestMediaProbe::open(peer)) {
        std::printf("  peer: %lld frames, %.2f s, audio %s\n", (long long)out->frameCount(),
                    out->duration().value_or(0), out->hasAudio() ? "yes" : "no");
    }
    return bestOurs.ok && bestPeer.ok ? 0 : 1;
}
