#pragma once

// The correction stabilisation applies to one frame, from the clip's motion analysis
// (KestMotionAnalysis.h) and the level (0..100):
// - the camera path (position and turn of the content) is smoothed over +/- round(30 *
//   level/100) frames with a Gaussian whose standard deviation is half that (past the clip's
//   ends the path continues as its mirror through the end frame, so a steady pan keeps its
//   pace to the last frame), and the frame is moved from its own place on the path onto the
//   smooth one, turn included, so the intended move is kept and the shake goes;
// - the picture is magnified by 1/(1 - 2m) about its centre, m = 0.10 * level/100 per side,
//   and the correction is held inside that margin, so no edge ever shows: the turn first
//   (within what the margin allows with no shift), then the shift, each axis on its own;
// - level 0, no analysis or a frame it does not cover: no correction and no zoom.
//
// The warp maps a source point p to c + zoom * (R(angle) (p - c) + shift), c the picture's
// centre, R turning clockwise on screen (y down).
//
// Threads: any; a pure function of its arguments.

#include <cstdint>

namespace kest {

struct KestMotionAnalysis;

inline constexpr int kStabilizationMaxRadius = 30;       // frames each side, at level 100
inline constexpr double kStabilizationMaxMargin = 0.10;  // of the picture per side, level 100

struct KestStabilization {
    double angle = 0;   // radians, clockwise positive
    double shiftX = 0;  // pixels of the picture, before the zoom
    double shiftY = 0;
    double zoom = 1;

    bool isIdentity() const { return angle == 0 && shiftX == 0 && shiftY == 0 && zoom == 1; }
};

KestStabilization stabilizationFor(const KestMotionAnalysis& motion, int64_t frame, int level,
                                   int width, int height);

}  // namespace kest
