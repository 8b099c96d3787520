// The engine with every effect on, beside the ffmpeg program doing comparable work in the same
// run, and the cost of one preview picture.
//
// Export: a 1080p60 clip (30 seconds) and a 4K clip at 30 fps (10 seconds), each with audio,
// lens correction (the shipped "Wide 170" template of its size at level 100), stabilisation
// (level 50, with its analysis pass), denoise (level 50), the six colour settings moved and a
// 33-point LUT, encoded to MP4 at the clip's size and rate with the export settings of
// KestExportBench. The peer runs vidstabdetect over the clip, then lenscorrection (the same k1,
// k2), vidstabtransform (smoothing 15), hqdn3d (spatial only, the same strengths), eq
// (brightness, contrast, saturation), colortemperature, vignette and lut3d (the same table),
// with the same encoder settings; its time is both passes together. Every run is its own child
// process, so each side's peak memory is its own.
//
// Preview: source frames of the 1080p clip rendered one after another at 640x360 through
// KestRenderer with every effect on (stabilisation has no analysis in a preview, as in the tool
// before its pre-render), beside the same frames without effects; the difference is the
// effects' own cost. Then each effect alone.
//
// Usage: KestEffectsBench [--picture 1080p|4k|both] [--seconds S] [--seconds-4k S] [--rounds N]
//                         [--frames N] [--export 0|1] [--workers N] [--work DIR]
// --picture: which exports run (both by default); the preview runs with the 1080p one.
// --workers: the encoder's conversion workers (0, the default: its own choice).

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Kest/Edit/KestLensTemplate.h"
#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Export/KestMediaEncoder.h"
#include "Kest/Export/KestMovieWriter.h"
#include "Kest/Factory/KestFactory.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Playback/KestRenderer.h"
#include "Kest/Runtime/IKestCubeLUT.h"
#include "Kest/Runtime/IKestLightRoomProcessor.h"
#include "Kest/Runtime/IKestRepair.h"

#ifndef ORVANE_BENCH_RESOURCES
#define ORVANE_BENCH_RESOURCES ""
#endif

namespace {

using bench::Run;

constexpr int kLensLevel = 100;
constexpr int kStabilityLevel = 50;
constexpr int kDenoiseLevel = 50;
constexpr int kBrightness = 10, kContrast = 20, kSaturation = 15, kTemperature = 13340, kTint = 10,
              kVignette = 30;

std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// A 33-point table (warm highlights, teal shadows).
bool writeLut(const std::string& path) {
    std::ofstream out(path);
    out << "LUT_3D_SIZE 33\n";
    auto clamp = [](double v) { return std::min(1.0, std::max(0.0, v)); };
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r) {
                const double R = r / 32.0, G = g / 32.0, B = b / 32.0;
                const double w = 0.2126 * R + 0.7152 * G + 0.0722 * B - 0.5;
                out << clamp(R + 0.18 * w) << ' ' << clamp(G + 0.02 * w) << ' '
                    << clamp(B - 0.20 * w) << '\n';
            }
    return bool(out);
}

// Which effects setEffects turns on.
enum Effect : unsigned {
    kLens = 1,
    kStabilisation = 2,
    kDenoise = 4,
    kColour = 8,
    kLut = 16,
    kEvery = 31,
};

// The effects in `mask` on a timeline through its facets, as the panels set them.
bool setEffects(IKestTimelineBase* timeline, const std::string& lens, const std::string& lut,
                unsigned mask = kEvery) {
    KestComPtr<IKestTimelineBase> t(timeline);
    auto repair = t.queryInterface<IKestRepair>();
    auto lightRoom = t.queryInterface<IKestLightRoomProcessor>();
    auto cube = lightRoom ? lightRoom.queryInterface<IKestCubeLUT>() : nullptr;
    if (!repair || !lightRoom || !cube)
        return false;
    repair->SetStageEnable(kKestRepairStage_LensCorrection, (mask & kLens) != 0);
    repair->SetLens(wide(lens).c_str(), kLensLevel);
    repair->SetStageEnable(kKestRepairStage_Stabilization, (mask & kStabilisation) != 0);
    repair->SetStabilityLevel(kStabilityLevel);
    repair->SetStageEnable(kKestRepairStage_Denoise, (mask & kDenoise) != 0);
    repair->SetDenoiseLevel(kDenoiseLevel);
    for (int32_t stage = 0; stage < 4; ++stage)
        lightRoom->SetStageEnable(stage, 1);
    if (mask & kColour) {
        lightRoom->SetBrightness(kBrightness);
        lightRoom->SetContrast(kContrast);
        lightRoom->SetSaturation(kSaturation);
        lightRoom->SetTemperature(kTemperature);
        lightRoom->SetTint(kTint);
        lightRoom->SetVignette(kVignette);
    }
    cube->SetEnable((mask & kLut) != 0);
    return SUCCEEDED(cube->SetLUT(wide(lut).c_str(), L"bench"));
}

