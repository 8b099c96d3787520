#pragma once

// The effects stage: repair (lens correction, stabilisation, denoise), light room (brightness,
// contrast, saturation, temperature, tint, vignette) and the 3D LUT, applied to one picture.
//
// Order: stabilisation (our own warp, it needs the frame number), then one libavfilter graph
// (lens correction, denoise, brightness/contrast, saturation/temperature/tint, vignette), then
// the LUT (our own trilinear apply on the RGBA result, KestCubeLUTParser.h). The graph works in
// RGB except for the denoise, which runs in full-range 4:4:4 YUV.
//
// Scales (all monotone; every value is clamped to its range first; the neutral value adds no
// filter; parameters are relative to the picture, so the look does not depend on render size,
// except the denoise, which smooths pixel neighbourhoods at every size):
// - lens: KestLensTemplate.h; the level 0..100 scales k1, k2 and zoom-1. Level 0 or no readable
//   template: nothing.                                      -> lenscorrection (+crop/pad, scale)
// - stabilisation, level 0..100: moves each frame from the analysed camera path
//   (KestMotionAnalysis.h) onto its smoothed path, shift and turn, inside a zoom margin that
//   never shows (KestStabilization.h). Without analysis: nothing.
// - denoise, level 0..100: spatial-only hqdn3d, luma strength 20 * level/100, chroma 15 *
//   level/100 (no temporal part: frames are not always rendered in order).         -> hqdn3d
// - brightness b -100..100: offset 0.25 * 255 * b/100 on each channel.              -> lutrgb
// - contrast c -100..100: factor 2^(c/100), 0.5..2, about mid-grey.                 -> lutrgb
// - saturation s -100..100: factor 1 + s/100 (0 grey .. 2) about the Rec.601 luma.
// - temperature T 3000..15180, 11500 neutral: warmth w = (T-11500)/3680 above 11500,
//   (T-11500)/8500 below (so -1..1, the colour panel's slider position / 100); red gain
//   1 + 0.15w, blue gain 1 - 0.15w: higher is warmer.
// - tint t -100..100: green gain 1 - 0.10 t/100, red and blue gains + 0.05 t/100: positive is
//   magenta, negative green.      (saturation, temperature, tint: one colorchannelmixer matrix)
// - vignette v -100..100: positive darkens the corners, negative lightens them; lens angle
//   |v|/100 * pi/4 (vignette filter, distances relative to the picture size).    -> vignette
// - LUT: applied when switched on and a table parsed; an unreadable file is refused and the
//   previous table kept.
// - defog: values are kept for reading back; no filter (nothing in the tool shows it).
//
// Render mode 0 shows the result; mode 1 shows the unprocessed picture on the left half (columns
// below width/2) and the result on the right half; other modes count as 0.
//
// The graph is rebuilt only when its description (from the values), the picture size or the
// pixel format changes; it runs with up to 4 slice threads, and the LUT and the warp run in
// bands of rows on several threads (setRowThreads). Nothing keeps state from one picture to
// the next (the denoise has no temporal part), so separate instances may process the frames of
// one clip side by side in any order and give the same pixels. Pictures are KestPicture (RGBA), or
// 4:2:0 frames (KestVideoFrame, Yuv420p) while no stage needs RGBA (needsRgba()): lens
// correction, denoise and vignette then run on the frame's own planes, so a 4:2:0 pipeline
// (the export) converts nothing. The denoise then smooths the subsampled chroma as it is, and the
// vignette works on full-range values (a range change on each side), as it does on RGB; the
// look matches the RGBA one within a few levels.
//
// Threads: any thread; public methods lock, so the main thread may set values while a render
// thread applies them (a frame being processed finishes with the values it started with).

#include <cstdint>
#include <memory>
#include <string>

#include "Kest/Media/KestPicture.h"
#include "Kest/Media/KestVideoFrame.h"

namespace kest {

struct KestMotionAnalysis;
struct KestLut3D;
struct KestEffectSettings;

struct KestRepairValues {
    bool lensEnabled = false;
    std::string lensTemplatePath;
    int lensLevel = 100;
    bool stabilizationEnabled = false;
    int stabilizationLevel = 50;
    bool denoiseEnabled = false;
    int denoiseLevel = 50;
    bool defogEnabled = false;
    int defogLevel = 50;
    bool operator==(const KestRepairValues&) const = default;
};

struct KestLightRoomValues {
    static constexpr int kNeutralTemperature = 11500;
    static constexpr int kMinTemperature = 3000;
    static constexpr int kMaxTemperature = 15180;

    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int temperature = kNeutralTemperature;
    int tint = 0;
    int vignette = 0;
    bool lutEnabled = false;  // the 3D LUT stage switch
    bool operator==(const KestLightRoomValues&) const = default;
};

class KestEffects {
  public:
    KestEffects();
    ~KestEffects();
    KestEffects(const KestEffects&) = delete;
    KestEffects& operator=(const KestEffects&) = delete;

    // False when lens correction is on with a template that cannot be read (the values are
    // kept; the lens correction then does nothing).
    bool setRepair(const KestRepairValues& values);
    KestRepairValues repair() const;

    void setLightRoom(const KestLightRoomValues& values);
    KestLightRoomValues lightRoom() const;

    // Parses a .cube or .3dl file; on failure keeps the previous table and returns false. An
    // empty path removes the table.
    bool setLutFile(const std::string& path, std::string* error = nullptr);
    // A table parsed elsewhere (the LUT facet parses once; every renderer shares it); null
    // removes the table. `path` is what lutFile() answers.
    void setLut(std::shared_ptr<const KestLut3D> table, const std::string& path);
    std::string lutFile() const;

    // All values at once, from a timeline's settings (the LUT table shared, not parsed again).
    void configure(const KestEffectSettings& settings);
    // A new instance with this one's values, lens template, LUT table, motion analysis and row
    // threads, and no graph: nothing is read from disk, so every copy applies exactly what this
    // instance held when it was made (the export's workers each take one).
    std::unique_ptr<KestEffects> sameSettings() const;

    void setRenderMode(int mode);
    int renderMode() const;

    void setMotionAnalysis(std::shared_ptr<const KestMotionAnalysis> analysis);

    // True when apply() would leave every picture as it is.
    bool isNeutral() const;
    // True when a stage that works on RGBA only is on: stabilisation, the LUT, brightness,
    // contrast, saturation, temperature or tint. Otherwise 4:2:0 frames can be processed.
    bool needsRgba() const;

    // Applies the effects in place to the picture of source frame `sourceFrame`. On a graph
    // failure the picture is left unprocessed and false is returned.
    bool apply(KestPicture& picture, int64_t sourceFrame);
    // The same on a 4:2:0 frame while needsRgba() is false: `frame` becomes the processed frame
    // (a new one; the frame given is never written). False, `frame` unchanged, on a graph failure
    // or when a stage needs RGBA.
    bool apply(KestVideoFramePtr& frame);

    // Threads over rows for our own stages (the LUT, the stabilisation warp); 0: one per core,
    // at most 8. The pixels do not depend on it. Pipelines that already run several pictures at
    // once (the export's workers) give fewer.
    void setRowThreads(int threads);

    // How many times a filter graph was built (diagnostics and tests).
    int graphBuildCount() const;
    // Tests: the next `count` graph builds of any instance fail, as when the process has no
    // thread or memory to spare for one.
    static void failGraphBuildsForTesting(int count);

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kest
