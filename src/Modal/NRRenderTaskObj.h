#pragma once

// Binds one clip to its engine pre-render task: made with the clip, it installs its callback
// object (NRTaskDelegateObj) as the task's delegate, and relays the task's reports to its own
// delegate (the manager) on the engine thread. Used only by NRRenderTaskManage.
//
// Threads: made and ended on the main thread; the report methods run on the engine thread.

#include <atomic>
#include <memory>

#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/KestComPtr.h"

class NRMediaObject;
class NRRenderTaskManageDelegate;
enum class NRRenderTaskFailure;
class NRTaskDelegateObj;

class NRRenderTaskObj {
  public:
    // initWithMediaObject: keeps the clip, makes its callback object and hands it to the clip's
    // engine task (GetTaskID, SetTaskDelegate); the task is not started.
    explicit NRRenderTaskObj(std::shared_ptr<NRMediaObject> object);
    // Clears the callback object's back-reference and gives up its reference.
    ~NRRenderTaskObj();
    NRRenderTaskObj(const NRRenderTaskObj&) = delete;
    NRRenderTaskObj& operator=(const NRRenderTaskObj&) = delete;

    const std::shared_ptr<NRMediaObject>& mediaObject() const { return _obj; }
    NRTaskDelegateObj* taskDelegate() const { return _taskDelegate; }

    // Engine thread.
    void taskProgressChanged(double progress);
    void taskFinished();
    void taskFailed(NRRenderTaskFailure reason);

    // Not owned (the manager, which owns this object).
    NRRenderTaskManageDelegate* delegate() const { return delegate_.load(); }
    void setDelegate(NRRenderTaskManageDelegate* delegate) { delegate_ = delegate; }

    // The clip's engine task, asked anew; empty when the clip has no engine timeline.
    static KestComPtr<IKestTask> taskOf(const std::shared_ptr<NRMediaObject>& object);

  private:
    std::shared_ptr<NRMediaObject> _obj;
    NRTaskDelegateObj* _taskDelegate = nullptr;  // one counted reference
    std::atomic<NRRenderTaskManageDelegate*> delegate_{nullptr};
};
