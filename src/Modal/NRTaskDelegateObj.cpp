/*
 * Counts references and answers interface queries for the engine's callback object, and turns its
 * status reports into calls on the task object. Reports and clearTaskObject take the same mutex,
 * so the task-object pointer cannot be cleared between its check and its use.
 */
#include "Modal/NRTaskDelegateObj.h"

#include <QDebug>

#include "Modal/NRRenderTaskManageDelegate.h"
#include "Modal/NRRenderTaskObj.h"

NRTaskDelegateObj::NRTaskDelegateObj(NRRenderTaskObj* taskObject) : taskObject_(taskObject) {}

HRESULT NRTaskDelegateObj::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    // Only IUnknown and the delegate interface are answered, each adding a reference for the
    // caller.
    if (iid == IID_IUnknown || iid == IID_IKestTaskDelegate) {
        *object = static_cast<IKestTaskDelegate*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t NRTaskDelegateObj::AddRef() {
    return count_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t NRTaskDelegateObj::Release() {
    // acq_rel makes every other thread's earlier use visible before the last releaser deletes the
    // object; increments need no ordering and stay relaxed.
    const uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        clearTaskObject();
        delete this;
    }
    return left;
}

// Running reports carry nothing used here.
HRESULT NRTaskDelegateObj::OnRuning(void*) {
    return S_OK;
}

HRESULT NRTaskDelegateObj::OnStatus(enumTaskState state, uint32_t value, void*) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!taskObject_)
        return S_OK;
    if (state == TaskState_Finished) {
        // The task object's methods run while the lock is held, so clearTaskObject blocks until
        // this delivery returns.
        taskObject_->taskFinished();
    } else if (state == TaskState_Progress) {
        qDebug() << "NRTaskDelegateObj: progress" << value;
        taskObject_->taskProgressChanged(double(value));
    } else if (state == TaskState_Failed) {
        // Any failure code other than the write and read ones maps to Unknown.
        taskObject_->taskFailed(value == TaskFailure_Write  ? NRRenderTaskFailure::WriteFailed
                                : value == TaskFailure_Read ? NRRenderTaskFailure::UnreadableFrame
                                                            : NRRenderTaskFailure::Unknown);
    }
    return S_OK;
}

void NRTaskDelegateObj::clearTaskObject() {
    std::lock_guard<std::mutex> lock(mutex_);
    taskObject_ = nullptr;
}
