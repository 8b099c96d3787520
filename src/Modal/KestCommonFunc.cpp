/*
 * Forwards to the engine's frame and time-stamp conversions (KestRuntime.h), widening the frame to
 * 64 bits going in and saturating it coming out.
 */
#include "Modal/KestCommonFunc.h"

#include <algorithm>
#include <limits>

#include "Kest/Runtime/KestRuntime.h"

int64_t KestCommonFunc::frameNumberToPTS(int32_t frame, double frameRate) {
    return FrameNumberToPTS(static_cast<int64_t>(frame), frameRate);
}

int32_t KestCommonFunc::PTSToFrameNumber(int64_t pts, double frameRate) {
    const int64_t frame = ::PTSToFrameNumber(pts, frameRate);
    // Saturates rather than wraps: an engine frame of 3,000,000,000 comes back as 2,147,483,647.
    return static_cast<int32_t>(std::clamp<int64_t>(frame, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int64_t KestCommonFunc::modifyPTSWithFrameRate(double frameRate, int64_t pts) {
    return SortTimeByFrameRate(pts, frameRate);
}
