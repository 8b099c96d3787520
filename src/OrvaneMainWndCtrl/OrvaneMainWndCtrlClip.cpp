// The road of a clip through the main window: import entries and reports, binding the open clip
// to every part, release and Clear, edit notifications, panel enabling and the player's reports.
#include <QLoggingCategory>
#include <QPointer>
#include <utility>

#include "GoogleAnalytics/ImportGADataCollect.h"
#include "ImportProgress/ImportWndController.h"
#include "Modal/FilmStripStreamMgr.h"
#include "Modal/KestCommonFunc.h"
#include "Modal/NRRenderTaskManage.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OVTimelineConverter.h"
#include "Modal/OrvaneSupportFileTypes.h"
#include "OrvaneMainWndCtrl/MainWndGeometry.h"
#include "OrvaneMainWndCtrl/OVWindow.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"

#include "Platform/L10n.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SheetHost.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "ViewController/FilmStripViewCtrl/FilmStripView.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "ViewController/TuningColor/TuningColorController.h"

// True only when the player controller and its player both exist and the player reports the
// playing status. Before set-up has built them it answers false, so callers may ask at any time.
bool OrvaneMainWndCtrl::isPlaying() const {
    return _playCtrl && _playCtrl->_player &&
           _playCtrl->_player->playerStatus() == NRPlayerStatusPlaying;
}

void OrvaneMainWndCtrl::pauseIfPlaying() {
    if (!isPlaying())
        return;
    // After pausing, the play button image is refreshed so that it matches the paused player.
    _playCtrl->_player->pause();
    _playCtrl->updatePlayerButtonImage();
}

// ---- Import entries ----

void OrvaneMainWndCtrl::addFiles() {
    pauseIfPlaying();
    // The open panel answers later. The guarded pointer is null by then if the controller has
    // gone, and the callback then does nothing; a response other than OK imports nothing.
    QPointer<OrvaneMainWndCtrl> self(this);
    SheetHost::OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = true;
    options.canCreateDirectories = false;
    options.allowedFileTypes = g_orvaneSupportFileTypes();
    SheetHost::current().beginOpenPanel(window(), options,
                                        [self](int response, const QStringList& paths) {
                                            if (self && response == SheetHost::kOKButton)
                                                self->importLocalFiles(paths);
                                        });
}

void OrvaneMainWndCtrl::importLocalFiles(const QStringList& paths) {
    // Never inside an export or a pre-render: the clip and the converter's list stay put.
    if (isHoldingImports()) {
        // Each held list stays one request, kept in arrival order. carryOutHeldImports starts them
        // when the outermost flow ends.
        heldImports_.push_back(paths);
        return;
    }
    startImport(paths);
}

void OrvaneMainWndCtrl::startImport(const QStringList& paths) {
    pauseIfPlaying();
    // The import sheet is built once, on the first import, and reused afterwards. Its cancel
    // button reaches the controller through a guarded pointer.
    if (!_importProgressWndCtr) {
        _importProgressWndCtr =
            std::make_unique<ImportWndController>(QStringLiteral("ImportProgressWindow"));
        _importProgressWndCtr->loadWindow();
        _importProgressWndCtr->setModalForWindow(window());
        QPointer<OrvaneMainWndCtrl> self(this);
        _importProgressWndCtr->setCancelLoadTarget([self] {
            if (self)
                self->cancelLoadingFiles();
        });
    }
    // Without a converter nothing is handed over and nothing is counted, so no Export or Play
    // waits on it. releaseTimelineObject drops the converter, after which imports do nothing.
    if (_convertObj) {
        // Counted before the converter gets the paths. The matching decrement happens in
        // importEnded, which runs from the finish report queued on the main thread.
        ++importsUnderWay_;
        _convertObj->addFiles(paths, {});
    }
}

// Only one action is kept. Export and then Play asked for during one import leave only Play to
// run.
bool OrvaneMainWndCtrl::waitForImports(std::function<void()> action) {
    if (importsUnderWay_ == 0)
        return false;
    afterImports_ = std::move(action);
    return true;
}

