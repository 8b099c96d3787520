#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "OrvaneMainWndCtrl/StandIns/PanelViewStandIn.h"

class NRFreezeObject;
class NRMarkInfoObject;
class NRTimelineObject;

// The speed panel's call into its owner.
class SpeedViewControllerDelegateStandIn {
  public:
    virtual ~SpeedViewControllerDelegateStandIn() = default;
    // Frames of a new speed mark.
    virtual int32_t getMarkFrameLengthValue() = 0;
};

// Stands in for the speed panel until the real one lands: it shows the mark and freeze frame at
// the player's frame. Main thread.
class SpeedViewControllerStandIn {
  public:
    explicit SpeedViewControllerStandIn(const QString& nibName);
    ~SpeedViewControllerStandIn();
    SpeedViewControllerStandIn(const SpeedViewControllerStandIn&) = delete;
    SpeedViewControllerStandIn& operator=(const SpeedViewControllerStandIn&) = delete;

    void loadView();
    QWidget* view();

    void getAboutSpeedValue();
    void getAboutFreezeFrameValue();
    int32_t currentFrameIndex() const { return currentFrameIndex_; }
    // Takes the clip's mark and freeze frame at `frame` as the current ones and shows them.
    void setCurrentFrameIndex(int32_t frame);
    void setIsEnableEditSpeedParameter(bool isEnable);
    bool isEnabled() const { return enabled_; }

    SpeedViewControllerDelegateStandIn* _delegate = nullptr;
    std::shared_ptr<NRTimelineObject> _timelineObj;
    std::shared_ptr<NRMarkInfoObject> _markInfoObj;
    std::shared_ptr<NRFreezeObject> _freezeObj;
    SectionListStandIn* _speedSelectView = &sections_;

  private:
    void show();

    QString nibName_;
    QPointer<PanelViewStandIn> view_;
    SectionListStandIn sections_{QStringLiteral("Speed._speedSelectView")};
    int32_t currentFrameIndex_ = 0;
    bool enabled_ = true;
};
