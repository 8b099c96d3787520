#pragma once

#include <cstdint>

// Frame and time-stamp conversions for the tool, over the engine's exact conversions
// (KestRuntime.h): frame n at rate r starts at n / r seconds, rounded to the nearest 100-ns tick;
// a time stamp gives the nearest frame; frame -> time stamp -> frame gives the same frame.
// No state; any thread.
class KestCommonFunc {
  public:
    // Engine time stamp (100-ns ticks) of frame `frame` at `frameRate` fps; 0 for a rate of 0
    // or less.
    static int64_t frameNumberToPTS(int32_t frame, double frameRate);
    // The frame at time stamp `pts`, saturated to the 32-bit range; 0 for a rate of 0 or less.
    static int32_t PTSToFrameNumber(int64_t pts, double frameRate);
    // `pts` moved to the start of its nearest frame at `frameRate`.
    static int64_t modifyPTSWithFrameRate(double frameRate, int64_t pts);
};
