/*
 * Fills the whole view with the stored colour, or kDefaultColor when none is set; setting a colour
 * schedules a full repaint.
 */
#include "Tools/QLBackgroundView.h"

#include <QPainter>

QLBackgroundView::QLBackgroundView(QWidget* parent) : QWidget(parent) {}

void QLBackgroundView::setBackgroundColor(std::optional<QColor> color) {
    backgroundColor_ = color;
    update();
}

void QLBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor_.value_or(kDefaultColor));
}
