// Pre-render before playback: the render-task manager, the pre-render window and its reports.
#include "Modal/NRRenderTaskManage.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OVWindow.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/ModalRunner.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"

void OrvaneMainWndCtrl::initTaskPreManager() {
    if (!_timelineOject)
        return;
    if (!_taskPreManager) {
        _taskPreManager = std::make_unique<NRRenderTaskManage>();
        _taskPreManager->setDelegate(this);
    }
    _taskPreManager->addTaskForObject(_timelineOject);
}

void OrvaneMainWndCtrl::startPreTreatment() {
    if (waitForImports([this] { startPreTreatment(); }))
        return;
    initTaskPreManager();
    if (!_taskPreManager)
        return;
    if (_taskPreManager->isFinishedForObject(_timelineOject)) {
        if (_playCtrl)
            _playCtrl->startPlay();
        return;
    }
    _pretreatMentCtl.reset();
    _pretreatMentCtl = std::make_unique<PreTreatmentWndCtl>(QStringLiteral("PreTreatmentWnd"));
    _pretreatMentCtl->setDelegate(this);
    _pretreatMentCtl->setParentWindowFrame(window_ ? window_->frameGeometry() : QRect());
    _pretreatMentCtl->loadWindow();
    _taskPreManager->startForObject(_timelineOject);
    runHoldingImports([this] {
        preTreatmentRunning_ = true;
        _pretreatMentCtl->showWindowInModal();
        preTreatmentRunning_ = false;
    });
}

void OrvaneMainWndCtrl::NRRenderObject(const std::shared_ptr<NRMediaObject>&,
                                       double taskProgressChanged) {
    if (_pretreatMentCtl)
        _pretreatMentCtl->setProgress(taskProgressChanged);
}

void OrvaneMainWndCtrl::NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>&) {
    // Only the run that is showing ends here: a report that comes after Cancel (the engine may
    // still finish the task it was told to stop), or after the window has gone, must neither
    // end some other modal run nor start playback.
    if (!_pretreatMentCtl || !preTreatmentRunning_)
        return;
    preTreatmentRunning_ = false;
    _pretreatMentCtl->endModal();
    if (_playCtrl)
        _playCtrl->startPlay();
}

void OrvaneMainWndCtrl::cancelPreTreatment() {
    preTreatmentRunning_ = false;
    if (_taskPreManager)
        _taskPreManager->stopForObject(_timelineOject);
}
