/*
 * Tests KestAudioStretch. chainFor splits a tempo into factors, each within 0.5..2, whose product
 * is the tempo, and stretch maps interleaved float frames to exactly the requested number of
 * output frames while keeping the pitch. The checks use a synthetic sine at kRate, whose pitch is
 * estimated by counting rising zero crossings.
 */
#include "Kest/Edit/KestAudioStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace kest;

namespace {

constexpr int kRate = 48000;

std::vector<float> sine(double hz, int frames, int channels) {
    // The same 0.5-amplitude sine goes into every channel of each interleaved frame.
    std::vector<float> s(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * channels + c] = float(0.5 * std::sin(2 * M_PI * hz * i / kRate));
    return s;
}

// Rising zero crossings per second of channel 0 over the middle half (away from the ends).
double frequency(const std::vector<float>& s, int channels) {
    const size_t frames = s.size() / channels;
    // For one second at 48000 frames, the middle half is 24000 frames; about 220 crossings of a
    // 440 Hz tone give 220 * 48000 / 24000 = 440.
    const size_t from = frames / 4, to = frames * 3 / 4;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (s[(i - 1) * channels] < 0 && s[i * channels] >= 0)
            ++crossings;
    return crossings * double(kRate) / double(to - from);
}

}  // namespace

TEST(KestAudioStretch, ChainKeepsEveryFactorInAtempoComfortRange) {
    // Tempos outside 0.5..2 need several factors, and both ends of the range are included.
    for (double tempo : {0.1, 0.3, 0.5, 1.0, 1.5, 2.0, 2.9, 7.0, 20.0}) {
        auto chain = KestAudioStretch::chainFor(tempo);
        double product = std::accumulate(chain.begin(), chain.end(), 1.0, std::multiplies<>());
        EXPECT_NEAR(product, tempo, 1e-9) << tempo;
        for (double f : chain) {
            EXPECT_GE(f, 0.5) << tempo;
            EXPECT_LE(f, 2.0) << tempo;
        }
    }
}

// Speed changes keep the pitch and give exactly the asked length.
TEST(KestAudioStretch, StretchKeepsPitchAndLength) {
    const int channels = 2, in = kRate;  // one second of 440 Hz
    const auto source = sine(440, in, channels);
    for (double speed : {0.1, 0.5, 2.9, 20.0}) {
        // The output length is the input divided by the speed: 480000 frames at speed 0.1, and
        // 2400 at speed 20.
        const int out = int(std::lround(in / speed));
        auto result = KestAudioStretch::stretch(source.data(), in, out, channels, kRate);
        ASSERT_EQ(result.size(), size_t(out) * channels) << speed;
        // Outputs under a tenth of a second hold too few cycles to count reliably, so only speed
        // 20 (2400 frames) skips the pitch check.
        if (out >= kRate / 10) {
            EXPECT_NEAR(frequency(result, channels), 440, 15) << speed;
        }
        double energy = 0;
        for (float v : result)
            energy += v * v;
        EXPECT_GT(energy / result.size(), 0.05) << speed;  // not silence (a 0.5 sine gives 0.125)
    }
    // Equal lengths return the input unchanged bit for bit, and an output of zero frames is empty.
    auto same = KestAudioStretch::stretch(source.data(), in, in, channels, kRate);
    EXPECT_EQ(same, source);
    EXPECT_TRUE(KestAudioStretch::stretch(source.data(), in, 0, channels, kRate).empty());
}
