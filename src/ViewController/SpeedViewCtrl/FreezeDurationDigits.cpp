/*
 * Converts a frame count to hh:mm:ss:ff digits and back, where whole second S starts at frame
 * llround(S * rate) and ff counts on from there.
 */
#include "ViewController/SpeedViewCtrl/FreezeDurationDigits.h"

#include <cmath>

namespace {

// The first frame of whole second `s` at `rate`.
int64_t secondStart(int64_t s, double rate) {
    return std::llround(static_cast<double>(s) * rate);
}

}  // namespace

int64_t FreezeDurationDigits::controlFrameRate(double rate) {
    return rate >= 0.5 ? std::llround(rate) : 0;
}

FreezeDurationDigits FreezeDurationDigits::fromLength(int64_t length, double rate) {
    FreezeDurationDigits d;
    if (length <= 0)
        return d;
    if (!(rate > 0)) {
        d.frames = length;
        return d;
    }
    // The floor guess is corrected both ways. For 30 frames at 29.97, s starts at 1; second 2
    // starts at frame 60, after 30, so s stays 1 and ff is 0.
    auto s = static_cast<int64_t>(std::floor(static_cast<double>(length) / rate));
    while (secondStart(s + 1, rate) <= length)
        ++s;
    while (s > 0 && secondStart(s, rate) > length)
        --s;
    d.frames = length - secondStart(s, rate);
    d.hours = s / 3600;
    d.minutes = s % 3600 / 60;
    d.seconds = s % 60;
    return d;
}

int64_t FreezeDurationDigits::length(double rate) const {
    if (!(rate > 0))
        return frames;
    return secondStart(hours * 3600 + minutes * 60 + seconds, rate) + frames;
}
