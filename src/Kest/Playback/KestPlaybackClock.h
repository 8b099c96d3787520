#pragma once

// The clock that paces playback when no audio device plays (audio is the clock otherwise,
// KestAudioOutput.h). Time is in seconds since the clock was last restarted.
//
// Thread contract: used only by the player's engine thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kest {

class KestPlaybackClock {
  public:
    virtual ~KestPlaybackClock() = default;
    // Starts counting from 0.
    virtual void restart() = 0;
    virtual double seconds() const = 0;
    // Waits, with `lock` held on entry and exit, until the clock reads `until` or `wake()` holds
    // (checked whenever `cv` is notified). True when the time was reached.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           double until, const std::function<bool()>& wake) = 0;
};

// Wall time from std::chrono::steady_clock.
class KestMonotonicClock final : public KestPlaybackClock {
  public:
    void restart() override;
    double seconds() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double until,
                   const std::function<bool()>& wake) override;

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A clock that jumps to each time waited for: playback runs as fast as frames render and no
// frame is ever late. For tests and for measuring render speed.
class KestSteppedClock final : public KestPlaybackClock {
  public:
    void restart() override { now_ = 0; }
    double seconds() const override { return now_; }
    bool waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, double until,
                   const std::function<bool()>& wake) override;

  private:
    double now_ = 0;
};

}  // namespace kest
