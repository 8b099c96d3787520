// The repair panel over the recording fake engine, with the shipped profiles: lens correction
// on with a profile and a resolution chosen, stabilisation on at 70, denoise off.
#include <memory>

#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "ScreenshotRegistry.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLCustomSliderCell.h"
#include "Tools/TabSelectView.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "support/FakeKestFactory.h"

ORVANE_SCREENSHOT("repair-panel") {
    FakeKestEngine engine;
    auto clip = NRTimelineObject::initWithFileInfo(
        QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/descent.mp4")}});
    // The timeline is fetched right after the clip is made, so it is that clip's timeline; its
    // levels are set before the panel is bound.
    auto timeline = engine.factory->lastTimeline();
    timeline->repair->lensLevel = 80;
    timeline->repair->stabilityLevel = 70;
    // Only tabs 0 and 1 are enabled below, so denoise stays off even with a level set.
    timeline->repair->denoiseLevel = 25;

    RepairViewController panel;
    // Calling view() loads the panel so it can be saved before any clip is bound.
    panel.view();
    screenshots::save(panel.view(), outDir, "repair-panel-empty");

    panel.setRepairMediaObj(clip);
    // Each choice is made on the popup and then applied through its click handler, as a user's
    // selection would be.
    panel.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(panel._repairSelectView, 0, true);
    panel._defishPopButton->setCurrentIndex(panel._defishPopButton->findText("Wide 150"));
    panel.defishDeviceSelectClick();
    panel._defishResolutionPopButton->setCurrentIndex(
        panel._defishResolutionPopButton->findText("2704x1520"));
    panel.defishResolutionSelectClick();
    panel.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(panel._repairSelectView, 1, true);
    // The tab view is reloaded so it shows both enabled states before the picture.
    panel._repairSelectView->reloadData();
    screenshots::save(panel.view(), outDir, "repair-panel-bound");
}