// Overlapping imports share one end. For example, with two under way, one failing a.mov and the
// other b.mov: the first end takes the count from 2 to 1 and returns. The second takes it to 0 and
// shows both names in one list.
void OrvaneMainWndCtrl::importEnded(const QStringList& failedFiles, bool needExtraTipMessage) {
    if (importsUnderWay_ > 0)
        --importsUnderWay_;
    failedFilesUnderWay_ += failedFiles;
    if (importsUnderWay_ > 0)
        return;
    // After this end's binding is complete, and only over a clip. Export and Play are not to be
    // had while a sheet is attached to the window, and with failed files the sheet's alert is:
    // the held action then waits until the user has closed it.
    std::function<void()> carryOut;
    // The action does not run inside this call; it runs later, through the sheet or the main
    // queue. By then fileImportFinishedWithObjects has bound the new clip. If no clip is bound at
    // that point, the action is dropped.
    if (afterImports_) {
        QPointer<OrvaneMainWndCtrl> self(this);
        // Taking the action out empties afterImports_, so a later import's end cannot run it a
        // second time.
        carryOut = [self, action = std::exchange(afterImports_, {})] {
            if (self && self->_timelineOject)
                action();
        };
    }
    // The sheet comes down with the last import, and lists what all of them failed to open.
    if (_importProgressWndCtr)
        _importProgressWndCtr->loadFilesEnd(std::exchange(failedFilesUnderWay_, {}),
                                            needExtraTipMessage, std::move(carryOut));
    else if (carryOut)
        MainQueue::async(std::move(carryOut));
}

// Only the outermost flow carries out held imports. Nested flows just raise and lower the depth.
void OrvaneMainWndCtrl::runHoldingImports(const std::function<void()>& flow) {
    beginHoldingImports();
    flow();
    endHoldingImports();
}

void OrvaneMainWndCtrl::beginHoldingImports() {
    ++modalFlowDepth_;
}

void OrvaneMainWndCtrl::endHoldingImports() {
    // Kept at zero or above, so an end without a matching begin cannot make a later begin fail to
    // hold.
    if (modalFlowDepth_ > 0)
        --modalFlowDepth_;
    if (modalFlowDepth_ == 0)
        carryOutHeldImports();
}

void OrvaneMainWndCtrl::carryOutHeldImports() {
    std::vector<QStringList> held;
    // The queue is emptied before any import starts. startImport does not check for holding, so
    // each held list becomes its own counted import, in arrival order.
    held.swap(heldImports_);
    for (const QStringList& paths : held)
        startImport(paths);
}

void OrvaneMainWndCtrl::cancelLoadingFiles() {
    // Reached from the sheet's cancel button. It does nothing once the converter has been
    // released.
    if (_convertObj)
        _convertObj->cancelImportFiles();
}

// ---- Import reports ----

void OrvaneMainWndCtrl::fileImportProgress(const QVariantMap& progress) {
    // Progress comes from the converter's queue and goes straight to the sheet. Empty maps are
    // ignored.
    if (_importProgressWndCtr && !progress.isEmpty())
        _importProgressWndCtr->loadFilesStart(progress);
}

void OrvaneMainWndCtrl::fileImportFinishedWithObjects(
    const std::vector<std::shared_ptr<NRTimelineObject>>& objects, const QStringList& failedFiles,
    bool needExtraTipMessage) {
    QPointer<OrvaneMainWndCtrl> self(this);
    // The finish report is moved to the main thread with its lists copied. The import's end is
    // handled first, then the clip is bound, then the title and the usage data follow. Only the
    // first object becomes the clip.
    MainQueue::async([self, objects, failedFiles, needExtraTipMessage] {
        if (!self)
            return;
        self->importEnded(failedFiles, needExtraTipMessage);
        const std::shared_ptr<NRTimelineObject> clip = objects.empty() ? nullptr : objects.front();
        self->importFinishInitNRTimelineObjct(clip);
        // The title follows the clip: an import that opened nothing leaves the window empty.
        const QString title = L10n::tr("Vantrel Orvane Tool");
        // An opened file named a.mov, for example, gives the localized title followed by "-a.mov".
        self->setWindowTitle(clip ? title + QStringLiteral("-") + clip->fileName() : title);
        self->dataCollectWithFailedFiles(failedFiles);
    });
}

