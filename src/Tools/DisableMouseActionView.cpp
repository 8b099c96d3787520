#include "Tools/DisableMouseActionView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

DisableMouseActionView::DisableMouseActionView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void DisableMouseActionView::paintEvent(QPaintEvent*) {
    if (!bkColor)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), *bkColor);
}

void DisableMouseActionView::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void DisableMouseActionView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void DisableMouseActionView::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}
void DisableMouseActionView::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}
void DisableMouseActionView::enterEvent(QEnterEvent*) {}
void DisableMouseActionView::leaveEvent(QEvent*) {}

void DisableMouseActionView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        QWidget::keyPressEvent(event);  // on up the chain
        return;
    }
    event->accept();
}
