/*
 * Keeps a mutex-guarded list of callbacks; runSteps calls each non-empty one in order while
 * holding the lock.
 */
#include "Platform/ProcessEnd.h"

#include <mutex>
#include <vector>

namespace ProcessEnd {

namespace {

std::mutex g_mutex;
std::vector<std::function<void()>> g_steps;

}  // namespace

void addStep(std::function<void()> step) {
    std::lock_guard lock(g_mutex);
    g_steps.push_back(std::move(step));
}

void runSteps() {
    std::lock_guard lock(g_mutex);
    for (const auto& step : g_steps) {
        if (step)
            step();
    }
}

}  // namespace ProcessEnd