KestComPtr<IKestTimelineBase> openTimeline(kest::KestFactory& factory, const std::string& clip) {
    KestComPtr<IUnknown> made;
    if (FAILED(factory.CreateTimeline(wide(clip).c_str(), 0, made.put())))
        return {};
    return made.queryInterface<IKestTimelineBase>();
}

int gWorkers = 0;  // --workers

// The load average over the last minute (the machine may be shared).
double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Our side: open, every effect, export, wait for the end.
bool exportWithEngine(const std::string& clip, const std::string& lens, const std::string& lut,
                      const bench::ExportPicture& picture, const std::string& out) {
    kest::KestFactory factory;
    auto timeline = openTimeline(factory, clip);
    if (!timeline || !setEffects(timeline.get(), lens, lut))
        return false;
    KestComPtr<IUnknown> encoderObject;
    if (FAILED(factory.CreateMediaEncoder(0, encoderObject.put())))
        return false;
    auto encoder = encoderObject.queryInterface<IKestMediaEncoder>();
    if (auto* engine = dynamic_cast<kest::KestMediaEncoder*>(encoder.get()))
        engine->setWorkers(gWorkers);
    auto p = encoderObject.queryInterface<IKestProperties>();
    bench::setExportFormat(p.get(), picture);
    return bench::encodeToEnd(encoder.get(), timeline.get(), out);
}

// The peer's two passes, timed together in one figure (CPU and peak memory: the larger pass's
// peak, the sum of CPU).
Run exportWithFfmpeg(const std::string& clip, const kest::KestLensTemplate& lens,
                     const std::string& lut, const bench::ExportPicture& picture,
                     const std::string& work, const std::string& out) {
    const std::string transforms = work + "/peer.trf";
    const Run detect =
        bench::runFfmpeg({"-y", "-i", clip, "-vf", "vidstabdetect=shakiness=5:result=" + transforms,
                          "-f", "null", "-"});
    const double level = kLensLevel / 100.0;
    const double warmth = (kTemperature - 11500) / 3680.0;
    char filters[1024];
    std::snprintf(filters, sizeof filters,
                  "lenscorrection=k1=%.4f:k2=%.4f,vidstabtransform=input=%s:smoothing=%d,"
                  "hqdn3d=luma_spatial=%.2f:chroma_spatial=%.2f:luma_tmp=0:chroma_tmp=0,"
                  "eq=brightness=%.3f:contrast=%.3f:saturation=%.3f,"
                  "colortemperature=temperature=%d,vignette=angle=%.4f,lut3d=file=%s",
                  lens.k1 * level, lens.k2 * level, transforms.c_str(),
                  int(std::lround(30 * kStabilityLevel / 100.0)), 20 * kDenoiseLevel / 100.0,
                  15 * kDenoiseLevel / 100.0, 0.25 * kBrightness / 100.0,
                  std::pow(2.0, kContrast / 100.0), 1 + kSaturation / 100.0,
                  int(6500 - 2000 * warmth), std::abs(kVignette) / 100.0 * M_PI / 4, lut.c_str());
    std::vector<std::string> args = {"-y", "-i", clip, "-vf", filters};
    const std::vector<std::string> encoder = bench::peerEncoderArgs(picture);
    args.insert(args.end(), encoder.begin(), encoder.end());
    args.push_back(out);
    return bench::bothPasses(detect, bench::runFfmpeg(args));
}

