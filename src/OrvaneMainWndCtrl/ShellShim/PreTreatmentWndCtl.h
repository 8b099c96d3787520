/*
 * Declares the pretreatment progress window controller: a window built on demand, a progress value
 * that stops changing once cancelled, and a delegate pointer that the destructor does not delete.
 */
#pragma once
// TEMPORARY until the shell windows land; replaced by PretreatmentWndctl/PreTreatmentWndCtl.h.
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "OrvaneMainWndCtrl/ShellShim/PreTreatmentWndCtlDelegate.h"
class PreTreatmentWndCtl {
  public:
    explicit PreTreatmentWndCtl(const QString& nibName);
    ~PreTreatmentWndCtl();
    void loadWindow();
    QWidget* window();
    double progress() const { return progress_; }
    void setProgress(double p);
    void showWindowInModal();
    void clickCancel();
    PreTreatmentWndCtlDelegate* _delegate = nullptr;
    QRectF _parentWindowFrame;

  private:
    QPointer<QWidget> window_;
    double progress_ = 0;
    bool isCancel_ = false;
};
