/*
 * Fills itself with bkColor when one is set and paints nothing otherwise. Strong focus lets key
 * presses reach keyPressEvent. There every key but Space is accepted and dropped; Space goes to
 * QWidget's default, which ignores it so it reaches the parent.
 */
#include "Tools/DisableMouseActionView.h"

#include <QKeyEvent>
#include <QPainter>

DisableMouseActionView::DisableMouseActionView(QWidget* parent) : MouseSwallowing<QWidget>(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void DisableMouseActionView::paintEvent(QPaintEvent*) {
    if (!bkColor)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), *bkColor);
}

void DisableMouseActionView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        QWidget::keyPressEvent(event);  // on up the chain
        return;
    }
    event->accept();
}
