/*
 * Shows and lays out the edit box's panel, and announces area moves and resizes. setContentView
 * swaps the shown view, hiding the old one without deleting it or taking it back from this box.
 * The resize handler keeps the current view filling the box. ViewFramePoster posts one
 * notification per move or resize, with the view as sender.
 */
#include "OrvaneMainWndCtrl/BoxView.h"

#include <QEvent>

#include "Platform/NotificationCenter.h"

BoxView::BoxView(QWidget* parent) : QWidget(parent) {}

void BoxView::setContentView(QWidget* view) {
    // Setting the same view again leaves it as it is.
    if (contentView_ == view)
        return;
    if (contentView_)
        contentView_->hide();
    contentView_ = view;
    if (!view)
        return;
    // The view becomes this box's child, so Qt would delete it along with the box.
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
}

void BoxView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (contentView_)
        contentView_->setGeometry(rect());
}

void ViewFramePoster::watch(QWidget* view) {
    view->installEventFilter(this);
}

bool ViewFramePoster::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        NotificationCenter::defaultCenter().postNotification(
            QString::fromLatin1(ViewFrameDidChangeNotification), watched);
    // Returning false leaves every event to its receiver.
    return false;
}