void OrvaneMainWndCtrl::dataCollectWithFailedFiles(const QStringList& failedFiles) {
    ImportGADataCollect& collect = ImportGADataCollect::sharedInstance();
    // Reads the clip just bound, which is null when the import opened nothing.
    collect.collectImportFileFinishInfo(1, _timelineOject.get());
    collect.collectImportFileFailed(1, QVariant(failedFiles).toList());
}

// ---- Binding and release ----

void OrvaneMainWndCtrl::importFinishInitNRTimelineObjct(
    const std::shared_ptr<NRTimelineObject>& obj) {
    // The previous clip is held here until every part has been given the new one. It is released
    // only at the end, once nothing shows it.
    const std::shared_ptr<NRTimelineObject> previous = std::exchange(_timelineOject, obj);
    initTaskPreManager();
    const QRectF rect = calculatePlayerFrame();
    // The render size is taken from the player rectangle before the player and the panels receive
    // the clip.
    if (obj)
        obj->setRenderSize(rect.size());
    if (_repairViewCtr)
        _repairViewCtr->setRepairMediaObj(obj);
    if (_speedViewCtr)
        _speedViewCtr->setSpeedMediaObj(obj);
    if (_filmStripCtrl)
        _filmStripCtrl->setMediaObj(obj);
    if (_playCtrl) {
        _playCtrl->setPlayerMediaResource(obj);
        // A newly bound clip always starts at its first frame.
        if (_playCtrl->_player)
            _playCtrl->_player->seek(0);
    }
    if (_tuningColorController)
        _tuningColorController->setColorTuningMediaObj(obj);
    // isCanExport reads this button, so it follows whether a clip is bound.
    if (_exportBtn)
        _exportBtn->setEnabled(obj != nullptr);
    if (_clearBtn)
        _clearBtn->setEnabled(obj != nullptr);
    // Binding the same clip again keeps its task and thumbnail stream.
    if (previous && previous != obj)
        releaseUnboundClip(previous, obj);
}

void OrvaneMainWndCtrl::releaseUnboundClip(const std::shared_ptr<NRTimelineObject>& previous,
                                           const std::shared_ptr<NRTimelineObject>& bound) {
    // Its task and thumbnail stream are kept to the end of the process otherwise, and with them
    // its preview copy on disk and its decoders: every clip ever bound would pile up. The task
    // object stays, unfinished, so binding the clip again pre-renders it again.
    if (_taskPreManager)
        _taskPreManager->discardForObject(previous);
    // The thumbnail stream is found by file path. It is kept when the new clip has the same path,
    // because the new clip still uses it.
    if (!bound || bound->filePath() != previous->filePath())
        FilmStripStreamMgr::sharedFilmStripStreamMgr().releaseFilmStripTaskWithFile(
            previous->filePath());
}

// Unlike clearFiles, this leaves the buttons, the title and the pre-render task as they are. It
// also drops the converter.
void OrvaneMainWndCtrl::releaseTimelineObject() {
    _timelineOject.reset();
    if (_repairViewCtr)
        _repairViewCtr->setRepairMediaObj(nullptr);
    if (_speedViewCtr)
        _speedViewCtr->setSpeedMediaObj(nullptr);
    if (_filmStripCtrl)
        _filmStripCtrl->setMediaObj(nullptr);
    if (_playCtrl)
        _playCtrl->setPlayerMediaResource(nullptr);
    if (_tuningColorController)
        _tuningColorController->setColorTuningMediaObj(nullptr);
    _convertObj.reset();
}

void OrvaneMainWndCtrl::clearFiles() {
    if (_playCtrl)
        _playCtrl->clearPlyerResource();
    if (_convertObj)
        _convertObj->clearObject();
    // Binding nothing disables Export and Clear and releases the old clip's task and stream.
    importFinishInitNRTimelineObjct(nullptr);
    setWindowTitle(L10n::tr("Vantrel Orvane Tool"));
}

