// Media benchmarks of the engine beside the ffmpeg program doing the same work in the same run:
// sequential decode, random-seek latency and a whole-clip reverse. Every measurement runs in its
// own child process, so each side's peak memory (ru_maxrss of the child) is its own.
//
// Usage: KestMediaBench [--seconds S] [--work DIR] [--seeks N]
// The source clip (testsrc2, 1920x1080 at 60 fps, libx264, keyframe every second, 2 B-frames)
// is made with the ffmpeg program on first use and kept in the work folder.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Kest/KestFrameSource.h"
#include "Kest/KestMediaProbe.h"
#include "Kest/KestReverseReader.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;  // wall time of the work (child's own figure when it reports one)
    long peakKiB = 0;    // peak resident set of the child
    bool ok = false;
};

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs `work` in a child; the child reports its own timing (seconds) through a pipe, or the
// parent's wall time is used when it reports a negative figure.
Run inChild(const std::function<double()>& work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    std::fflush(stdout);  // or the child prints the parent's buffer again
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double s = work();
        if (write(fds[1], &s, sizeof s) != sizeof s)
            _exit(3);
        _exit(s >= -1.5 ? 0 : 2);
    }
    close(fds[1]);
    double reported = -1;
    const bool got = read(fds[0], &reported, sizeof reported) == sizeof reported;
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    Run r;
    r.seconds = got && reported >= 0 ? reported : since(t0);
    r.peakKiB = ru.ru_maxrss;
    r.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Runs a program to the end, its output discarded; wall time and peak memory of the child.
Run program(const std::vector<std::string>& argv) {
    std::fflush(stdout);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    Run r;
    r.seconds = since(t0);
    r.peakKiB = ru.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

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

}  // namespace

