#pragma once

// Sound output for the player through Qt Multimedia, and the playback clock while it plays: the
// time of the samples the device has actually played, less its buffer. The player writes rendered
// samples into a bounded queue (kKestAudioQueueSeconds); the device pulls them on its own thread;
// when the queue runs dry the device gets silence and the clock stands still, so video waits for
// audio rather than running ahead.
//
// Thread contract: open() and the destructor on the player's engine thread; write(),
// freeFrames(), restart() and playedSeconds() on that thread; the observer is called on the
// audio thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kest {

inline constexpr double kKestAudioQueueSeconds = 0.25;

class KestAudioOutput {
  public:
    // Block of 16-bit interleaved samples about to be played, with the rendered sample index of
    // its first sample.
    using Observer = std::function<void(const int16_t*, int32_t frames, int32_t channels, int64_t)>;

    // Null when there is no output device or it refuses the format.
    static std::unique_ptr<KestAudioOutput> open(int sampleRate, int channels, Observer observer);
    static bool deviceAvailable();
    ~KestAudioOutput();

    // Drops what is queued; the clock reads 0 and the next sample written is rendered sample
    // `firstSample`.
    void restart(int64_t firstSample);
    int64_t freeFrames() const;
    // Interleaved floats, at most freeFrames() sample frames (the rest is dropped).
    void write(const std::vector<float>& samples);
    double playedSeconds() const;

  private:
    struct Impl;
    explicit KestAudioOutput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

}  // namespace kest
