#pragma once

// Changes the duration of interleaved float audio keeping its pitch (a libavfilter atempo
// chain), for the pieces of the time map that play at a speed other than 1.
//
// Thread contract: a free function over its arguments; any thread.

#include <cstdint>
#include <vector>

namespace kest {

// `input`: inFrames x channels interleaved floats. Answers exactly outFrames x channels floats:
// the input played at speed inFrames / outFrames with its pitch kept, padded with silence or cut
// where the filter's rounding leaves it a few samples off. Speeds outside what one atempo stage
// takes (0.5 .. 100) are split over several stages. When the filter cannot be set up the input
// is resampled by picking samples (pitch then changes) rather than failing.
std::vector<float> stretchKeepingPitch(const float* input, int64_t inFrames, int channels,
                                       int sampleRate, int64_t outFrames);

}  // namespace kest
