// Pre-render before playback: the render-task manager, the pre-render window and its reports.
#include "Modal/NRRenderTaskManage.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OVWindow.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"

// Nothing happens without a clip. The manager is made once and reports back to this controller.
// Each call adds the current clip's task again.
void OrvaneMainWndCtrl::initTaskPreManager() {
    if (!_timelineOject)
        return;
    if (!_taskPreManager) {
        _taskPreManager = std::make_unique<NRRenderTaskManage>();
        _taskPreManager->setDelegate(this);
    }
    _taskPreManager->addTaskForObject(_timelineOject);
}

// When imports are under way, this runs again once they end. A clip already pre-rendered starts
// playing at once. Otherwise a fresh pre-render window runs modally until a report or Cancel ends
// it.
void OrvaneMainWndCtrl::startPreTreatment() {
    if (waitForImports([this] { startPreTreatment(); }))
        return;
    initTaskPreManager();
    // The manager is still unset here when no clip has ever been loaded.
    if (!_taskPreManager)
        return;
    if (_taskPreManager->isFinishedForObject(_timelineOject)) {
        if (_playCtrl)
            _playCtrl->startPlay();
        return;
    }
    // The previous window is destroyed before the new one is built.
    _pretreatMentCtl.reset();
    _pretreatMentCtl = std::make_unique<PreTreatmentWndCtl>(QStringLiteral("PreTreatmentWnd"));
    _pretreatMentCtl->setDelegate(this);
    _pretreatMentCtl->setParentWindowFrame(window_ ? window_->frameGeometry() : QRect());
    _pretreatMentCtl->loadWindow();
    _taskPreManager->startForObject(_timelineOject);
    // The flag is true only while the window is showing modally. The finished and failed reports
    // check it before ending the run.
    runHoldingImports([this] {
        preTreatmentRunning_ = true;
        _pretreatMentCtl->showWindowInModal();
        preTreatmentRunning_ = false;
    });
}

// Progress reaches the window whether or not its modal run is showing.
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

// This ends the showing run and names the cause in an alert with a single OK button.
void OrvaneMainWndCtrl::NRRenderObjectTaskFailed(const std::shared_ptr<NRMediaObject>&,
                                                 NRRenderTaskFailure reason) {
    // As for the finished report: only the run that is showing ends here.
    if (!_pretreatMentCtl || !preTreatmentRunning_)
        return;
    preTreatmentRunning_ = false;
    _pretreatMentCtl->endModal();
    SheetHost::AlertOptions alert;
    alert.style = SheetHost::AlertStyle::Warning;
    alert.messageText = L10n::tr("The preview could not be created.");
    switch (reason) {
        case NRRenderTaskFailure::WriteFailed:
            alert.informativeText = L10n::tr(
                "The preview file could not be written. Please check the free disk space, then try "
                "again.");
            break;
        case NRRenderTaskFailure::UnreadableFrame:
            alert.informativeText = L10n::tr(
                "A frame of the clip could not be read. Please check the clip, then try "
                "again.");
            break;
        case NRRenderTaskFailure::Unknown:
            alert.informativeText = L10n::tr("Please try again.");
            break;
    }
    alert.buttons = QStringList{L10n::tr("OK")};
    if (window_)
        alert.centreOn = window_->frameGeometry();
    SheetHost::current().runAlert(alert);
}

// The flag is cleared before the stop. A finished or failed report that still arrives for this
// task is then ignored, so it neither starts playback nor raises an alert.
void OrvaneMainWndCtrl::cancelPreTreatment() {
    preTreatmentRunning_ = false;
    if (_taskPreManager)
        _taskPreManager->stopForObject(_timelineOject);
}
