#pragma once
// TEMPORARY until the shell windows land.
class PreTreatmentWndCtlDelegate {
  public:
    virtual ~PreTreatmentWndCtlDelegate() = default;
    virtual void cancelPreTreatment() = 0;
};
