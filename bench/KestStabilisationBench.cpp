// Stabilisation: the engine's export with only stabilisation on, beside the ffmpeg program's two
// vid.stab passes in the same run, over shaky clips whose camera path is known
// (tools/shaky-clip). Both sides' outputs and the source are measured with the same meter (the
// discs the scene carries), so the figures say how much shake each side leaves, whether a pan
// keeps its length and what the work costs.
//
// Clips, 1920x1080 (10 seconds by default), each made once in the work folder: at 60 fps
// "still" (a shake of +-30 px in x and +-20 px in y), "pan" (the same shake over a pan of 150 px
// across the clip) and "roll" (the same shake and +-1 degree of roll); at 120 fps "still120"
// (the shake of "still", the same in seconds).
// Ours: KestMediaEncoder with only the stabilisation stage on, at levels 50 and 100; the export
// runs its own analysis pass, so its time is the whole job (timed in the child from opening the
// clip to the encoder's end). Its zoom is the plan's for the analysis that export left in the
// timeline state. The peer: `vidstabdetect` over the clip, then `vidstabtransform` with the
// smoothing of the same window in seconds (15 and 30 frames beside levels 50 and 100 at 60 fps,
// 30 and 60 at 120 fps) and optzoom=1, every other option at its default, encoded with the
// settings of the export benchmarks; its time is both passes, its zoom the "Final zoom" it logs.
//
// Usage: KestStabilisationBench [--clip still|pan|roll|still120|all] [--seconds S] [--rounds N]
//                               [--work DIR]
//        KestStabilisationBench --self-check [--seconds S] [--work DIR]
// --self-check: the meter against the generated camera path, read at the clip's size and at half
// of it; exits with 1 when it misses by more than its stated precision.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Edit/KestStabilization.h"
#include "Kest/Export/KestMovieWriter.h"
#include "Kest/Factory/KestFactory.h"
#include "Kest/Runtime/IKestMediaEncoder.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/IKestRepair.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "ShakyClip.h"

