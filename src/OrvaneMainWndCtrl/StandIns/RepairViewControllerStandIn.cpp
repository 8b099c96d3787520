/*
 * Shows a clip's lens, stabilization and noise-reduction levels as three lines in a panel built on
 * first use, and logs each call to StandInCallLog. The view is owned here and deleted with the
 * controller; with no clip bound the lines read 0, 50 and 0.
 */
#include "OrvaneMainWndCtrl/StandIns/RepairViewControllerStandIn.h"

#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"
#include "Platform/L10n.h"

RepairViewControllerStandIn::RepairViewControllerStandIn(const QString& nibName)
    : nibName_(nibName) {}

RepairViewControllerStandIn::~RepairViewControllerStandIn() {
    // QPointer is null if the view was already destroyed elsewhere, so this delete is then a
    // no-op.
    delete view_.data();
}

void RepairViewControllerStandIn::loadView() {
    if (view_)
        return;
    StandInCallLog::record(QStringLiteral("Repair.loadView()"));
    view_ = new PanelViewStandIn(nibName_, L10n::tr("Fix"));
    getAboutRepairValue();
}

QWidget* RepairViewControllerStandIn::view() {
    loadView();
    return view_;
}

// Logs on every call but only writes the lines once the view exists; loadView calls this right
// after building it.
void RepairViewControllerStandIn::getAboutRepairValue() {
    StandInCallLog::record(
        QStringLiteral("Repair.getAboutRepairValue(%1)")
            .arg(_timelineObj ? QStringLiteral("clip") : QStringLiteral("none")));
    int lens = 0, stability = 50, denoise = 0;
    if (_timelineObj) {
        lens = _timelineObj->editParamWithKey(OVLensLevelKey).toInt();
        stability = _timelineObj->editParamWithKey(OVStabilityLevelKey).toInt();
        denoise = _timelineObj->editParamWithKey(OVDenoiseLevelKey).toInt();
    }
    if (view_)
        view_->setLines(QStringLiteral("%1: %2\n%3: %4\n%5: %6")
                            .arg(L10n::tr("Lens Correction"))
                            .arg(lens)
                            .arg(L10n::tr("Stabilization"))
                            .arg(stability)
                            .arg(L10n::tr("Noise Reduction"))
                            .arg(denoise));
}

void RepairViewControllerStandIn::setIsEnableEditRepairParameter(bool isEnable) {
    StandInCallLog::record(
        QStringLiteral("Repair.setIsEnableEditRepairParameter(%1)").arg(isEnable));
    // Every call is logged, even one repeating the current state, which then changes nothing.
    if (enabled_ == isEnable)
        return;
    enabled_ = isEnable;
    if (view_)
        view_->setEnabled(isEnable);
}
