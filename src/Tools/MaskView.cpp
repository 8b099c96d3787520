/*
 * Paints the widget's whole rectangle in the fixed mask tint and accepts every press, release and
 * double click, so none passes on to the parent widget.
 */
#include "Tools/MaskView.h"

#include <QMouseEvent>
#include <QPainter>

MaskView::MaskView(QWidget* parent) : QWidget(parent) {}

void MaskView::paintEvent(QPaintEvent*) {
    color_ = kMaskColor;
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}

void MaskView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void MaskView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void MaskView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