// Milliseconds per preview picture over `frames` source frames, effects on or off.
bench::ChildReport previewFrames(const std::string& clip, const std::string& lens,
                                 const std::string& lut, int frames, bool effects,
                                 unsigned mask = kEvery) {
    kest::KestFactory factory;
    auto timeline = openTimeline(factory, clip);
    if (!timeline || !setEffects(timeline.get(), lens, lut, mask))
        return {};
    auto state = kest::timelineStateOf(timeline.get());
    kest::KestRendererOptions o;
    o.outputSize = {640, 360};
    o.applyEffects = effects;
    kest::KestRenderer renderer(state, o);
    renderer.renderSourceFrame(0);  // graph built, decoder warm
    const auto t0 = bench::Clock::now();
    int rendered = 0;
    for (int f = 1; f <= frames; ++f)
        rendered += renderer.renderSourceFrame(f).picture ? 1 : 0;
    bench::ChildReport r;
    r.seconds = bench::since(t0);
    r.count = rendered;
    return r;
}

void line(const char* what, const Run& r, int64_t frames) {
    std::printf("  %-20s %7.2f s  %6.1f fps  cpu %6.1f s  peak %7.1f MiB %s\n", what, r.seconds,
                frames / r.seconds, r.cpuSeconds, r.peakKiB / 1024.0, r.ok ? "" : "FAILED");
}

// One export case: its source clip and lens template.
struct ExportCase {
    const char* option;  // its --picture value
    bench::ExportPicture picture;
    int seconds;
    const char* lensFile;  // in FishEyeTemplate/Wide 170/
};

// Rounds of the export with every effect, ours and the peer's alternating, best of each
// printed; false when a side failed or the case could not be set up.
bool exportCase(const ExportCase& c, const std::string& work, const std::string& lut, int rounds) {
    auto probe = bench::makeExportSourceClip(work, c.seconds, c.picture);
    if (!probe)
        return false;
    const std::string& clip = probe->path();
    const std::string lensPath =
        std::string(ORVANE_BENCH_RESOURCES) + "/FishEyeTemplate/Wide 170/" + c.lensFile;
    std::string error;
    const auto lens = kest::KestLensTemplate::load(lensPath, &error);
    if (!lens) {
        std::fprintf(stderr, "no lens template at %s: %s\n", lensPath.c_str(), error.c_str());
        return false;
    }
    const int64_t frames = probe->frameCount();
    std::printf(
        "\nclip: %dx%d, %lld frames at %lld/%lld fps; every effect on; x264 preset %s, "
        "%.0f Mbit/s; %u cores\n",
        probe->width(), probe->height(), (long long)frames, (long long)probe->frameRate().num,
        (long long)probe->frameRate().den, kest::kKestX264Preset, c.picture.videoBitrate / 1e6,
        std::thread::hardware_concurrency());

    // Alternating rounds, best of each: the machine may be shared.
    const std::string ours = work + "/effects-ours-" + c.picture.name + ".mp4";
    const std::string peer = work + "/effects-peer-" + c.picture.name + ".mp4";
    Run bestOurs, bestPeer;
    for (int round = 0; round < rounds; ++round) {
        const Run o =
            bench::inChild([&] { return exportWithEngine(clip, lensPath, lut, c.picture, ours); });
        const Run p = exportWithFfmpeg(clip, *lens, lut, c.picture, work, peer);
        std::printf(
            "round %d: ours %.2f s (cpu %.1f s, peak %.0f MiB), ffmpeg %.2f s (cpu %.1f s, peak "
            "%.0f MiB), load %.1f\n",
            round + 1, o.seconds, o.cpuSeconds, o.peakKiB / 1024.0, p.seconds, p.cpuSeconds,
            p.peakKiB / 1024.0, loadAverage());
        bench::keepFaster(bestOurs, o);
        bench::keepFaster(bestPeer, p);
    }
    std::printf("export %s with every effect, %lld frames (best of %d)\n", c.picture.name,
                (long long)frames, rounds);
    line("KestMediaEncoder", bestOurs, frames);
    line("ffmpeg program", bestPeer, frames);
    std::printf("  speed ours/ffmpeg: %.2f (aim >= 1); memory ours/ffmpeg: %.2f (aim <= 1.5)\n",
                bestPeer.seconds / bestOurs.seconds,
                double(bestOurs.peakKiB) / double(std::max(1L, bestPeer.peakKiB)));
    return bestOurs.ok && bestPeer.ok;
}