namespace {

using bench::Run;

constexpr double kShakeX = 30;  // peak, pixels of the 1080p picture
constexpr double kShakeY = 20;
constexpr double kPanPixels = 150;  // over the whole "pan" clip, to the left
constexpr double kRollDegrees = 1;  // peak, "roll" clip

// Every clip is measured at this size: half the source's, as a viewer would judge the shake.
constexpr int kMeasureWidth = 960;
constexpr int kMeasureHeight = 540;

// What the meter reads to (self-check: at the measuring size; tools/shaky-clip). Shakes left
// that are both under it count as equal.
constexpr double kPrecisionPixels = 0.05;
constexpr double kPrecisionDegrees = 0.01;

constexpr double kPanTolerance = 0.05;  // of the source's pan length
// Ours may magnify this much more than the peer on a clip without roll: both hide the same
// shake, so a larger zoom would be picture given away.
constexpr double kZoomTolerance = 1.02;

struct ClipCase {
    const char* name;  // its --clip value
    double panPixels;
    double rollDegrees;
    const bench::ExportPicture& picture;  // the clip's size and rate, and the export's
};
constexpr ClipCase kCases[] = {
    {"still", 0, 0, bench::kExport1080p60},
    {"pan", kPanPixels, 0, bench::kExport1080p60},
    {"roll", 0, kRollDegrees, bench::kExport1080p60},
    {"still120", 0, 0, bench::kExport1080p120},
};

// Our level beside the peer's smoothing over the same window in seconds.
struct Pairing {
    int level;
    int smoothing;  // the peer's frames each side
};
Pairing pairing(int level, int fps) {
    return {level, int(std::lround(kest::kStabilizationMaxSeconds * level / 100.0 * fps))};
}
constexpr int kLevels[] = {50, 100};

shaky::ClipOptions clipOptions(const ClipCase& c, int seconds) {
    shaky::ClipOptions o;
    o.width = c.picture.width;
    o.height = c.picture.height;
    o.fps = c.picture.fps;
    o.frames = seconds * o.fps;
    o.shakeX = kShakeX;
    o.shakeY = kShakeY;
    o.rollDegrees = c.rollDegrees;
    o.panPerFrame = c.panPixels / o.frames;
    return o;
}

// Makes `clip` unless it exists, through a partial file, so that a run cut short leaves nothing
// that could be taken for the clip.
bool makeClipOnce(const shaky::ClipOptions& o, const std::string& clip) {
    if (std::filesystem::exists(clip))
        return true;
    std::printf("making %s\n", clip.c_str());
    const std::string partial = clip + ".part";
    if (!shaky::makeClip(o, partial))
        return false;
    std::error_code error;
    std::filesystem::rename(partial, clip, error);
    return !error;
}

// What our child reports besides its time, in ChildReport::figures.
constexpr int kOurZoom = 0;          // the plan's zoom for the export's analysis
constexpr int kOurZoomUnturned = 1;  // the same with the analysis' turn taken out
// What the peer's run reports, in Run::figures.
constexpr int kPeerZoom = 0;  // its "Final zoom" as a magnification; NaN when it logged none

// Our side, in a child: open, stabilisation alone at `level`, export, wait for the end; then the
// zoom of the analysis the export left in the timeline state (after the timing: the plan is made
// again here, which the export has already done once).
bench::ChildReport exportWithEngine(const std::string& clip, int level, const std::string& out,
                                    const bench::ExportPicture& picture) {
    const auto t0 = bench::Clock::now();
    kest::KestFactory factory;
    KestComPtr<IUnknown> made;
    const std::wstring wide(clip.begin(), clip.end());
    if (FAILED(factory.CreateTimeline(wide.c_str(), 0, made.put())))
        return {};
    auto timeline = made.queryInterface<IKestTimelineBase>();
    auto repair = timeline ? timeline.queryInterface<IKestRepair>() : nullptr;
    if (!repair || FAILED(repair->SetStageEnable(kKestRepairStage_Stabilization, true)) ||
        FAILED(repair->SetStabilityLevel(level)))
        return {};
    KestComPtr<IUnknown> encoderObject;
    if (FAILED(factory.CreateMediaEncoder(0, encoderObject.put())))
        return {};
    auto encoder = encoderObject.queryInterface<IKestMediaEncoder>();
    auto p = encoderObject.queryInterface<IKestProperties>();
    bench::setExportFormat(p.get(), picture);
    if (!bench::encodeToEnd(encoder.get(), timeline.get(), out))
        return {};
    bench::ChildReport r;
    r.seconds = bench::since(t0);
    const auto state = kest::timelineStateOf(timeline.get());
    const auto motion = state ? state->effects().motion : nullptr;
    if (!motion)
        return {};
    r.figures[kOurZoom] = kest::KestStabilizationPlan(*motion, level).zoom();
    kest::KestMotionAnalysis unturned = *motion;
    for (kest::KestMotionSample& sample : unturned.frames)
        sample.angle = 0;
    r.figures[kOurZoomUnturned] = kest::KestStabilizationPlan(unturned, level).zoom();
    return r;
}

// The magnification in the peer's log: vidstabtransform writes "Final zoom: <percent>" once it
// has worked out its optimal zoom. NaN when the log has no such line.
double peerZoomFromLog(const std::string& log) {
    std::FILE* f = std::fopen(log.c_str(), "r");
    if (!f)
        return NAN;
    double zoom = NAN;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        const char* at = std::strstr(line, "Final zoom:");
        double percent = 0;
        if (at && std::sscanf(at, "Final zoom: %lf", &percent) == 1)
            zoom = 1 + percent / 100;
    }
    std::fclose(f);
    return zoom;
}

// The peer's two passes, in one figure: wall and CPU time summed, peak the larger pass's; its
// zoom in figures[kPeerZoom]. The second pass logs at debug level (into `log`), where its zoom
// is written.
Run stabiliseWithFfmpeg(const std::string& clip, int smoothing, const std::string& transforms,
                        const std::string& out, const std::string& log,
                        const bench::ExportPicture& picture) {
    const Run detect = bench::runFfmpeg(
        {"-y", "-i", clip, "-vf", "vidstabdetect=result=" + transforms, "-f", "null", "-"});
    std::vector<std::string> args = {"ffmpeg",
                                     "-v",
                                     "debug",
                                     "-y",
                                     "-i",
                                     clip,
                                     "-vf",
                                     "vidstabtransform=input=" + transforms +
                                         ":smoothing=" + std::to_string(smoothing) + ":optzoom=1"};
    const std::vector<std::string> encoder = bench::peerEncoderArgs(picture);
    args.insert(args.end(), encoder.begin(), encoder.end());
    args.push_back(out);
    Run both = bench::bothPasses(detect, detect.ok ? bench::runProgram(args, log) : Run{});
    both.figures[kPeerZoom] = both.ok ? peerZoomFromLog(log) : NAN;
    return both;
}

