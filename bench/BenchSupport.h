// What every benchmark here needs to set one side beside the other: running a side in a child
// process (so its peak memory, ru_maxrss, is its own), timing, the ffmpeg program as the peer and
// the maker of source clips, the work folder and the command line.
//
// Thread contract: call from the benchmark's main thread. A child runs its work and exits without
// returning to the caller.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IKestMediaEncoder;
class IKestProperties;
class IKestTask;
class IKestTimelineBase;
class KestMediaProbe;

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds since t0.
double since(Clock::time_point t0);

// One side's run in a child process.
struct Run {
    double seconds = 0;      // wall time of the work (the child's own figure when it reports one)
    long peakKiB = 0;        // peak resident set of the child (ru_maxrss)
    double cpuSeconds = 0;   // user + system time of the child
    int count = 0;           // what the child reported counting (the benchmark says what)
    double figures[2] = {};  // what the child measured besides (the benchmark says what)
    bool ok = false;         // the child ran and exited with 0
};

// What a child that times itself reports: seconds < 0 means the work failed.
struct ChildReport {
    double seconds = -1;
    int count = 0;
    double figures[2] = {};
};

// Keeps the faster of `best` and `r` in `best`; a failed run only while nothing has succeeded.
void keepFaster(Run& best, const Run& r);

// Two passes run one after the other as one job: times summed, peak memory the larger pass's, ok
// when both were.
Run bothPasses(const Run& first, const Run& second);

// Runs `work` in a child process; seconds is the parent's wall time around it. ok when `work`
// answered true.
Run inChild(const std::function<bool()>& work);

// Runs `work` in a child process that times its own work and reports it through a pipe; seconds
// is the child's figure, or the parent's wall time when the child failed.
Run timedInChild(const std::function<ChildReport()>& work);

// Runs a program (looked up on the PATH) to its end, its standard output discarded; its standard
// error goes to the file `errorFile` (made or emptied) when one is given.
Run runProgram(const std::vector<std::string>& argv, const std::string& errorFile = {});

// Runs the ffmpeg program with `-v error` and `args`.
Run runFfmpeg(const std::vector<std::string>& args);

// Makes `clip` with the ffmpeg program unless it exists already: `ffmpeg -v error -y <args>
// <clip>`, saying so on the standard output. False (and a word on the standard error) when the
// program failed.
bool makeClipOnce(const std::string& clip, const std::vector<std::string>& args);

// makeClipOnce, then the clip probed; nullptr (and a word on the standard error) when either
// fails.
std::shared_ptr<const KestMediaProbe> makeAndProbeClip(const std::string& clip,
                                                       const std::vector<std::string>& args);

// The folder `name` in the temporary folder ($TMPDIR), made when missing.
std::string tempWorkFolder(const std::string& name);

// The folder given by `--work DIR`, or else `defaultName` in the temporary folder; made when
// missing.
std::string workFolder(int argc, char** argv, const std::string& defaultName);

// The value after `--name` on a command line of `--name value` pairs (the last one given), or
// nullptr.
const char* optionValue(int argc, char** argv, const char* name);
// The number after `--name` (atoi), or `fallback` when it is not given.
int intOption(int argc, char** argv, const char* name, int fallback);

// Starts the engine's task and waits for its end; seconds from the start to the end, or a
// negative value when there is no task, it did not start or it ended other than finished.
double runTaskToEnd(IKestTask* task);

// The export both sides of the export benchmarks make: MP4 with H.264 at the source's picture
// size and rate, and stereo 48 kHz AAC, at these bit rates.
constexpr int kExportVideoBitrate = 15'000'000;  // at 1080p60
constexpr int kExportAudioBitrate = 128'000;

// The picture of an export benchmark's source clip and of the export made from it.
struct ExportPicture {
    const char* name;  // in the clip's file name
    int width, height, fps;
    int videoBitrate;  // bits per second
};
inline constexpr ExportPicture kExport1080p60{"1080p60", 1920, 1080, 60, kExportVideoBitrate};
// Action-camera high frame rate: twice the frames of 1080p60, so twice the bit rate.
inline constexpr ExportPicture kExport1080p120{"1080p120", 1920, 1080, 120,
                                               2 * kExportVideoBitrate};
// Action-camera 4K: four times the pixels at half the rate, so twice the bit rate.
inline constexpr ExportPicture kExport2160p30{"2160p30", 3840, 2160, 30, 2 * kExportVideoBitrate};

// The export benchmarks' source: `seconds` of testsrc2 in H.264 with B-frames (a keyframe every
// second) and a stereo AAC tone, made once in `work` and probed; nullptr when either fails.
std::shared_ptr<const KestMediaProbe> makeExportSourceClip(
    const std::string& work, int seconds, const ExportPicture& picture = kExport1080p60);

void setExportFormat(IKestProperties* properties, const ExportPicture& picture = kExport1080p60);

// The ffmpeg program's output options for the export `picture` describes (libx264 at our preset,
// profile, the level x264 picks, as ours; 4:2:0; stereo 48 kHz AAC), each a separate argument.
std::vector<std::string> peerEncoderArgs(const ExportPicture& picture = kExport1080p60);

// Encodes `timeline` into `out` and waits for the end; true when the file is complete.
bool encodeToEnd(IKestMediaEncoder* encoder, IKestTimelineBase* timeline, const std::string& out);

}  // namespace bench
