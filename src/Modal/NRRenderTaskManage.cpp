/*
 * Keeps the pre-render task objects in a vector, finds each by the clip's pointer, and forwards
 * start, pause, stop and discard to the engine task, which is queried from the clip on every call.
 * Each task object has this manager as its delegate. Their reports arrive on the engine thread and
 * are posted to the main queue, where they reach this manager's own delegate. A shared anchor,
 * cleared in the destructor, makes any report still queued after the manager has ended find no
 * manager and be dropped.
 */
#include "Modal/NRRenderTaskManage.h"

#include <QDebug>

#include "Modal/NRTimelineObject.h"
#include "Platform/MainQueue.h"

// The anchor is shared with every queued relay, so it can outlive the manager; only its pointer is
// cleared.
NRRenderTaskManage::NRRenderTaskManage() : anchor_(std::make_shared<Anchor>(Anchor{this})) {}

NRRenderTaskManage::~NRRenderTaskManage() {
    // The task objects go first: each waits for a report it is delivering to this manager.
    _arrTimelineObj.clear();
    // Cleared after the task objects are gone, so relays queued before or during their destruction
    // see a null manager when the main queue runs them.
    anchor_->manager = nullptr;
}

void NRRenderTaskManage::addTaskForObject(const std::shared_ptr<NRMediaObject>& object) {
    // Only clips with an engine timeline get a task object, and a listed clip is not added again,
    // so each clip has at most one.
    if (!std::dynamic_pointer_cast<NRTimelineObject>(object) || isContainMediaObject(object))
        return;
    _arrTimelineObj.push_back(createRenderTaskObj(object));
}

void NRRenderTaskManage::removeTaskForObject(const std::shared_ptr<NRMediaObject>& object) {
    // Erasing the unique_ptr ends the task object, whose destructor cuts its callback object off
    // from later engine reports.
    const int64_t index = indexOfMediaObject(object);
    if (index != NotFound)
        _arrTimelineObj.erase(_arrTimelineObj.begin() + index);
}

void NRRenderTaskManage::startForObject(const std::shared_ptr<NRMediaObject>& object) {
    // Each control method ignores a clip without a task object, and also a listed clip whose
    // engine task cannot be queried.
    if (!isContainMediaObject(object))
        return;
    if (auto task = taskPointer(object))
        task->Start();
}

void NRRenderTaskManage::pauseForObject(const std::shared_ptr<NRMediaObject>& object) {
    if (!isContainMediaObject(object))
        return;
    if (auto task = taskPointer(object))
        task->Pause();
}

void NRRenderTaskManage::stopForObject(const std::shared_ptr<NRMediaObject>& object) {
    if (!isContainMediaObject(object))
        return;
    if (auto task = taskPointer(object))
        task->Stop();
}

void NRRenderTaskManage::discardForObject(const std::shared_ptr<NRMediaObject>& object) {
    if (!isContainMediaObject(object))
        return;
    if (auto task = taskPointer(object))
        task->Discard();
}

bool NRRenderTaskManage::isFinishedForObject(const std::shared_ptr<NRMediaObject>& object) {
    if (!isContainMediaObject(object))
        return true;
    auto task = taskPointer(object);
    // A listed clip whose task cannot be queried also counts as finished; otherwise only
    // kKestTaskState_Done does.
    return !task || task->GetState() == kKestTaskState_Done;
}

KestComPtr<IKestTask> NRRenderTaskManage::taskPointer(
    const std::shared_ptr<NRMediaObject>& object) const {
    // Nothing is cached; the task is asked from the clip on each call.
    return NRRenderTaskObj::taskOf(object);
}

std::unique_ptr<NRRenderTaskObj> NRRenderTaskManage::createRenderTaskObj(
    const std::shared_ptr<NRMediaObject>& object) {
    auto taskObject = std::make_unique<NRRenderTaskObj>(object);
    // The manager owns the task object, so the raw delegate pointer stays valid for the task
    // object's whole life.
    taskObject->setDelegate(this);
    return taskObject;
}

bool NRRenderTaskManage::isContainMediaObject(const std::shared_ptr<NRMediaObject>& object) const {
    return indexOfMediaObject(object) != NotFound;
}

int64_t NRRenderTaskManage::indexOfMediaObject(const std::shared_ptr<NRMediaObject>& object) const {
    if (!object)
        return NotFound;
    for (size_t i = 0; i < _arrTimelineObj.size(); ++i) {
        // Matches by pointer identity, not by path: two clip objects for the same file are
        // separate entries.
        if (_arrTimelineObj[i]->mediaObject().get() == object.get())
            return int64_t(i);
    }
    return NotFound;
}

void NRRenderTaskManage::NRRenderObject(const std::shared_ptr<NRMediaObject>& object,
                                        double taskProgressChanged) {
    qDebug() << "NRRenderTaskManage: progress" << taskProgressChanged;
    // The lambda captures the anchor, not this: the manager may have ended by the time the main
    // queue runs it, and the delegate is checked only then, so a delegate cleared in between
    // receives nothing.
    MainQueue::async([anchor = anchor_, object, taskProgressChanged] {
        qDebug() << "NRRenderTaskManage: progress on the main thread" << taskProgressChanged;
        if (anchor->manager && anchor->manager->_delegate)
            anchor->manager->_delegate->NRRenderObject(object, taskProgressChanged);
    });
}

void NRRenderTaskManage::NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>& object) {
    // The captured shared_ptr keeps the clip alive until the report is delivered or dropped.
    MainQueue::async([anchor = anchor_, object] {
        if (anchor->manager && anchor->manager->_delegate)
            anchor->manager->_delegate->NRRenderObjectTaskFinished(object);
    });
}

void NRRenderTaskManage::NRRenderObjectTaskFailed(const std::shared_ptr<NRMediaObject>& object,
                                                  NRRenderTaskFailure reason) {
    MainQueue::async([anchor = anchor_, object, reason] {
        if (anchor->manager && anchor->manager->_delegate)
            anchor->manager->_delegate->NRRenderObjectTaskFailed(object, reason);
    });
}
