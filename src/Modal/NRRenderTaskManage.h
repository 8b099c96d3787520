#pragma once

// Keeps one pre-render task object per clip, starts, pauses and stops the clip's engine task,
// tells whether it has finished, and relays the task's progress, end and failure to its delegate
// on the main thread.
//
// Threads: main thread, except the relay methods, which the task objects call on the engine
// thread and which only place the report on the main queue.

#include <memory>
#include <vector>

#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Modal/NRRenderTaskManageDelegate.h"
#include "Modal/NRRenderTaskObj.h"

class NRRenderTaskManage final : public NRRenderTaskManageDelegate {
  public:
    // indexOfMediaObject's answer for a clip without a task object.
    static constexpr int64_t NotFound = -1;

    NRRenderTaskManage();
    ~NRRenderTaskManage() override;
    NRRenderTaskManage(const NRRenderTaskManage&) = delete;
    NRRenderTaskManage& operator=(const NRRenderTaskManage&) = delete;

    // Adds a task object for an NRTimelineObject that has none; anything else: nothing.
    void addTaskForObject(const std::shared_ptr<NRMediaObject>& object);
    void removeTaskForObject(const std::shared_ptr<NRMediaObject>& object);
    void startForObject(const std::shared_ptr<NRMediaObject>& object);
    void pauseForObject(const std::shared_ptr<NRMediaObject>& object);
    void stopForObject(const std::shared_ptr<NRMediaObject>& object);
    // For a clip that is no longer bound: its engine task stops and gives back its preview copy;
    // the task object stays, and the task counts as unfinished until it runs again.
    void discardForObject(const std::shared_ptr<NRMediaObject>& object);
    // YES without a task object (the clip plays without pre-treatment), else whether the
    // engine task's GetState is 0.
    bool isFinishedForObject(const std::shared_ptr<NRMediaObject>& object);
    KestComPtr<IKestTask> taskPointer(const std::shared_ptr<NRMediaObject>& object) const;
    std::unique_ptr<NRRenderTaskObj> createRenderTaskObj(
        const std::shared_ptr<NRMediaObject>& object);
    // By identity.
    bool isContainMediaObject(const std::shared_ptr<NRMediaObject>& object) const;
    int64_t indexOfMediaObject(const std::shared_ptr<NRMediaObject>& object) const;

    // Relays (engine thread).
    void NRRenderObject(const std::shared_ptr<NRMediaObject>& object,
                        double taskProgressChanged) override;
    void NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>& object) override;
    void NRRenderObjectTaskFailed(const std::shared_ptr<NRMediaObject>& object,
                                  NRRenderTaskFailure reason) override;

    // Not owned; the delegate clears itself before it goes.
    NRRenderTaskManageDelegate* delegate() const { return _delegate; }
    void setDelegate(NRRenderTaskManageDelegate* delegate) { _delegate = delegate; }

  private:
    // Lets a relay queued on the main thread find out whether the manager still exists.
    struct Anchor {
        NRRenderTaskManage* manager;
    };
    std::shared_ptr<Anchor> anchor_;
    std::vector<std::unique_ptr<NRRenderTaskObj>> _arrTimelineObj;
    NRRenderTaskManageDelegate* _delegate = nullptr;
};
