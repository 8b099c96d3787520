#pragma once

#include <cstdint>

// The freeze duration as the time-entry control shows it, hh:mm:ss:ff, and its exact frame
// count at the clip's frame rate r: whole seconds S = hh * 3600 + mm * 60 + ss start at frame
// round(S * r), and ff counts frames from there. Reading digits and writing a length go through
// frame counts only (never through truncated milliseconds), so shown digits read back as the
// length they were made from at every rate, 29.97 and 59.94 included. Pure.
struct FreezeDurationDigits {
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
    int64_t frames = 0;

    // The whole frame rate the control counts the frames digits with: r to the nearest whole
    // number (30 at 29.97), so that one second's frames fit below the carry. 0 for r below 0.5.
    static int64_t controlFrameRate(double rate);
    // The digits of `length` frames: the most whole seconds whose first frame is not after the
    // length, and the frames left over. Without a positive rate every frame is in ff; a negative
    // length gives zeros.
    static FreezeDurationDigits fromLength(int64_t length, double rate);
    // round(S * r) + ff; without a positive rate, ff alone.
    int64_t length(double rate) const;
};
