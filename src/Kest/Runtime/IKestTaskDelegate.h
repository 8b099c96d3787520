#pragma once

#include "Kest/Runtime/KestUnknown.h"

// States a task reports through IKestTaskDelegate::OnStatus.
enum enumTaskState : int32_t {
    TaskState_Idle = 0,      // set up, not started (not reported by OnStatus)
    TaskState_Progress = 1,  // value: progress in percent, 0 .. 100
    TaskState_Paused = 2,    // value: progress in percent when paused
    TaskState_Stopped = 3,   // value: 0; stopped by Stop before the end
    TaskState_Finished = 4,  // value: 100; nothing is left to do
    TaskState_Failed = 5,    // value: an enumTaskFailure; the task cannot go on
};

// Why a task failed: the value of a TaskState_Failed report.
enum enumTaskFailure : uint32_t {
    TaskFailure_Unknown = 0,
    TaskFailure_Write = 1,  // its file could not be made, written or finished (disk full, a
                            // file-size limit, a folder that cannot be written)
    TaskFailure_Read = 2,   // the clip could not be opened or one of its frames read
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
