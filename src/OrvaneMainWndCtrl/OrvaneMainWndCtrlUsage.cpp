// The export usage report: the export's facts and what the edit panels show at that moment.
#include <QPointer>

#include "GoogleAnalytics/ExportUsageReport.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/TabSelectView.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "ViewController/TuningColor/TuningColorController.h"

namespace {

// The speed panel's part. Written for any panel type: one that does not answer these questions
// (the interim panel) leaves the fields unset.
template <class SpeedPanel>
void addSpeedEdits(const SpeedPanel* speed, ExportUsageEdits& edits) {
    // The requires-expression is checked at compile time against SpeedPanel: for a type without
    // isAdjustedSpeed the whole body is discarded, so the speed fields keep their ExportUsageEdits
    // defaults.
    if constexpr (requires { speed->isAdjustedSpeed(); }) {
        if (!speed)
            return;
        edits.adjustedSpeed = speed->isAdjustedSpeed();
        // The replay state is set only when the checkbox exists, as 1 for checked and 0 for
        // unchecked.
        if (speed->_replayChkBtn)
            edits.replayCheckState = speed->_replayChkBtn->isChecked() ? 1 : 0;
    }
}

}  // namespace

// Reads each panel controller that is present; an absent controller leaves its fields at their
// ExportUsageEdits defaults.
ExportUsageEdits OrvaneMainWndCtrl::exportUsageEdits() const {
    ExportUsageEdits edits;
    if (RepairViewController* repair = _repairViewCtr.get()) {
        TabSelectView* list = repair->_repairSelectView;
        // Rows 0, 1 and 2 of the repair list map to lens correction, stabilization and denoise;
        // only a state of 1 counts as on, and any other returned value reads as off.
        edits.lensCorrectionOn = repair->checkBoxState(list, 0) == 1;
        edits.stabilizationOn = repair->checkBoxState(list, 1) == 1;
        edits.denoiseOn = repair->checkBoxState(list, 2) == 1;
        // An index of -1 (nothing selected, or an empty popup) leaves the camera profile title
        // unset.
        if (repair->_defishPopButton && repair->_defishPopButton->currentIndex() >= 0)
            edits.cameraProfileTitle = repair->_defishPopButton->currentText();
    }
    addSpeedEdits(_speedViewCtr.get(), edits);
    if (const TuningColorController* colour = _tuningColorController.get()) {
        edits.adjustedColorTuning = colour->isAdjustedColorTuning();
        if (colour->_lut3DPupButton)
            edits.lutSelectedIndex = colour->_lut3DPupButton->currentIndex();
    }
    return edits;
}

// Copies each argument one-to-one into ExportUsageFacts and sends them with the panels' state read
// at the moment of this call.
void OrvaneMainWndCtrl::exportDatasForGoogleAnalytic(
    const QString& destFileName, const QString& destFilePath, int64_t destFilesize,
    const QString& destFormat, double destDuration, const QString& destResilution,
    const QString& destFramerate, int32_t destFreezeCount, int32_t speedMarkCount) {
    ExportUsageFacts facts;
    facts.destFileName = destFileName;
    facts.destFilePath = destFilePath;
    facts.destFilesize = destFilesize;
    facts.destFormat = destFormat;
    facts.destDuration = destDuration;
    facts.destResilution = destResilution;
    facts.destFramerate = destFramerate;
    facts.destFreezeCount = destFreezeCount;
    facts.speedMarkCount = speedMarkCount;
    sendExportUsageReport(facts, exportUsageEdits());
}