// A clip as the meter reads it, in pixels of the 1080p picture.
struct Measure {
    bool ok = false;  // every frame followed
    // The shake left in source pixels: each side's picture magnification (each its own zoom)
    // taken out, as for the pan, so both sides are judged on the camera path they leave.
    // `screen` keeps it as the picture shows it.
    shaky::Shake shake;
    shaky::Shake screen;
    double pan = 0;
    double scale = 0;  // the meter's mean magnification: the zoom as the picture shows it
};

Measure measure(const std::string& clip, const shaky::ClipOptions& o) {
    Measure m;
    if (!std::filesystem::exists(clip))
        return m;
    const std::vector<shaky::Sample> path = shaky::measureClip(clip, kMeasureWidth, kMeasureHeight);
    if (path.size() != size_t(o.frames))
        return m;
    const double toSource = double(o.height) / kMeasureHeight;
    m.ok = true;
    m.screen = shaky::shakeLeft(path, o.fps);
    m.screen.x *= toSource;
    m.screen.y *= toSource;
    std::vector<shaky::Sample> unzoomed = path;
    for (shaky::Sample& sample : unzoomed) {
        sample.x /= sample.scale;
        sample.y /= sample.scale;
    }
    m.shake = shaky::shakeLeft(unzoomed, o.fps);
    m.shake.x *= toSource;
    m.shake.y *= toSource;
    m.pan = shaky::panLength(path, o.fps) * toSource;
    for (const shaky::Sample& sample : path)
        m.scale += sample.scale / double(path.size());
    return m;
}

// `zoom`: the side's own figure (0 for the source, NaN when the side gave none).
void row(const char* what, const Measure& m, double sourcePan, const Run* run, double zoom) {
    std::printf("  %-22s", what);
    if (zoom == 0)
        std::printf(" %7s", "-");
    else if (std::isnan(zoom))
        std::printf(" %7s", "none");
    else
        std::printf(" %7.4f", zoom);
    if (m.ok) {
        std::printf(" %7.4f %8.3f %8.3f %9.4f %8.3f %8.3f %9.2f", m.scale, m.shake.x, m.shake.y,
                    m.shake.degrees, m.screen.x, m.screen.y, m.pan);
        if (sourcePan != 0)
            std::printf(" %8.3f", m.pan / sourcePan);
        else
            std::printf(" %8s", "-");
    } else {
        std::printf(" %-52s", " measure failed: the discs were lost");
    }
    if (run) {
        if (run->ok)
            std::printf(" %8.2f %8.1f %7.0f", run->seconds, run->cpuSeconds, run->peakKiB / 1024.0);
        else
            std::printf("   FAILED");
    }
    std::printf("\n");
}

// "aim met" when ours is at most the peer's, or both within the meter's precision.
void shakeAim(const char* what, double ours, double peer, double precision, const char* unit) {
    const bool met = ours <= peer || (ours <= precision && peer <= precision);
    std::printf(
        "    %-16s ours %8.4f %s, peer %8.4f %s, ours/peer %6.3f   aim %s\n", what, ours, unit,
        peer, unit, peer > 0 ? ours / peer : 0.0,
        met ? (ours <= peer ? "met" : "met (both within the meter's precision)") : "missed");
}

