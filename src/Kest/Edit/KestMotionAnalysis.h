#pragma once

// The motion of a clip's picture, one sample per source frame, as the pre-render analysis finds
// it; the stabilisation reads it. Positions are absolute (relative to frame 0) and independent
// of the picture size: dx and dy in fractions of the width and height (positive: the content
// moved right / down), angle in radians (positive: the content turned clockwise on screen).
// Without an analysis, or for a frame it does not cover, stabilisation changes nothing.

#include <cstdint>
#include <vector>

namespace kest {

struct KestMotionSample {
    double dx = 0;
    double dy = 0;
    double angle = 0;
};

struct KestMotionAnalysis {
    std::vector<KestMotionSample> frames;  // index: source frame
    // The analysed picture (its proportions, and the pixels the stabilisation's zoom is worked
    // out in); 0: unknown, taken as 1920 x 1080.
    int width = 0;
    int height = 0;
    // The source's frames per second (its average where the rate varies): the smoothing window
    // is set in seconds. 0: unknown, taken as 60.
    double framesPerSecond = 0;

    bool covers(int64_t frame) const {
        return frame >= 0 && frame < static_cast<int64_t>(frames.size());
    }
};

}  // namespace kest
