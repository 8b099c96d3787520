/*
 * The monotonic clock counts steady_clock time since start_ and blocks on the condition variable
 * until that deadline; the stepped clock never blocks, moving its own time to each deadline unless
 * `wake` already holds.
 */
#include "Kest/Playback/KestPlaybackClock.h"

namespace kest {

void KestMonotonicClock::restart() {
    start_ = std::chrono::steady_clock::now();
}

double KestMonotonicClock::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

bool KestMonotonicClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                   double until, const std::function<bool()>& wake) {
    const auto deadline = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(until));
    // wait_until with a predicate returns the predicate's value, so true only on timeout with
    // wake() false.
    return !cv.wait_until(lock, deadline, wake);
}

bool KestSteppedClock::waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&,
                                 double until, const std::function<bool()>& wake) {
    if (wake())
        return false;
    // Never moves backward when an earlier time is waited for.
    if (until > now_)
        now_ = until;
    return true;
}

}  // namespace kest
