#pragma once

#include "Kest/Runtime/KestUnknown.h"

// States a task reports through IKestTaskDelegate::OnStatus.
enum enumTaskState : int32_t {
    TaskState_Idle = 0,      // set up, not started (not reported by OnStatus)
    TaskState_Progress = 1,  // value: progress in percent, 0 .. 100
    TaskState_Paused = 2,    // value: progress in percent when paused
    TaskState_Stopped = 3,   // value: 0; stopped by Stop before the end
    TaskState_Finished = 4,  // value: 100; nothing is left to do
    TaskState_Failed = 5,    // value: 0; the task cannot go on (e.g. the file went away)
};

// The callback object a task reports to (implemented by the tool). The task holds one
// reference to it from SetTaskDelegate until it is replaced or the task ends, and calls it on an
// engine thread; the implementation moves any work to the main thread and must not block.
class IKestTaskDelegate : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestTaskDelegate;

    // Called on the task's thread when it starts running. `context`: as given to
    // SetTaskDelegate. The answer is ignored.
    virtual HRESULT OnRuning(void* context) = 0;
    // A state change or progress report; see enumTaskState for `value`. The answer is ignored.
    virtual HRESULT OnStatus(enumTaskState state, uint32_t value, void* context) = 0;
};