// Our side beside the peer's for one pairing, against the aims.
void aims(const Pairing& p, const ClipCase& c, const Measure& source, const Measure& ours,
          const Run& oursRun, const Measure& peer, const Run& peerRun) {
    std::printf("  level %d beside smoothing %d:\n", p.level, p.smoothing);
    const double ourZoom = oursRun.figures[kOurZoom], peerZoom = peerRun.figures[kPeerZoom];
    if (!oursRun.ok || !peerRun.ok || std::isnan(peerZoom)) {
        std::printf("    zoom             cannot tell, %s\n",
                    !oursRun.ok   ? "our export failed"
                    : !peerRun.ok ? "the peer failed"
                                  : "the peer logged no \"Final zoom\"");
    } else if (c.rollDegrees == 0) {
        std::printf("    zoom             ours %.4f, peer %.4f, ours/peer %.4f   aim %s\n", ourZoom,
                    peerZoom, ourZoom / peerZoom,
                    ourZoom <= kZoomTolerance * peerZoom ? "met" : "missed");
    } else {
        // No aim here: ours also hides the corners the turn's correction uncovers, so what the
        // turn adds is reported instead.
        const double unturned = oursRun.figures[kOurZoomUnturned];
        std::printf(
            "    zoom             ours %.4f, peer %.4f, ours/peer %.4f; without the turn ours "
            "would be %.4f (ours/peer %.4f): the turn adds %.2f%%\n",
            ourZoom, peerZoom, ourZoom / peerZoom, unturned, unturned / peerZoom,
            100 * (ourZoom / unturned - 1));
    }
    if (!ours.ok || !peer.ok) {
        std::printf("    shake left and pan: cannot tell, the measure of %s failed\n",
                    !ours.ok && !peer.ok ? "both sides"
                    : !ours.ok           ? "ours"
                                         : "the peer's");
    } else {
        const double toSource = double(c.picture.height) / kMeasureHeight;
        shakeAim("shake left x", ours.shake.x, peer.shake.x, kPrecisionPixels * toSource, "px");
        shakeAim("shake left y", ours.shake.y, peer.shake.y, kPrecisionPixels * toSource, "px");
        shakeAim("roll left", ours.shake.degrees, peer.shake.degrees, kPrecisionDegrees, "deg");
    }
    if (c.panPixels == 0) {
        std::printf("    pan length       no pan in this clip\n");
    } else if (!ours.ok || !source.ok) {
        std::printf("    pan length       cannot tell, a measure failed\n");
    } else {
        const double share = ours.pan / source.pan;
        char peerShare[32] = "not measured";
        if (peer.ok)
            std::snprintf(peerShare, sizeof peerShare, "%.4f", peer.pan / source.pan);
        std::printf("    pan length       ours %.4f of the source's (peer %s)   aim %s\n", share,
                    peerShare, std::abs(share - 1) <= kPanTolerance ? "met" : "missed");
    }
    if (!oursRun.ok || !peerRun.ok) {
        std::printf("    time             cannot tell, %s failed\n",
                    !oursRun.ok ? "our export" : "the peer");
    } else {
        std::printf("    time             ours/peer %.3f (cpu %.3f, peak memory %.2f)   aim %s\n",
                    oursRun.seconds / peerRun.seconds, oursRun.cpuSeconds / peerRun.cpuSeconds,
                    double(oursRun.peakKiB) / double(std::max(1L, peerRun.peakKiB)),
                    oursRun.seconds <= peerRun.seconds ? "met" : "missed");
    }
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// One clip: rounds of every pairing, ours and the peer's alternating, then the measures and the
// table. False when a side failed or a measure was lost.
bool clipCase(const ClipCase& c, const std::string& work, int seconds, int rounds) {
    const shaky::ClipOptions o = clipOptions(c, seconds);
    const std::string stem = work + "/stab-" + c.name + "-" + std::to_string(seconds) + "s";
    const std::string source = stem + ".mp4";
    if (!makeClipOnce(o, source)) {
        std::fprintf(stderr, "cannot make %s\n", source.c_str());
        return false;
    }
    std::printf(
        "\nclip \"%s\": %dx%d, %d frames at %d fps; shake +-%.0f x +-%.0f px, pan %.0f px, roll "
        "+-%.1f deg; x264 preset %s, %.0f Mbit/s; %d cores usable\n",
        c.name, o.width, o.height, o.frames, o.fps, o.shakeX, o.shakeY, c.panPixels, c.rollDegrees,
        kest::kKestX264Preset, c.picture.videoBitrate / 1e6, kest::usableCores());

    std::vector<Pairing> pairings;
    for (const int level : kLevels)
        pairings.push_back(pairing(level, o.fps));
    std::vector<Run> bestOurs(pairings.size()), bestPeer(pairings.size());
    auto oursOut = [&](const Pairing& p) {
        return stem + "-ours-" + std::to_string(p.level) + ".mp4";
    };
    auto peerOut = [&](const Pairing& p) {
        return stem + "-peer-" + std::to_string(p.smoothing) + ".mp4";
    };
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < pairings.size(); ++i) {
            const Pairing& p = pairings[i];
            const Run o = bench::timedInChild(
                [&] { return exportWithEngine(source, p.level, oursOut(p), c.picture); });
            const std::string peerLog = stem + "-peer-" + std::to_string(p.smoothing) + ".log";
            const Run f = stabiliseWithFfmpeg(source, p.smoothing, stem + ".trf", peerOut(p),
                                              peerLog, c.picture);
            std::printf(
                "round %d: ours level %d %.2f s (cpu %.1f s, zoom %.4f)%s, ffmpeg smoothing %d "
                "%.2f s (cpu %.1f s, zoom %.4f)%s, load %.1f\n",
                round + 1, p.level, o.seconds, o.cpuSeconds, o.figures[kOurZoom],
                o.ok ? "" : " FAILED", p.smoothing, f.seconds, f.cpuSeconds, f.figures[kPeerZoom],
                f.ok ? "" : " FAILED", loadAverage());
            bench::keepFaster(bestOurs[i], o);
            bench::keepFaster(bestPeer[i], f);
        }
    }

    const Measure sourceMeasure = measure(source, o);
    std::vector<Measure> ours, peer;
    for (size_t i = 0; i < pairings.size(); ++i) {
        ours.push_back(bestOurs[i].ok ? measure(oursOut(pairings[i]), o) : Measure{});
        peer.push_back(bestPeer[i].ok ? measure(peerOut(pairings[i]), o) : Measure{});
    }
    std::printf(
        "\n\"%s\", measured at %dx%d, in pixels of the %dx%d picture (shake in source "
        "pixels, and as the picture shows it); times best of %d\n",
        c.name, kMeasureWidth, kMeasureHeight, o.width, o.height, rounds);
    // zoom: the side's own figure; seen: the meter's mean magnification of its picture.
    std::printf("  %-22s %7s %7s %8s %8s %9s %8s %8s %9s %8s %8s %8s %7s\n", "", "zoom", "seen",
                "shake x", "shake y", "roll deg", "shown x", "shown y", "pan px", "pan/src",
                "wall s", "cpu s", "MiB");
    // The share of the source's pan only where there is one: elsewhere the source's "pan" is
    // what is left of the shake in its first and last second.
    const double sourcePan = sourceMeasure.ok && c.panPixels != 0 ? sourceMeasure.pan : 0;
    row("source", sourceMeasure, sourcePan, nullptr, 0);
    bool ok = sourceMeasure.ok;
    for (size_t i = 0; i < pairings.size(); ++i) {
        const std::string oursName = "ours, level " + std::to_string(pairings[i].level);
        const std::string peerName = "ffmpeg, smoothing " + std::to_string(pairings[i].smoothing);
        row(oursName.c_str(), ours[i], sourcePan, &bestOurs[i],
            bestOurs[i].ok ? bestOurs[i].figures[kOurZoom] : NAN);
        row(peerName.c_str(), peer[i], sourcePan, &bestPeer[i],
            bestPeer[i].ok ? bestPeer[i].figures[kPeerZoom] : NAN);
        ok = ok && bestOurs[i].ok && bestPeer[i].ok && ours[i].ok && peer[i].ok;
    }
    for (size_t i = 0; i < pairings.size(); ++i)
        aims(pairings[i], c, sourceMeasure, ours[i], bestOurs[i], peer[i], bestPeer[i]);
    return ok;
}

