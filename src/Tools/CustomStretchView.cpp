/*
 * Paints the stored image stretched over the whole view according to drawType. The dirty rectangle
 * is converted to y-up coordinates with the view height and passed with the full bounds. Without
 * an image, only the dirty area is filled red.
 */
#include "Tools/CustomStretchView.h"

#include <QPaintEvent>
#include <QPainter>

#include "Platform/YUpGeometry.h"
#include "Tools/ImageStretchDrawing.h"

CustomStretchView::CustomStretchView(QWidget* parent) : QWidget(parent) {}

void CustomStretchView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const qreal h = height();
    if (image_.isNull()) {
        painter.fillRect(event->rect(), Qt::red);
        return;
    }
    const QRectF dirty = YUpGeometry::fromQt(QRectF(event->rect()), h);
    const QRectF bounds(0, 0, width(), h);
    switch (drawType) {
        case StretchType::HorizontalThreePart:
            // The last argument picks the axis: true stretches along x, false along y.
            drawImage3PartInVisibleRect(painter, h, dirty, bounds, image_, true);
            break;
        case StretchType::NinePart:
            drawImage9PartInVisibleRect(painter, h, dirty, bounds, image_);
            break;
        case StretchType::VerticalThreePart:
            drawImage3PartInVisibleRect(painter, h, dirty, bounds, image_, false);
            break;
    }
}
