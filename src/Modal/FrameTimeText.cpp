#include "Modal/FrameTimeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDefaultFrameRate = 25;
// In frames: how far short of a frame's start a time, or a second's start, may fall from rounding.
constexpr double kFrameTolerance = 1e-3;

double usableRate(double frameRate) {
    return std::isfinite(frameRate) && frameRate > 0 ? frameRate : kDefaultFrameRate;
}

}  // namespace

QString frameTimeText(int64_t frame, double frameRate) {
    const double rate = usableRate(frameRate);
    frame = std::clamp<int64_t>(frame, 0, std::numeric_limits<int32_t>::max());
    // The second holding the frame's start, and that second's first frame.
    const auto second = int64_t(std::floor((double(frame) + kFrameTolerance) / rate));
    const auto first = int64_t(std::ceil(double(second) * rate - kFrameTolerance));
    const int64_t lastPlace = int64_t(std::ceil(rate - kFrameTolerance)) - 1;
    const auto place = std::clamp<int64_t>(frame - first, 0, std::max<int64_t>(0, lastPlace));
    return QString::asprintf("%02lld:%02lld:%02lld:%02lld", static_cast<long long>(second / 3600),
                             static_cast<long long>((second % 3600) / 60),
                             static_cast<long long>(second % 60), static_cast<long long>(place));
}

QString frameTimeTextOfTime(double seconds, double frameRate) {
    const double rate = usableRate(frameRate);
    const double frames = std::floor(seconds * rate + kFrameTolerance);
    if (!(frames > 0))  // also NaN
        return frameTimeText(0, rate);
    return frameTimeText(frames >= double(std::numeric_limits<int32_t>::max())
                             ? std::numeric_limits<int32_t>::max()
                             : int64_t(frames),
                         rate);
}