// The meter against the generated path: a clip with shake, roll and pan, read at its own size
// and at half; then a flat clip, which has nothing to follow.
bool selfCheck(const std::string& work, int seconds) {
    shaky::ClipOptions o = clipOptions(kCases[1], seconds);
    o.rollDegrees = kRollDegrees;
    const std::string clip = work + "/self-check.mp4";
    std::vector<shaky::Sample> truth;
    const auto t0 = bench::Clock::now();
    if (!shaky::makeClip(o, clip, &truth))
        return false;
    std::printf(
        "self-check: %dx%d, %d frames at %d fps, made in %.1f s; shake +-%.0f x +-%.0f "
        "px, roll +-%.1f deg, pan %.0f px\n",
        o.width, o.height, o.frames, o.fps, bench::since(t0), o.shakeX, o.shakeY, o.rollDegrees,
        o.panPerFrame * o.frames);
    bool ok = true;
    for (const int divisor : {1, 2}) {
        const int w = o.width / divisor, h = o.height / divisor;
        const auto t1 = bench::Clock::now();
        const std::vector<shaky::Sample> path = shaky::measureClip(clip, w, h);
        const double took = bench::since(t1);
        if (path.size() != truth.size()) {
            std::printf("  read at %dx%d: lost after %zu of %zu frames   FAILED\n", w, h,
                        path.size(), truth.size());
            ok = false;
            continue;
        }
        const double f = 1.0 / divisor;
        double worstX = 0, worstY = 0, worstDegrees = 0, worstScale = 0, sumX = 0, sumY = 0;
        for (size_t i = 0; i < path.size(); ++i) {
            const double ex = path[i].x - truth[i].x * f;
            const double ey = path[i].y - truth[i].y * f;
            worstX = std::max(worstX, std::abs(ex));
            worstY = std::max(worstY, std::abs(ey));
            sumX += ex * ex;
            sumY += ey * ey;
            worstDegrees = std::max(
                worstDegrees, std::abs(path[i].angle - truth[i].angle) * 180 / std::numbers::pi);
            worstScale = std::max(worstScale, std::abs(path[i].scale - 1));
        }
        const bool met = worstX <= kPrecisionPixels && worstY <= kPrecisionPixels &&
                         worstDegrees <= kPrecisionDegrees;
        std::printf(
            "  read at %dx%d (%.1f s): worst x %.4f px, y %.4f px (rms %.4f, %.4f), angle %.5f "
            "deg, scale %.5f   %s\n",
            w, h, took, worstX, worstY, std::sqrt(sumX / path.size()),
            std::sqrt(sumY / path.size()), worstDegrees, worstScale, met ? "ok" : "FAILED");
        ok = ok && met;
    }
    shaky::ClipOptions flat = o;
    flat.flat = true;
    flat.frames = o.fps;
    const std::string flatClip = work + "/self-check-flat.mp4";
    const bool flatLost = shaky::makeClip(flat, flatClip) &&
                          shaky::measureClip(flatClip, kMeasureWidth, kMeasureHeight).empty();
    std::printf("  flat clip: %s\n", flatLost ? "no path, as nothing is there to follow   ok"
                                              : "a path read from nothing   FAILED");
    std::printf("self-check %s (precision %.2f px, %.2f deg)\n",
                ok && flatLost ? "passed" : "FAILED", kPrecisionPixels, kPrecisionDegrees);
    return ok && flatLost;
}

}  // namespace

