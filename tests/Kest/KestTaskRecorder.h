#pragma once

// A task delegate that records every report of an engine task (a pre-render), for tests to wait
// on. Waits are hang guards only.

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/KestObject.h"
#include "support/HangGuard.h"

struct TaskReport {
    enumTaskState state;
    uint32_t value;
};

class RecordingTaskDelegate final : public KestObject<IKestTaskDelegate> {
  public:
    HRESULT OnRuning(void*) override { return S_OK; }
    HRESULT OnStatus(enumTaskState state, uint32_t value, void*) override {
        if (onReport)
            onReport(state, value);
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back({state, value});
        changed.notify_all();
        return S_OK;
    }
    // Waits for a report of `state`.
    bool waitFor(enumTaskState state) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] {
            return std::any_of(reports.begin(), reports.end(),
                               [&](const TaskReport& r) { return r.state == state; });
        });
    }
    // Waits for the first report that is not progress and answers its state (Finished, Stopped,
    // Failed); Idle when none came.
    enumTaskState waitForEnd() {
        std::unique_lock<std::mutex> lock(mutex);
        enumTaskState end = TaskState_Idle;
        changed.wait_for(lock, kHangGuard, [&] {
            for (const TaskReport& r : reports)
                if (r.state != TaskState_Progress) {
                    end = r.state;
                    return true;
                }
            return false;
        });
        return end;
    }
    std::vector<TaskReport> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }

    std::function<void(enumTaskState, uint32_t)> onReport;  // on the task's thread
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TaskReport> reports;
};
