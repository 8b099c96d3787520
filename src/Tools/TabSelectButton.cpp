/*
 * Paints a section header in three layers: the background, using kDefaultBackgroundColor while the
 * set colour is invalid; a 1-pixel line along the top edge; then the owned PIPTriangleButtonCell
 * over the whole rect. The setters store their value and repaint, and setCell replaces and frees
 * the previous cell.
 */
#include "Tools/TabSelectButton.h"

#include <QPaintEvent>
#include <QPainter>

TabSelectButton::TabSelectButton(QWidget* parent)
    : PointerControl<QAbstractButton>(parent), cell_(std::make_unique<PIPTriangleButtonCell>()) {}

TabSelectButton::~TabSelectButton() = default;

void TabSelectButton::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void TabSelectButton::setSplitLineColor(const QColor& color) {
    splitLineColor_ = color;
    update();
}

void TabSelectButton::setCell(std::unique_ptr<PIPTriangleButtonCell> cell) {
    cell_ = std::move(cell);
    update();
}

void TabSelectButton::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(),
                     backgroundColor_.isValid() ? backgroundColor_ : kDefaultBackgroundColor);
    // The split line runs along the top edge: the header is flipped, so its minimum y is the top.
    painter.setPen(QPen(splitLineColor_.isValid() ? splitLineColor_ : kDefaultSplitLineColor, 1));
    // A y of 0.5 centres the 1-pixel pen on the first pixel row, so the line stays sharp.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    if (cell_)
        cell_->draw(painter, QRectF(rect()), font());
}
