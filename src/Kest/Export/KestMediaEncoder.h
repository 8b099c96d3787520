#pragma once

// The engine's media encoder (IKestFactory::CreateMediaEncoder): writes a timeline with its
// marks, freezes and effects rendered (KestRenderer, marks always applied) to a movie file.
//
// Settings come from its property set (the KestKey::Codec keys, read at Start): container and
// codecs by four-character code ("MP4 "/"KMP4"/"MOV "/"KMOV" with "H264"/"K264" and "AAC ", or
// "WMV " with "WMV2" and "WMA2"; an unwritten code means MP4/H264/AAC), output size (0: the
// timeline's render size; odd sides are rounded down to even, as 4:2:0 needs), frame rate (0:
// the timeline's), bit rates, and audio rate and channels (0: the source's; a source without
// audio gives no audio track; more than two channels are mixed to two; AAC takes one of its
// standard rates, else 48 kHz).
//
// Timing: the output lasts as long as the rendered timeline. Output frame i shows rendered
// frame floor(i x renderRate / outputRate), so another rate drops or repeats frames. A picture
// of other proportions than the output is fitted inside it with black bars. Stabilisation uses
// the motion analysis of the timeline state (the pre-render's); when it is missing or does not
// cover every source frame, an analysis pass over the source (KestMotionDetector) runs first
// and hands its result to the state, and progress gives that pass its first 30 %.
//
// Pipeline (every queue bounded; a full queue makes its producer wait, so the encoder sets
// the pace): a render thread (decode, time map; KestRenderer) makes the pictures, in the form
// the effects need but unprocessed. While no effect needs RGBA they stay 4:2:0 from the decoder
// on (scaled by swscale only when the fitted size differs from the source's; lens, denoise and
// vignette run in 4:2:0): when they fill the output and no effect applies, the render thread
// hands them on as they are, without a copy. Otherwise it deals them in turn to the conversion
// workers (exportWorkers below; one picture waits for each), which apply the effects, each on
// its own copy of the effects as Start read them, lens template and LUT table included (they keep
// nothing from frame to frame, so the pixels are those of one instance going through the frames
// in order; edits and file changes after Start reach none of them, nor does the renderer take a
// new snapshot after the analysis pass; a filter graph that cannot be built is tried once more on
// a fresh copy, then fails the encoding rather than write a frame without its effects), and put
// the pictures into reused 4:2:0 frames with their black bars (RGBA converted, 4:2:0 copied or
// shared). A collecting thread puts the frames back in order and adds the audio, rendered a
// second at a time, and the writer thread encodes and muxes (KestMovieWriter). The file is
// written under a temporary name beside the output and renamed over it when complete; a failure
// or Stop removes it, and so does a process ending at once (KestOutputFiles). A failed write
// into the file (disk full, file-size limit) fails the encoding at once.
//
// Callbacks (engine threads): state Encoding when the work starts and after Resume, progress
// 0..10000 as output frames are written (10000 only once the file is complete), then exactly
// one of Completed or Failed. Nothing after Stop has returned.
//
// Threads: the interface methods on one thread at a time (the tool's main thread).

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Export/KestMovieWriter.h"
#include "Kest/Runtime/IKestMediaEncoder.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestObject.h"
#include "Kest/Runtime/KestPropertyStore.h"
#include "Kest/Runtime/KestRenderLimits.h"

namespace kest {

// Output frame picking: how many output frames a rendered timeline of `renderFrames` at
// `renderRate` gives at `outputRate` (its duration rounded up to whole output frames), and
// which rendered frame output frame `outputFrame` shows.
int64_t outputFrameCount(int64_t renderFrames, KestRational renderRate, KestRational outputRate);
int64_t renderFrameForOutput(int64_t outputFrame, KestRational renderRate, KestRational outputRate);
// The exact rate for a frame rate given as a float: the NTSC rates (n x 1000/1001) and whole
// rates when the float is one of them to six decimals, else the float to 1/1000.
KestRational frameRateFromFloat(float fps);

// Conversion workers: pictures become encoder frames (RGBA -> 4:2:0, or 4:2:0 placed in its
// bars) side by side on this many threads.
inline constexpr int kExportConvertWorkers = 2;
// With effects the workers apply them too, each on its own filter graph, which keeps tables and
// frames the size of the picture (about 110 MiB at 1080p; the lens correction's maps alone are
// 16 bytes a pixel) beside its pictures in flight, while the writer's encoder costs the same
// for one worker or four. So at most kExportEffectWorkers, and their pictures together no
// larger than kExportEffectWorkerPixels (two at 1080p, one above): the memory of an export
// with effects then stays near that of one filter chain (bench/README.md, KestEffectsBench).
inline constexpr int kExportEffectWorkers = 4;
inline constexpr int64_t kExportEffectWorkerPixels = int64_t(2) * 1920 * 1080;
// The conversion workers of an export: `requested` when above 0; else kExportConvertWorkers,
// or with effects one for every two of `cores`, between kExportConvertWorkers and
// kExportEffectWorkers, then no more than kExportEffectWorkerPixels allows for pictures of
// size `picture`, and one at least.
int exportWorkers(int requested, bool effects, int cores, KestSize picture);

class KestMediaEncoder final : public KestObject<IKestMediaEncoder> {
  public:
    // Frames waiting for the writer: enough to carry it over an uneven frame; each one is a
    // picture in memory.
    static constexpr int kQueueFrames = 4;

    KestMediaEncoder();

    HRESULT SetSource(IKestTimelineBase* timeline, MediaEncoderCallback callback,
                      void* context) override;
    HRESULT SetOutputFile(const wchar_t* path) override;
    HRESULT Start() override;
    HRESULT Pause() override;
    HRESULT Resume() override;
    HRESULT Stop() override;

    // Conversion workers of the next Start (0, the default: exportWorkers' choice). The output
    // does not depend on it.
    void setWorkers(int workers) { workers_ = std::max(0, workers); }

    // The settings Start would use now, or nothing when they cannot be honoured.
    bool settingsForStart(KestMovieSettings* settings) const;

  protected:
    ~KestMediaEncoder() override;
    HRESULT queryOther(REFIID iid, void** object) override;

  private:
    class Job;
    void endJob();
    bool settingsFrom(const std::shared_ptr<KestTimelineState>& state,
                      KestMovieSettings* settings) const;

    mutable std::mutex mutex_;
    KestComPtr<KestPropertyStore> properties_;
    KestComPtr<IKestTimelineBase> timeline_;
    std::shared_ptr<KestTimelineState> state_;
    MediaEncoderCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::string outputPath_;
    std::unique_ptr<Job> job_;
    int workers_ = 0;
};

}  // namespace kest
