#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "OrvaneMainWndCtrl/StandIns/PanelViewStandIn.h"

class NRTimelineObject;

// The colour panel's calls into its owner while its before/after button is held.
class VekTuningColorDelegateStandIn {
  public:
    virtual ~VekTuningColorDelegateStandIn() = default;
    virtual void openColorEffectNotification() = 0;
    virtual void closeColorEffectNotification() = 0;
};

// Stands in for the colour panel until the real one lands: it switches a bound clip's 3D LUT on
// and shows its colour values. Main thread.
class TuningColorControllerStandIn {
  public:
    explicit TuningColorControllerStandIn(const QString& nibName);
    ~TuningColorControllerStandIn();
    TuningColorControllerStandIn(const TuningColorControllerStandIn&) = delete;
    TuningColorControllerStandIn& operator=(const TuningColorControllerStandIn&) = delete;

    void loadView();
    QWidget* view();

    void setColorTuningMediaObj(const std::shared_ptr<NRTimelineObject>& obj);
    void setIsEnableEditColorParameter(bool isEnable);
    bool isEnabled() const { return enabled_; }

    // Weak: the owner.
    VekTuningColorDelegateStandIn* delegate = nullptr;

  private:
    QString nibName_;
    QPointer<PanelViewStandIn> view_;
    std::shared_ptr<NRTimelineObject> obj_;
    bool enabled_ = true;
};
