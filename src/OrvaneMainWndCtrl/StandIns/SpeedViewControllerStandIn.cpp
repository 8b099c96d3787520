/*
 * Keeps the speed mark and freeze frame found at the player's current frame, and shows the frame,
 * the mark's speed and the clip's mark count in a panel built on first use. setCurrentFrameIndex
 * looks both up again from the bound clip; the getAbout calls only drop them when no clip is
 * bound, then redraw. Every public call is logged.
 */
#include "OrvaneMainWndCtrl/StandIns/SpeedViewControllerStandIn.h"

#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"
#include "Platform/L10n.h"

SpeedViewControllerStandIn::SpeedViewControllerStandIn(const QString& nibName)
    : nibName_(nibName) {}

SpeedViewControllerStandIn::~SpeedViewControllerStandIn() {
    delete view_.data();
}

void SpeedViewControllerStandIn::loadView() {
    if (view_)
        return;
    StandInCallLog::record(QStringLiteral("Speed.loadView()"));
    view_ = new PanelViewStandIn(nibName_, L10n::tr("Speed"));
    // show returns early while the view is absent, so values set before this point appear only
    // now.
    show();
}

QWidget* SpeedViewControllerStandIn::view() {
    loadView();
    return view_;
}

void SpeedViewControllerStandIn::getAboutSpeedValue() {
    StandInCallLog::record(
        QStringLiteral("Speed.getAboutSpeedValue(%1)")
            .arg(_timelineObj ? QStringLiteral("clip") : QStringLiteral("none")));
    // With a clip bound, the current mark is kept as it is rather than looked up again.
    if (!_timelineObj)
        _markInfoObj.reset();
    show();
}

void SpeedViewControllerStandIn::getAboutFreezeFrameValue() {
    StandInCallLog::record(
        QStringLiteral("Speed.getAboutFreezeFrameValue(%1)")
            .arg(_timelineObj ? QStringLiteral("clip") : QStringLiteral("none")));
    if (!_timelineObj)
        _freezeObj.reset();
    show();
}

void SpeedViewControllerStandIn::setCurrentFrameIndex(int32_t frame) {
    StandInCallLog::record(QStringLiteral("Speed.currentFrameIndex(%1)").arg(frame));
    currentFrameIndex_ = frame;
    _markInfoObj = _timelineObj ? _timelineObj->markInfoFromFrameIndex(frame) : nullptr;
    _freezeObj = _timelineObj ? _timelineObj->freezeFromFrameIndex(frame) : nullptr;
    show();
}

void SpeedViewControllerStandIn::setIsEnableEditSpeedParameter(bool isEnable) {
    StandInCallLog::record(QStringLiteral("Speed.setIsEnableEditSpeedParameter(%1)").arg(isEnable));
    if (enabled_ == isEnable)
        return;
    enabled_ = isEnable;
    if (view_)
        view_->setEnabled(isEnable);
}

void SpeedViewControllerStandIn::show() {
    if (!view_)
        return;
    // No mark reads as speed 1.0; the speed prints with one decimal, so a speed of 2 shows as 2.0,
    // and the mark count is 0 without a clip.
    const double speed = _markInfoObj ? _markInfoObj->speedValue() : 1.0;
    view_->setLines(QStringLiteral("%1: %2\n%3: %4\n%5: %6")
                        .arg(L10n::tr("Frame"))
                        .arg(currentFrameIndex_)
                        .arg(L10n::tr("Speed"))
                        .arg(speed, 0, 'f', 1)
                        .arg(L10n::tr("Marks"))
                        .arg(_timelineObj ? _timelineObj->markInfoCount() : 0));
}
