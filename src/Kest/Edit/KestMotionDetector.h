#pragma once

// Finds the camera path for stabilisation (KestMotionAnalysis.h) with vid.stab: a frame's local
// motions against an earlier frame (vsMotionDetection), turned into its shift and turn from that
// frame (vsMotionsToTransform), then composed into positions relative to frame 0.
//
// Frames are fed in source order at analysisSize() of the source: the pre-render and the
// export's analysis pass both analyse at that size, so the preview and the file are steadied
// alike. vid.stab matches its fields to the whole pixel of the picture it is given (then fits
// the frame's move to all of them), and the errors of the moves stay in the path as jitter that
// no smoothing removes, so a 1080p picture is analysed whole (at half size the jitter doubles).
//
// The clip is cut into runs of 8 frames, each led by the frame before it. A run's frames are
// measured from its lead (vid.stab's virtual tripod), so their errors do not add up along the
// run (chained frame to frame, they add up into a drift that smoothing lets through), only the
// leads' along the clip. A frame that the pace so far would carry past half of vid.stab's search
// from the reference (a fast pan: near the search's edge vid.stab loses the frame, or takes a
// repeating pattern one period off), or that is lost from it, or whose match most of vid.stab's
// fields do not agree on (a sudden jolt just past the search's edge, which vid.stab mostly takes
// a wrong match for rather than losing), is measured from the frame before, which then leads the
// rest of the run. Runs go side by side to the detector's workers, each with its own vid.stab
// state; a run's result depends on its frames alone, so the analysis is the same for any number
// of workers.
//
// A frame vid.stab cannot follow (no field with contrast: a flat picture; or no move that fits
// its fields: a cut to another scene) counts as no move, so the path never jumps.
//
// The result depends on the pictures alone: vid.stab's fit draws on the C library's shared
// random state, so every fit in the process runs under one lock from the same seed.
//
// Thread contract: one owner calls it, from one thread at a time; the workers are its own.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Kest/Edit/KestMotionAnalysis.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Runtime/KestUnknown.h"

namespace kest {

class KestMotionDetector {
  public:
    // The longer side of the analysed picture, at most (smaller sources are analysed as they
    // are).
    static constexpr int kAnalysisLongSide = 1920;
    // The size at which a source of `width` x `height` (as displayed) is analysed: its
    // proportions, even sides.
    static KestSize analysisSize(int width, int height);
    // A reader of `probe`'s frames as the detector takes them: at analysisSize(), 4:2:0. Null
    // when the decoder cannot be opened.
    static std::unique_ptr<KestFrameSource> openFrames(std::shared_ptr<const KestMediaProbe> probe);

    // `workers` detection threads; 0: one per core but one, at most 8. The result does not
    // depend on how many.
    explicit KestMotionDetector(int workers = 0);
    // Ends the workers; what they had not analysed is dropped.
    ~KestMotionDetector();
    KestMotionDetector(const KestMotionDetector&) = delete;
    KestMotionDetector& operator=(const KestMotionDetector&) = delete;

    // The next frame in source order (its luma plane is read), every frame the same size; kept
    // until analysed. Waits while the workers are a few runs behind, so a caller reading the
    // clip goes at the analysis's pace.
    void addFrame(KestVideoFramePtr frame);

    // Waits until every frame given is analysed; the analysis of all of them, at the frames'
    // size, for a source of `rate` frames per second (its average where it varies).
    KestMotionAnalysis take(KestRational rate);

    // A content move between two frames: turned by `turn` (radians, clockwise) about the
    // centre, then shifted by (x, y) analysed pixels.
    struct Move {
        double turn = 0;
        double x = 0;
        double y = 0;
    };

  private:
    struct Worker;
    void work(Worker& worker);
    void push(size_t worker, KestVideoFramePtr frame, int64_t index, bool measured);

    std::vector<std::unique_ptr<Worker>> workers_;
    int64_t count_ = 0;  // frames given (caller's thread)
    int width_ = 0;      // of the first frame (caller's thread)
    int height_ = 0;

    std::mutex mutex_;  // guards the workers' queues and what follows
    std::condition_variable changed_;
    std::vector<Move> moves_;  // index: frame; its move from its run's lead (frame 0: none)
    int64_t pending_ = 0;      // measured frames queued or being analysed
    bool stopping_ = false;
};

}  // namespace kest
