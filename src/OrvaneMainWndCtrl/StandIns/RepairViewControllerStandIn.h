#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "OrvaneMainWndCtrl/StandIns/PanelViewStandIn.h"

class NRTimelineObject;

// Stands in for the repair panel until the real one lands: it shows the clip's lens-correction,
// stabilisation and noise-reduction levels. Main thread.
class RepairViewControllerStandIn {
  public:
    explicit RepairViewControllerStandIn(const QString& nibName);
    ~RepairViewControllerStandIn();
    RepairViewControllerStandIn(const RepairViewControllerStandIn&) = delete;
    RepairViewControllerStandIn& operator=(const RepairViewControllerStandIn&) = delete;

    void loadView();
    QWidget* view();

    void getAboutRepairValue();
    void setIsEnableEditRepairParameter(bool isEnable);
    bool isEnabled() const { return enabled_; }

    bool _defishTabEnable = true;
    std::shared_ptr<NRTimelineObject> _timelineObj;
    SectionListStandIn* _repairSelectView = &sections_;

  private:
    QString nibName_;
    QPointer<PanelViewStandIn> view_;
    SectionListStandIn sections_{QStringLiteral("Repair._repairSelectView")};
    bool enabled_ = true;
};
