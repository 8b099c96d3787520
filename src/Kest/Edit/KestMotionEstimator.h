#pragma once

// Finds the camera path for stabilisation (KestMotionAnalysis.h) from the luma of consecutive
// frames, fed in source order: each frame is reduced to a small grid and matched against the
// previous one over shifts of up to kKestMotionSearch cells (a whole-grid block match), giving
// the content's move between the two; positions add the moves up. Rotation is not estimated
// (angle 0): the stabilisation then corrects shake by translation only.
//
// Thread contract: one owner, one thread at a time.

#include <cstdint>
#include <vector>

#include "Kest/Edit/KestMotionAnalysis.h"

namespace kest {

inline constexpr int kKestMotionGridWidth = 96;
inline constexpr int kKestMotionGridHeight = 54;
inline constexpr int kKestMotionSearch = 6;

class KestMotionEstimator {
  public:
    // The next frame's luma plane (8-bit, `stride` bytes per row).
    void addFrame(const uint8_t* luma, int stride, int width, int height);
    const KestMotionAnalysis& analysis() const { return analysis_; }
    KestMotionAnalysis take() { return std::move(analysis_); }

  private:
    std::vector<float> previous_;
    KestMotionAnalysis analysis_;
};

}  // namespace kest