int main(int argc, char** argv) {
    int seconds = 30;
    int seeks = 40;
    std::string work = (std::filesystem::temp_directory_path() / "kest-bench").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--work"))
            work = argv[i + 1];
        if (!std::strcmp(argv[i], "--seeks"))
            seeks = std::atoi(argv[i + 1]);
    }
    std::filesystem::create_directories(work);
    const std::string clip = work + "/testsrc2-1080p60-" + std::to_string(seconds) + "s.mp4";
    if (!std::filesystem::exists(clip)) {
        std::printf("making %s\n", clip.c_str());
        const Run made = program({"ffmpeg",   "-v",
                                  "error",    "-y",
                                  "-f",       "lavfi",
                                  "-i",       "testsrc2=size=1920x1080:rate=60",
                                  "-t",       std::to_string(seconds),
                                  "-c:v",     "libx264",
                                  "-preset",  "veryfast",
                                  "-g",       "60",
                                  "-bf",      "2",
                                  "-pix_fmt", "yuv420p",
                                  clip});
        if (!made.ok) {
            std::fprintf(stderr, "cannot make the clip with the ffmpeg program\n");
            return 1;
        }
    }
    auto probe = KestMediaProbe::open(clip);
    if (!probe) {
        std::fprintf(stderr, "cannot open %s\n", clip.c_str());
        return 1;
    }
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
        const Run o = inChild([&] {
            const auto t0 = Clock::now();
            auto src = KestFrameSource::open(probe, {0, 0, KestPixelFormat::Yuv420p, 0});
            for (int64_t i = 0; i < frames; ++i) {
                if (!src || !src->frameAt(i))
                    return -2.0;
            }
            return since(t0);
        });
        const Run p = program({"ffmpeg", "-v", "error", "-threads", "0", "-i", clip, "-map", "0:v",
                               "-f", "null", "-"});
        if (!oursSeq.ok || (o.ok && o.seconds < oursSeq.seconds))
            oursSeq = o;
        if (!peerSeq.ok || (p.ok && p.seconds < peerSeq.seconds))
            peerSeq = p;
    }
    line("KestFrameSource (yuv420p)", oursSeq);
    line("ffmpeg -f null", peerSeq);
    const Run oursRgba = inChild([&] {
        const auto t0 = Clock::now();
        auto src = KestFrameSource::open(probe, {0, 0, KestPixelFormat::Rgba, 0});
        for (int64_t i = 0; i < frames; ++i) {
            if (!src || !src->frameAt(i))
                return -2.0;
        }
        return since(t0);
    });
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
    const Run oursWarm = inChild([&] {
        auto src = KestFrameSource::open(probe, {0, 0, KestPixelFormat::Yuv420p, 0});
        if (!src)
            return -2.0;
        const auto t0 = Clock::now();
        for (int64_t w : wanted) {
            if (!src->frameAt(w))
                return -2.0;
        }
        return since(t0) / seeks;
    });
    const Run oursCold = inChild([&] {
        const auto t0 = Clock::now();
        for (int64_t w : wanted) {
            auto src = KestFrameSource::open(clip, {0, 0, KestPixelFormat::Yuv420p, 0});
            if (!src || !src->frameAt(w))
                return -2.0;
        }
        return since(t0) / seeks;
    });
    double peerTotal = 0;
    long peerPeak = 0;
    bool peerOk = true;
    for (int64_t w : wanted) {
        char ts[32];
        std::snprintf(ts, sizeof ts, "%.6f", double(w) / fps);
        const Run r = program({"ffmpeg", "-v", "error", "-threads", "0", "-ss", ts, "-i", clip,
                               "-map", "0:v", "-frames:v", "1", "-f", "null", "-"});
        peerTotal += r.seconds;
        peerPeak = std::max(peerPeak, r.peakKiB);
        peerOk = peerOk && r.ok;
    }
    const Run peerStart = best(
        [&] {
            return program({"ffmpeg", "-v", "error", "-threads", "0", "-i", clip, "-map", "0:v",
                            "-frames:v", "1", "-f", "null", "-"});
        },
        3);
    Run peerSeek{peerTotal / seeks, peerPeak, peerOk};
    line("KestFrameSource, open source", oursWarm, "per frame");
    line("KestFrameSource, open per frame", oursCold, "per frame");
    line("ffmpeg -ss T -frames:v 1", peerSeek, "per frame");
    line("ffmpeg first frame (start-up)", peerStart);
    std::printf("  latency ffmpeg/ours: %.2f warm, %.2f cold; minus ffmpeg start-up: %.2f warm\n",
                peerSeek.seconds / oursWarm.seconds, peerSeek.seconds / oursCold.seconds,
                (peerSeek.seconds - peerStart.seconds) / oursWarm.seconds);

    // 3. The whole clip backwards.
    std::printf("\nreverse of %lld frames\n", (long long)frames);
    const Run oursRev = inChild([&] {
        const auto t0 = Clock::now();
        KestReverseReader::Options o;
        o.format = KestPixelFormat::Yuv420p;
        auto reader = KestReverseReader::open(probe, 0, frames - 1, o);
        if (!reader)
            return -2.0;
        int64_t expected = frames - 1;
        while (KestVideoFramePtr f = reader->next()) {
            if (f->index() != expected--)
                return -2.0;
        }
        return expected == -1 ? since(t0) : -2.0;
    });
    const Run peerRev = program({"ffmpeg", "-v", "error", "-threads", "0", "-i", clip, "-map",
                                 "0:v", "-vf", "reverse", "-f", "null", "-"});
    line("KestReverseReader (window 64)", oursRev);
    line("ffmpeg -vf reverse", peerRev);
    std::printf("  peak memory ours/ffmpeg: %.3f (aim < 0.1); time ours/ffmpeg: %.2f\n",
                double(oursRev.peakKiB) / double(peerRev.peakKiB),
                oursRev.seconds / peerRev.seconds);
    return oursSeq.ok && peerSeq.ok && oursRev.ok && peerRev.ok ? 0 : 1;
}
