#pragma once

// Pitch-keeping time stretch for the audio of speed-changed plays (KestTimeMap's audio pieces):
// a libavfilter atempo chain. Tempo = source duration / rendered duration (2 plays twice as
// fast). atempo works best between 0.5 and 2, so a tempo outside that range becomes a chain of
// factors 0.5 (or 2) and one remainder inside it; tempos are limited to 0.05..40 (the time map
// asks for 0.1..20).
//
// Samples are interleaved 32-bit float, `channels` per frame, at one sample rate.
//
// Threads: one instance per thread; not locked.

#include <memory>
#include <vector>

namespace kest {

class KestAudioStretch {
  public:
    KestAudioStretch(int channels, int sampleRate);
    ~KestAudioStretch();
    KestAudioStretch(const KestAudioStretch&) = delete;
    KestAudioStretch& operator=(const KestAudioStretch&) = delete;

    // Starts a new stream at `tempo`; false when the graph cannot be made.
    bool reset(double tempo);
    // Feeds source frames; false on a graph failure.
    bool push(const float* interleaved, int frames);
    // Ends the input: the rest of the output becomes available.
    bool finish();
    // Takes up to `maxFrames` stretched frames; answers how many were written.
    int pull(float* interleaved, int maxFrames);

    // The factors of the atempo chain for `tempo` (their product is the tempo).
    static std::vector<double> chainFor(double tempo);

    // One-shot: `inFrames` source frames stretched to exactly `outFrames` frames (the filter's
    // own length is trimmed or padded with silence at the end; at most a few milliseconds).
    // With equal lengths the samples are copied unchanged.
    static std::vector<float> stretch(const float* interleaved, int inFrames, int outFrames,
                                      int channels, int sampleRate);

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kest
