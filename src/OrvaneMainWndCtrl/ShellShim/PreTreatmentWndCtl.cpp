/*
 * Keeps a window built on demand, a progress value and a one-way cancel flag. The first cancel
 * notifies the delegate and aborts the innermost modal run; later cancels are ignored, and
 * progress updates after a cancel are dropped.
 */
#include "OrvaneMainWndCtrl/ShellShim/PreTreatmentWndCtl.h"

#include "OrvaneMainWndCtrl/ShellShim/ModalRunner.h"

PreTreatmentWndCtl::PreTreatmentWndCtl(const QString&) {}
PreTreatmentWndCtl::~PreTreatmentWndCtl() {
    delete window_.data();
}
void PreTreatmentWndCtl::loadWindow() {
    if (!window_)
        window_ = new QWidget;
}
QWidget* PreTreatmentWndCtl::window() {
    loadWindow();
    return window_;
}
void PreTreatmentWndCtl::setProgress(double p) {
    if (!isCancel_)
        progress_ = p;
}
void PreTreatmentWndCtl::showWindowInModal() {
    ModalRunner::runModalForWindow(window());
}
void PreTreatmentWndCtl::clickCancel() {
    if (isCancel_)
        return;
    isCancel_ = true;
    if (_delegate)
        _delegate->cancelPreTreatment();
    ModalRunner::abortModal();
}