int main(int argc, char** argv) {
    // --self-check takes no value: set it aside so that the other options stay in pairs.
    std::vector<char*> args;
    bool check = false;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && !std::strcmp(argv[i], "--self-check"))
            check = true;
        else
            args.push_back(argv[i]);
    }
    const int n = int(args.size());
    char** a = args.data();
    const std::string work = bench::workFolder(n, a, "kest-stabilisation-bench");
    const int seconds = std::max(2, bench::intOption(n, a, "--seconds", check ? 4 : 10));
    if (check)
        return selfCheck(work, seconds) ? 0 : 1;

    const char* given = bench::optionValue(n, a, "--clip");
    const std::string which = given ? given : "all";
    if (which != "all" && std::none_of(std::begin(kCases), std::end(kCases),
                                       [&](const ClipCase& c) { return which == c.name; })) {
        std::fprintf(stderr, "--clip takes still, pan, roll, still120 or all\n");
        return 2;
    }
    const int rounds = std::max(1, bench::intOption(n, a, "--rounds", 2));
    const auto t0 = bench::Clock::now();
    bool ok = true;
    for (const ClipCase& c : kCases) {
        if (which == "all" || which == c.name)
            ok = clipCase(c, work, seconds, rounds) && ok;
    }
    std::printf("\nwhole run: %.1f min\n", bench::since(t0) / 60);
    return ok ? 0 : 1;
}
