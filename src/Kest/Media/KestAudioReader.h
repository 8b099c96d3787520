#pragma once

// Decoded audio of a source frame range, interleaved, at a chosen rate, channel count and sample
// format (resampled as needed), for the player and the encoder.
//
// Source frame n covers the samples [s(n), s(n + 1)) with s(n) = round(n / frameRate x
// sampleRate), counted from the clip's first video picture; so consecutive ranges join without
// gap or overlap, and a range always gives exactly s(last + 1) - s(first) samples per channel.
// Where the file has no audio for part of the range (before the audio starts, after it ends, a
// cut-off file) the samples are silence.
//
// Thread contract: as KestFrameSource (one consumer, one thread at a time).

#include <cstdint>
#include <memory>
#include <vector>

#include "Kest/Media/KestMediaProbe.h"

enum class KestSampleFormat { Float, S16 };

class KestAudioReader {
  public:
    struct Options {
        int sampleRate = 0;  // 0: the source's
        int channels = 0;    // 0: the source's
        KestSampleFormat format = KestSampleFormat::Float;
    };

    // Null when the probe has no audio or its decoder cannot be opened.
    static std::unique_ptr<KestAudioReader> open(std::shared_ptr<const KestMediaProbe> probe,
                                                 const Options& options);
    ~KestAudioReader();
    KestAudioReader(const KestAudioReader&) = delete;
    KestAudioReader& operator=(const KestAudioReader&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    KestSampleFormat format() const { return options_.format; }

    // First sample (per channel) of source frame `frame`.
    int64_t sampleOfFrame(int64_t frame) const;

    // Interleaved samples of source frames [first, last] (clipped to the clip), in the
    // reader's format: bytes, sample frames x channels x (4 for Float, 2 for S16). Reading the
    // range that follows the previous one continues without a seek. Empty for an empty range.
    std::vector<uint8_t> read(int64_t first, int64_t last);

  private:
    struct State;
    KestAudioReader();
    bool seekTo(int64_t sample);
    bool decodeMore();

    std::shared_ptr<const KestMediaProbe> probe_;
    std::unique_ptr<State> s_;
    Options options_;
    int sampleRate_ = 0;
    int channels_ = 0;
};