bool OrvaneMainWndCtrl::isCanExport() const {
    return _exportBtn && _exportBtn->isEnabled();
}

bool OrvaneMainWndCtrl::isCanImportFile() const {
    // Imports are allowed whenever the window is shown, whether or not a clip is open.
    return window_ && window_->isVisible();
}

// ---- Edit notifications and panels ----

void OrvaneMainWndCtrl::editParamWillChange(const Notification& notification) {
    if (isPlaying() && notification.object.toInt() == 1)
        pauseIfPlaying();
}

void OrvaneMainWndCtrl::editParamChanged(const Notification& notification) {
    if (isPlaying())
        return;
    // Nothing is redrawn while playing. Otherwise the player redraws its frame for object 1, when
    // media is loaded, and the filmstrip redraws its visible part for any notification.
    if (notification.object.toInt() == 1 && _playCtrl && _playCtrl->_mediaObj && _playCtrl->_player)
        _playCtrl->_player->update();
    if (_filmStripCtrl && _filmStripCtrl->filmView())
        _filmStripCtrl->filmView()->setNeedsDisplayInVisibleRect();
}

void OrvaneMainWndCtrl::updateEditParameterControllerStatus() {
    // The three panels can be edited only while the player is not playing. This runs on each
    // progress, stop and start/pause report.
    const bool enable = !isPlaying();
    if (_repairViewCtr)
        _repairViewCtr->setIsEnableEditRepairParameter(enable);
    if (_speedViewCtr)
        _speedViewCtr->setIsEnableEditSpeedParameter(enable);
    if (_tuningColorController)
        _tuningColorController->setIsEnableEditColorParameter(enable);
}

// ---- Player reports ----

void OrvaneMainWndCtrl::playerProgressIsChanged(double progress) {
    if (_filmStripCtrl) {
        // Progress is a frame index. The clip turns it into seconds for the filmstrip vernier, and
        // without a clip the value passes through unchanged.
        const double time = _timelineOject
                                ? _timelineOject->frameIndexsToTime(static_cast<int64_t>(progress))
                                : progress;
        _filmStripCtrl->changeVernierPosition(time);
    }
    if (_speedViewCtr)
        _speedViewCtr->setCurrentFrameIndex(static_cast<int32_t>(progress));
    updateEditParameterControllerStatus();
}

void OrvaneMainWndCtrl::playerStopped() {
    updateEditParameterControllerStatus();
}

void OrvaneMainWndCtrl::playerStartOrPauseStatusChange() {
    updateEditParameterControllerStatus();
}

std::optional<QSizeF> OrvaneMainWndCtrl::getPlaySourceRenderSize() {
    // The picture inside the render size: a clip of other proportions (a turned one) is shown
    // between bars, and the captions follow the picture.
    return _timelineOject
               ? _timelineOject->sortSizeKeepResoulutionScale(_timelineOject->renderSize())
               : QSizeF(0, 0);
}

int32_t OrvaneMainWndCtrl::getMarkFrameLengthValue() {
    // 0 when the clip, the filmstrip base view, the filmstrip controller or its ruler view is
    // missing.
    if (!_timelineOject || !_filmStripBaseView || !_filmStripCtrl ||
        !_filmStripCtrl->timescaleView())
        return 0;
    return MainWndGeometry::newMarkFrameLength(_filmStripBaseView->width(),
                                               _filmStripCtrl->timescaleView()->ruler,
                                               _timelineOject->frameRate());
}

void OrvaneMainWndCtrl::openColorEffectNotification() {
    // Turning the colour effect on puts the player into its left/right two-picture mode, and
    // turning it off ends that mode.
    if (_playCtrl)
        _playCtrl->startLeftRightTwoMode();
}

void OrvaneMainWndCtrl::closeColorEffectNotification() {
    if (_playCtrl)
        _playCtrl->endLeftRightTwoMode();
}

void OrvaneMainWndCtrl::lutImportWillBegin() {
    // Each LUT import begin is matched by one end. Imports requested in between are held, exactly
    // as during export.
    beginHoldingImports();
}

void OrvaneMainWndCtrl::lutImportDidEnd() {
    endHoldingImports();
}