// The preview part over the 1080p clip; false when the preview with every effect failed.
bool previewCosts(const std::string& clip, const std::string& lensPath, const std::string& lut,
                  int previewCount, int rounds) {
    Run withEffects, without;
    for (int round = 0; round < rounds; ++round) {
        bench::keepFaster(withEffects, bench::timedInChild([&] {
                              return previewFrames(clip, lensPath, lut, previewCount, true);
                          }));
        bench::keepFaster(without, bench::timedInChild([&] {
                              return previewFrames(clip, lensPath, lut, previewCount, false);
                          }));
    }
    const double perFrame = 1000 * withEffects.seconds / std::max(1, withEffects.count);
    const double plain = 1000 * without.seconds / std::max(1, without.count);
    std::printf("\npreview picture at 640x360, %d frames (best of %d)\n", previewCount, rounds);
    std::printf("  every effect: %6.2f ms per picture (aim < 8)\n", perFrame);
    std::printf("  no effects:   %6.2f ms per picture (decode and scale)\n", plain);
    std::printf("  effects alone: %5.2f ms\n", perFrame - plain);
    // Each effect by itself, for whoever makes the engine faster.
    const std::pair<const char*, unsigned> alone[] = {
        {"lens", kLens}, {"denoise", kDenoise}, {"colour", kColour}, {"LUT", kLut}};
    for (const auto& [name, mask] : alone) {
        const Run r = bench::timedInChild(
            [&] { return previewFrames(clip, lensPath, lut, previewCount, true, mask); });
        std::printf("  %-8s alone: %6.2f ms per picture (%+.2f ms over no effects)\n", name,
                    1000 * r.seconds / std::max(1, r.count),
                    1000 * r.seconds / std::max(1, r.count) - plain);
    }
    return withEffects.ok;
}

}  // namespace

int main(int argc, char** argv) {
    const ExportCase cases[] = {
        {"1080p", bench::kExport1080p60, bench::intOption(argc, argv, "--seconds", 30),
         "wide170-1080p.lens"},
        {"4k", bench::kExport2160p30, bench::intOption(argc, argv, "--seconds-4k", 10),
         "wide170-2160p.lens"},
    };
    const char* given = bench::optionValue(argc, argv, "--picture");
    const std::string picture = given ? given : "both";
    if (picture != "1080p" && picture != "4k" && picture != "both") {
        std::fprintf(stderr, "--picture takes 1080p, 4k or both\n");
        return 2;
    }
    const int rounds = std::max(1, bench::intOption(argc, argv, "--rounds", 2));
    const int previewCount = std::max(10, bench::intOption(argc, argv, "--frames", 120));
    const bool doExport = bench::intOption(argc, argv, "--export", 1) != 0;
    gWorkers = std::max(0, bench::intOption(argc, argv, "--workers", 0));
    const std::string work = bench::workFolder(argc, argv, "kest-bench");
    const std::string lut = work + "/bench-33.cube";
    if (!writeLut(lut))
        return 1;

    bool ok = true;
    for (const ExportCase& c : cases) {
        if (doExport && (picture == "both" || picture == c.option))
            ok = exportCase(c, work, lut, rounds) && ok;
    }
    if (picture != "4k") {
        const ExportCase& hd = cases[0];
        auto probe = bench::makeExportSourceClip(work, hd.seconds, hd.picture);
        if (!probe)
            return 1;
        const std::string lensPath =
            std::string(ORVANE_BENCH_RESOURCES) + "/FishEyeTemplate/Wide 170/" + hd.lensFile;
        ok = previewCosts(probe->path(), lensPath, lut, previewCount, rounds) && ok;
    }
    return ok ? 0 : 1;
}
