// The speed panel over the recording fake engine: a 25 fps clip of 250 frames with a speed mark
// (speed 2, three plays, reversed without its audio) and a freeze frame of 37 frames played on
// every play.
#include <QScrollArea>
#include <memory>

#include "Kest/Runtime/KestKey.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "ScreenshotRegistry.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/SpeedViewCtrl/DoubleValueSlider.h"
#include "ViewController/SpeedViewCtrl/RadioMatrix.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "support/FakeKestFactory.h"

namespace {

class ShotOwner : public SpeedViewControllerDelegate {
  public:
    int32_t getMarkFrameLengthValue() override { return 40; }
};

struct SpeedShot {
    FakeKestEngine engine;
    ShotOwner owner;
    std::shared_ptr<NRTimelineObject> clip;
    SpeedViewController panel;

    SpeedShot() {
        clip = NRTimelineObject::initWithFileInfo(
            QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/ride.mp4")}});
        auto timeline = engine.factory->lastTimeline();
        timeline->properties->putRational(KestKey::Render::kRender_Framerate, {25, 1});
        timeline->markBook->sourceDuration = 250;
        panel.view();
        panel._delegate = &owner;
        panel.setSpeedMediaObj(clip);

        // A mark at frame 60: speed 2, three plays, reversed without its audio.
        panel.setCurrentFrameIndex(60);
        panel.addMarkerClick();
        panel._speedChkBtn->setChecked(true);
        panel._speedAdjustSlider->setDoubleValue(panel.adjustSliderValueFromSpeed(2.0));
        panel.speedChkBtnClick();
        panel._replayTimesPopBtn->setCurrentIndex(panel._replayTimesPopBtn->findText("3"));
        panel._reverseChkBtn->setChecked(true);
        panel._reverseMatrix->selectCellAtRow(1);
        panel._replayChkBtn->setChecked(true);
        panel.replayChkBtnClick();

        // A freeze frame at frame 150, 37 frames on every play.
        panel.setCurrentFrameIndex(150);
        panel.addFreezeFrameClick();
        panel._freezeObj->setFreezeLength(37);
        panel._freezeObj->setType(2);
    }
    ~SpeedShot() { panel._delegate = nullptr; }
};

}  // namespace

ORVANE_SCREENSHOT("speed-panel") {
    SpeedShot shot;
    shot.panel.setCurrentFrameIndex(70);
    screenshots::save(shot.panel.view(), outDir, "speed-panel-mark");
    shot.panel.setCurrentFrameIndex(150);
    screenshots::save(shot.panel.view(), outDir, "speed-panel-freeze");
    shot.panel.setCurrentFrameIndex(200);
    screenshots::save(shot.panel.view(), outDir, "speed-panel-empty");
}
