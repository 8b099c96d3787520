#pragma once

#include <functional>

// What must be undone when the process ends at once: the link's death ends it with _exit, so no
// destructor runs and no thread is joined, and a file being written (an export's unfinished
// output) would stay behind. Any thread.
namespace ProcessEnd {

// Adds a step that runSteps() runs; steps run in the order they were added.
void addStep(std::function<void()> step);
// Runs every step: the process is about to end. A step must not call addStep.
void runSteps();

}  // namespace ProcessEnd
