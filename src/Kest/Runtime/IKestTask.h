#pragma once

#include "Kest/Runtime/IKestTaskDelegate.h"
#include "Kest/Runtime/KestUnknown.h"

// Values answered by IKestTask::GetState.
inline constexpr int32_t kKestTaskState_Done = 0;  // nothing is left to do
inline constexpr int32_t kKestTaskState_NotStarted = 1;
inline constexpr int32_t kKestTaskState_Running = 2;
inline constexpr int32_t kKestTaskState_Paused = 3;
inline constexpr int32_t kKestTaskState_Stopped = 4;  // stopped before the end; Start resumes
inline constexpr int32_t kKestTaskState_Failed = 5;   // until the next Start

// A timeline's pre-render task (queried from IKestTimelineBase): prepares the clip for smooth
// playback in the background on the engine's own thread. Operations: main thread; GetState any
// thread.
class IKestTask : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestTask;

    // Installs the delegate that receives OnStatus on an engine thread (null removes it). `id`
    // must be the value GetTaskID answers, else E_INVALIDARG. The task adds a reference to the
    // delegate and releases the previous one; it releases its delegate when the task ends.
    virtual HRESULT SetTaskDelegate(uint32_t id, IKestTaskDelegate* delegate, void* context) = 0;
    // This task's identifier, fixed for its life.
    virtual uint32_t GetTaskID() = 0;
    // Starts or continues the task in the background. S_FALSE when it is already running or
    // done (a finished task reports TaskState_Finished again). After a failure it starts again
    // from the beginning.
    virtual HRESULT Start() = 0;
    // Suspends it (reports TaskState_Paused). S_FALSE when not running.
    virtual HRESULT Pause() = 0;
    // Ends it before its end (reports TaskState_Stopped); work done so far is kept. S_FALSE when
    // not running or paused.
    virtual HRESULT Stop() = 0;
    // kKestTaskState_...; 0 means nothing is left to do.
    virtual int32_t GetState() = 0;
    // Ends it as Stop does when it runs, then gives back what it made for playback (the preview
    // copy, and the file with it); the next Start makes it again. For a clip no longer shown.
    // S_FALSE when there was nothing to give back.
    virtual HRESULT Discard() = 0;
};
