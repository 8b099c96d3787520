#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "support/HangGuard.h"

// Runs `body` in a child process so that a reader fault shows as a failed outcome instead of
// stalling or exhausting the test run. The outcome is what `body` returns (0..99), or
// kGrewTooMuch when the child's peak memory grew by more than `maxGrowthKiB`, or kDidNotFinish
// when it crashed or ran past `seconds` (a loop; by default the hang guard of real work).
namespace boundedrun {

inline constexpr int kGrewTooMuch = 100;
inline constexpr int kDidNotFinish = 101;

inline int outcome(const std::function<int()>& body, long maxGrowthKiB = 16 * 1024,
                   unsigned seconds = unsigned(
                       std::chrono::duration_cast<std::chrono::seconds>(kHangGuard).count())) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const int result = body();
        getrusage(RUSAGE_SELF, &after);
        _exit(after.ru_maxrss - before.ru_maxrss > maxGrowthKiB ? kGrewTooMuch : result);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return kDidNotFinish;
    return WIFEXITED(status) ? WEXITSTATUS(status) : kDidNotFinish;
}

}  // namespace boundedrun
