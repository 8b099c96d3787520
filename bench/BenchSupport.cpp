/*
 * Runs each benchmark side in a forked child and collects its wall time, peak resident memory, CPU
 * time and exit status through one shared wait4 helper. Every fork path flushes stdout first and
 * stamps the clock just before forking. A child that times itself sends a fixed-size ChildReport
 * back through a pipe. The ffmpeg helpers build clips once in the work folder and probe them. The
 * engine helpers block the calling thread on a condition variable until a task or encoder callback
 * reports that it has ended.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Kest/Export/KestMovieWriter.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Runtime/IKestMediaEncoder.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/IKestTaskDelegate.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestKey.h"
#include "Kest/Runtime/KestObject.h"

namespace bench {

namespace {

// Waits for the child `pid` started at t0; its wall time, peak memory, CPU time and exit.
Run waitFor(pid_t pid, Clock::time_point t0) {
    int status = 0;
    rusage ru{};
    // A failed wait4 yields a default Run, so ok is false and every figure is zero.
    if (wait4(pid, &status, 0, &ru) != pid)
        return {};
    Run r;
    // t0 is taken before the fork, so this includes the fork and the child's start-up.
    r.seconds = since(t0);
    // Linux reports ru_maxrss in kilobytes, matching peakKiB.
    r.peakKiB = ru.ru_maxrss;
    // Seconds and microseconds are summed separately; e.g. user 1.8 s plus system 0.4 s gives 1 +
    // 0 + (800000 + 400000) / 1e6 = 2.2.
    r.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // A child killed by a signal is not WIFEXITED, so it counts as failed.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

}  // namespace

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void keepFaster(Run& best, const Run& r) {
    // A failed best is replaced by any run, even another failed one, but a failed r never replaces
    // a successful best.
    if (!best.ok || (r.ok && r.seconds < best.seconds))
        best = r;
}

Run bothPasses(const Run& first, const Run& second) {
    Run both;
    both.ok = first.ok && second.ok;
    both.seconds = first.seconds + second.seconds;
    both.cpuSeconds = first.cpuSeconds + second.cpuSeconds;
    // The passes run one after the other, so the peak is the larger one, not the sum.
    both.peakKiB = std::max(first.peakKiB, second.peakKiB);
    return both;
}

Run inChild(const std::function<bool()>& work) {
    std::fflush(stdout);  // or the child prints the parent's buffer again
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0)
        _exit(work() ? 0 : 2);
    return waitFor(pid, t0);
}

Run timedInChild(const std::function<ChildReport()>& work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    std::fflush(stdout);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        const ChildReport report = work();
        // The report goes as raw bytes; the parent reads it as the same struct from the same
        // binary.
        const bool sent = write(fds[1], &report, sizeof report) == sizeof report;
        // A short write or a negative seconds field makes the exit status 2, so the parent's ok
        // turns false.
        _exit(sent && report.seconds >= 0 ? 0 : 2);
    }
    // The parent closes its write end, so a child that dies without writing gives read an end of
    // file instead of blocking forever.
    close(fds[1]);
    ChildReport report;
    // Anything but a full struct counts as not received.
    const bool got = read(fds[0], &report, sizeof report) == sizeof report;
    close(fds[0]);
    Run r = waitFor(pid, t0);
    // Without a valid self-timed figure, the parent's wall time from waitFor stays.
    if (got && report.seconds >= 0)
        r.seconds = report.seconds;
    // These are copied even without a report; when no bytes arrived they keep ChildReport's
    // defaults.
    r.count = report.count;
    std::copy(std::begin(report.figures), std::end(report.figures), std::begin(r.figures));
    // Success needs both a clean exit and a complete report.
    r.ok = r.ok && got;
    return r;
}

Run runProgram(const std::vector<std::string>& argv, const std::string& errorFile) {
    if (argv.empty())
        return {};
    // Everything the child needs is made before the fork: between fork and exec only calls that
    // are safe in a copy of a threaded process.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        // If /dev/null cannot be opened, the child keeps the parent's standard output.
        if (devNull >= 0)
            dup2(devNull, STDOUT_FILENO);
        if (!errorFile.empty()) {
            const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Status 126 marks an error file that could not be opened, before any exec.
            if (errors < 0)
                _exit(126);
            dup2(errors, STDERR_FILENO);
        }
        execvp(args[0], args.data());
        // Only reached when execvp fails, e.g. the program is not on the PATH.
        _exit(127);
    }
    return waitFor(pid, t0);
}

Run runFfmpeg(const std::vector<std::string>& args) {
    // `-v error` comes before the caller's arguments, so it is a global option.
    std::vector<std::string> argv = {"ffmpeg", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

bool makeClipOnce(const std::string& clip, const std::vector<std::string>& args) {
    // An existing file is used as it is; its contents are not checked.
    if (std::filesystem::exists(clip))
        return true;
    std::printf("making %s\n", clip.c_str());
    std::vector<std::string> all = {"-y"};
    all.insert(all.end(), args.begin(), args.end());
    // The clip path goes last, as ffmpeg's output.
    all.push_back(clip);
    if (!runFfmpeg(all).ok) {
        std::fprintf(stderr, "cannot make the clip with the ffmpeg program\n");
        return false;
    }
    return true;
}

std::shared_ptr<const KestMediaProbe> makeAndProbeClip(const std::string& clip,
                                                       const std::vector<std::string>& args) {
    if (!makeClipOnce(clip, args))
        return nullptr;
    auto probe = KestMediaProbe::open(clip);
    if (!probe)
        std::fprintf(stderr, "cannot open %s\n", clip.c_str());
    return probe;
}

std::shared_ptr<const KestMediaProbe> makeExportSourceClip(const std::string& work, int seconds,
                                                           const ExportPicture& picture) {
    // E.g. work "/tmp/w", 10 seconds and kExport1080p60 give "/tmp/w/export-1080p60-10s.mp4".
    const std::string clip =
        work + "/export-" + picture.name + "-" + std::to_string(seconds) + "s.mp4";
    const std::string size = std::to_string(picture.width) + "x" + std::to_string(picture.height);
    const std::string fps = std::to_string(picture.fps);
    // `-g` set to the frame rate puts a keyframe every second, e.g. every 60 frames at 60 fps.
    return makeAndProbeClip(clip, {"-f",       "lavfi",
                                   "-i",       "testsrc2=size=" + size + ":rate=" + fps,
                                   "-f",       "lavfi",
                                   "-i",       "sine=frequency=1000:sample_rate=48000",
                                   "-t",       std::to_string(seconds),
                                   "-ac",      "2",
                                   "-c:v",     "libx264",
                                   "-preset",  "veryfast",
                                   "-g",       fps,
                                   "-bf",      "2",
                                   "-pix_fmt", "yuv420p",
                                   "-c:a",     "aac",
                                   "-b:a",     "128k"});
}

std::string tempWorkFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    // create_directories throws std::filesystem::filesystem_error when it fails.
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string workFolder(int argc, char** argv, const std::string& defaultName) {
    const char* given = optionValue(argc, argv, "--work");
    if (!given)
        return tempWorkFolder(defaultName);
    std::filesystem::create_directories(given);
    return given;
}

const char* optionValue(int argc, char** argv, const char* name) {
    const char* value = nullptr;
    // Only pairs starting at odd indices are matched and the last match wins; e.g. `--runs 3
    // --runs 5` gives "5". A trailing lone argument is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], name))
            value = argv[i + 1];
    }
    return value;
}

int intOption(int argc, char** argv, const char* name, int fallback) {
    const char* value = optionValue(argc, argv, name);
    // atoi turns a non-numeric value into 0 rather than the fallback.
    return value ? std::atoi(value) : fallback;
}

namespace {

// Wakes the waiting thread when the task has ended, however it ended.
class WaitingDelegate final : public KestObject<IKestTaskDelegate> {
  public:
    HRESULT OnRuning(void*) override { return S_OK; }
    HRESULT OnStatus(enumTaskState state, uint32_t, void*) override {
        // Status may arrive on another thread; states other than the three end states are ignored.
        std::lock_guard<std::mutex> lock(mutex_);
        if (state == TaskState_Finished || state == TaskState_Failed ||
            state == TaskState_Stopped) {
            done_ = true;
            ok_ = state == TaskState_Finished;
            cv_.notify_all();
        }
        return S_OK;
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers an end that was reported before wait began and any spurious wakeup.
        cv_.wait(lock, [&] { return done_; });
        return ok_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    bool ok_ = false;
};

}  // namespace

double runTaskToEnd(IKestTask* task) {
    if (!task)
        return -1;
    auto delegate = KestComPtr<WaitingDelegate>::adopt(new WaitingDelegate);
    // The delegate is installed before Start, so no end status can be missed.
    task->SetTaskDelegate(task->GetTaskID(), delegate.get(), nullptr);
    const Clock::time_point t0 = Clock::now();
    // If Start fails, wait is never called, so there is no wait for a status that will not come.
    const bool ok = task->Start() == S_OK && delegate->wait();
    const double seconds = since(t0);
    // Cleared before delegate is released, so the task stops referring to it.
    task->SetTaskDelegate(task->GetTaskID(), nullptr, nullptr);
    return ok ? seconds : -1;
}

namespace {

uint32_t fourCC(const char* s) {
    // Packs the first character into the low byte; e.g. "H264" gives 0x34363248.
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

}  // namespace

void setExportFormat(IKestProperties* p, const ExportPicture& picture) {
    p->SetInt(KestKey::Codec::kFourCC, int32_t(fourCC("MP4 ")));
    p->SetInt(KestKey::Codec::Video::kFourCC, int32_t(fourCC("H264")));
    p->SetInt(KestKey::Codec::Audio::kFourCC, int32_t(fourCC("AAC ")));
    p->SetInt(KestKey::Codec::Video::kWidth, picture.width);
    p->SetInt(KestKey::Codec::Video::kHeight, picture.height);
    p->SetFloat(KestKey::Codec::Video::kFrameRate, float(picture.fps));
    p->SetInt(KestKey::Codec::Video::kBitrate, picture.videoBitrate);
    p->SetInt(KestKey::Codec::Audio::kBitrate, kExportAudioBitrate);
    p->SetInt(KestKey::Codec::Audio::kSampleRate, 48000);
    p->SetInt(KestKey::Codec::Audio::kChannels, 2);
}

bool encodeToEnd(IKestMediaEncoder* encoder, IKestTimelineBase* timeline, const std::string& out) {
    struct End {
        std::mutex m;
        std::condition_variable cv;
        // -1 means the encoder has not ended; any later state value ends the wait.
        int32_t state = -1;
    } end;
    auto callback = [](KestEncoderCallbackType type, const KestEncoderCallbackData* data,
                       void* context) -> int32_t {
        auto* e = static_cast<End*>(context);
        // Progress callbacks and the Encoding state are ignored; any other state is taken as the
        // end.
        if (type == KestEncoderCallback_State && data->state != KestEncoderState_Encoding) {
            std::lock_guard lock(e->m);
            e->state = data->state;
            e->cv.notify_all();
        }
        return 0;
    };
    // Each byte becomes one wide character.
    const std::wstring wideOut(out.begin(), out.end());
    if (FAILED(encoder->SetSource(timeline, callback, &end)) ||
        FAILED(encoder->SetOutputFile(wideOut.c_str())) || FAILED(encoder->Start()))
        return false;
    std::unique_lock lock(end.m);
    // The predicate covers an end that was reported before the wait began.
    end.cv.wait(lock, [&] { return end.state >= 0; });
    return end.state == KestEncoderState_Completed;
}

std::vector<std::string> peerEncoderArgs(const ExportPicture& picture) {
    // Mirrors setExportFormat: the same video and audio bit rates, 48 kHz and two channels.
    return {"-c:v",       "libx264",
            "-preset",    kest::kKestX264Preset,
            "-profile:v", "high",
            "-b:v",       std::to_string(picture.videoBitrate),
            "-pix_fmt",   "yuv420p",
            "-c:a",       "aac",
            "-b:a",       std::to_string(kExportAudioBitrate),
            "-ar",        "48000",
            "-ac",        "2"};
}

}  // namespace bench
