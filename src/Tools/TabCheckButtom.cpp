/*
 * Limits a check box's clicks to its box zone. hitsBox tests the point, and both the press handler
 * and hitButton use it, so a press on the title is ignored and passes to the parent header.
 */
#include "Tools/TabCheckButtom.h"

#include <QMouseEvent>

TabCheckButtom::TabCheckButtom(QWidget* parent) : QLCustomCheckboxCell(parent) {}

bool TabCheckButtom::hitsBox(const QPointF& pos) const {
    return pos.x() >= 0 && pos.x() < kBoxZoneWidth && pos.y() >= 0 && pos.y() < height();
}

bool TabCheckButtom::hitButton(const QPoint& pos) const {
    return hitsBox(pos);
}

void TabCheckButtom::mousePressEvent(QMouseEvent* event) {
    if (hitsBox(event->position())) {
        QLCustomCheckboxCell::mousePressEvent(event);
        return;
    }
    event->ignore();  // on to the header
}
