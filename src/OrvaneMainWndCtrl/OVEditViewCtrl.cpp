/*
 * Creates the edit area's plain view lazily. The view is named after the nib name, and the
 * controller deletes it when the controller goes.
 */
#include "OrvaneMainWndCtrl/OVEditViewCtrl.h"

#include <QWidget>

OVEditViewCtrl::OVEditViewCtrl(const QString& nibName) : nibName_(nibName) {}

OVEditViewCtrl::~OVEditViewCtrl() {
    // If the view's parent has already deleted it, the QPointer is null and this deletes nothing.
    delete view_.data();
}

void OVEditViewCtrl::loadView() {
    // loadView runs at most once. view() calls it, so the first access creates the view.
    if (view_)
        return;
    view_ = new QWidget;
    view_->setObjectName(nibName_);
}

QWidget* OVEditViewCtrl::view() {
    loadView();
    return view_;
}
