#include "Tools/DisableMouseActionImageView.h"

#include <QMouseEvent>

DisableMouseActionImageView::DisableMouseActionImageView(QWidget* parent) : QLabel(parent) {}

void DisableMouseActionImageView::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void DisableMouseActionImageView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void DisableMouseActionImageView::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}
void DisableMouseActionImageView::enterEvent(QEnterEvent*) {}
void DisableMouseActionImageView::leaveEvent(QEvent*) {}
