#pragma once

// The callback object a clip's engine task reports to (IKestTaskDelegate). It passes each
// report on to its task object while that lives; the back-reference is read and cleared under
// one guard, so a report arriving while the task object ends is either delivered to a living
// task object or dropped. It lives while anyone holds a reference (its task object holds one,
// the engine task another).
//
// Threads: OnStatus and the counting on any thread; clearTaskObject on the main thread.

#include <atomic>
#include <mutex>

#include "Kest/Runtime/IKestTaskDelegate.h"

class NRRenderTaskObj;

class NRTaskDelegateObj final : public IKestTaskDelegate {
  public:
    // Starts with one reference (the task object's).
    explicit NRTaskDelegateObj(NRRenderTaskObj* taskObject);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT OnRuning(void* context) override;
    HRESULT OnStatus(enumTaskState state, uint32_t value, void* context) override;

    // The task object ends: later reports are dropped. Waits for a report being delivered.
    void clearTaskObject();

  private:
    ~NRTaskDelegateObj() override = default;

    std::mutex mutex_;
    NRRenderTaskObj* taskObject_;
    std::atomic<uint32_t> count_{1};
};
