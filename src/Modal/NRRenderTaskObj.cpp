/*
 * Connects a clip's engine task to the manager. The constructor registers a new callback object
 * with the task, and that object calls the three report methods here, which pass the clip and the
 * report on to the manager. The destructor cuts the callback object off before giving up its
 * reference.
 */
#include "Modal/NRRenderTaskObj.h"

#include <QDebug>

#include "Modal/NRRenderTaskManageDelegate.h"
#include "Modal/NRTaskDelegateObj.h"
#include "Modal/NRTimelineObject.h"

KestComPtr<IKestTask> NRRenderTaskObj::taskOf(const std::shared_ptr<NRMediaObject>& object) {
    auto clip = std::dynamic_pointer_cast<NRTimelineObject>(object);
    // A plain media object, or a clip without an engine timeline, gives an empty task.
    if (!clip || !clip->pointerValue())
        return {};
    KestComPtr<IKestTask> task;
    clip->pointerValue()->QueryInterface(IID_IKestTask, task.putVoid());
    return task;
}

NRRenderTaskObj::NRRenderTaskObj(std::shared_ptr<NRMediaObject> object) : _obj(std::move(object)) {
    // Made with one reference, which this object holds until its destructor.
    _taskDelegate = new NRTaskDelegateObj(this);
    if (KestComPtr<IKestTask> task = taskOf(_obj)) {
        const uint32_t id = task->GetTaskID();
        task->SetTaskDelegate(id, _taskDelegate, nullptr);
    }
}

NRRenderTaskObj::~NRRenderTaskObj() {
    // Clearing first waits for a report being delivered and stops later ones; the engine's
    // reference may keep the callback object alive after Release.
    _taskDelegate->clearTaskObject();
    _taskDelegate->Release();
}

void NRRenderTaskObj::taskProgressChanged(double progress) {
    qDebug() << "NRRenderTaskObj: progress" << progress;
    if (NRRenderTaskManageDelegate* d = delegate())
        d->NRRenderObject(_obj, progress);
}

void NRRenderTaskObj::taskFinished() {
    if (NRRenderTaskManageDelegate* d = delegate())
        d->NRRenderObjectTaskFinished(_obj);
}

void NRRenderTaskObj::taskFailed(NRRenderTaskFailure reason) {
    if (NRRenderTaskManageDelegate* d = delegate())
        d->NRRenderObjectTaskFailed(_obj, reason);
}
