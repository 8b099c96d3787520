#pragma once

// The correction stabilisation applies to each frame of a clip, from the clip's motion analysis
// (KestMotionAnalysis.h) and the level (0..100):
// - the camera path (position and turn of the content) is smoothed over +/- 0.5 s * level/100
//   of the source (a hand shakes at the same frequencies whatever the camera's frame rate), with
//   a Gaussian whose standard deviation is half that; past the clip's ends the path continues
//   as its mirror through the end frame, so a steady pan keeps its pace to the last frame; the
//   frame is moved from its own place on the path onto the smooth one, turn included, so the
//   intended move is kept and the shake goes;
// - the picture is magnified about its centre by the clip's zoom: the smallest that hides the
//   edge on every frame of the clip's correction, turn included, and at most 1/(1 - 2m),
//   m = 0.10 * level/100 per side; where a frame's correction needs more than that, it is held
//   inside it, so no edge ever shows: the turn first (within what the zoom allows with no
//   shift), then the shift, each axis on its own;
// - level 0, no analysis, a clip with nothing to correct or a frame the analysis does not
//   cover: no correction and no zoom.
//
// The warp maps a source point p to c + zoom * (R(angle) (p - c) + shift), c the picture's
// centre, R turning clockwise on screen (y down).
//
// Threads: any; a plan is immutable once made, and may be shared.

#include <cstdint>
#include <vector>

namespace kest {

struct KestMotionAnalysis;

inline constexpr double kStabilizationMaxSeconds = 0.5;  // window each side, level 100
inline constexpr double kStabilizationMaxMargin = 0.10;  // of the picture per side, level 100

struct KestStabilization {
    double angle = 0;   // radians, clockwise positive
    double shiftX = 0;  // pixels of the picture, before the zoom
    double shiftY = 0;
    double zoom = 1;

    bool isIdentity() const { return angle == 0 && shiftX == 0 && shiftY == 0 && zoom == 1; }
};

// Every frame's correction at one level, and the zoom they share: made once for an analysis
// and a level (its cost grows with the frames times the window), then read per frame.
class KestStabilizationPlan {
  public:
    KestStabilizationPlan() = default;  // corrects nothing
    KestStabilizationPlan(const KestMotionAnalysis& motion, int level);

    int level() const { return level_; }
    // The smoothing window's half width, in source frames.
    int radius() const { return radius_; }
    // The clip's magnification: 1 when nothing is corrected.
    double zoom() const { return zoom_; }
    // The correction of source frame `frame` in a picture of `width` x `height` (the analysed
    // picture's proportions, any size).
    KestStabilization at(int64_t frame, int width, int height) const;

  private:
    struct Correction {
        double turn = 0;  // radians
        double x = 0;     // shift in the analysed picture's pixels
        double y = 0;
        double placeX = 0;  // the frame's place on the path, the same pixels
        double placeY = 0;
    };
    std::vector<Correction> corrections_;  // index: source frame; empty: nothing to correct
    int level_ = 0;
    int radius_ = 0;
    double zoom_ = 1;
    double width_ = 0;  // the analysed picture
    double height_ = 0;
};

// One frame's correction through a plan made for it alone: for one-off reads; a renderer keeps
// a plan.
KestStabilization stabilizationFor(const KestMotionAnalysis& motion, int64_t frame, int level,
                                   int width, int height);

}  // namespace kest
