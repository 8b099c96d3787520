/*
 * Fills its whole rectangle with kFillColor on each paint.
 */
#include "ViewController/TuningColor/VekTabView.h"

#include <QPainter>

VekTabView::VekTabView(QWidget* parent) : QWidget(parent) {}

void VekTabView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kFillColor);
}
