/*
 * Paints only the dirty rectangle of each paint event, in the fixed dark grey.
 */
#include "ViewController/OVPlayViewCtrl/PlayerBkgView.h"

#include <QPaintEvent>
#include <QPainter>

void PlayerBkgView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), kBackgroundColor);
}
