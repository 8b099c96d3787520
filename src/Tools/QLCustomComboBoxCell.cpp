/*
 * Paints the combo box normally, then, when an image is set, stretches the whole image over it,
 * leaving the rightmost 4 points uncovered.
 */
#include "Tools/QLCustomComboBoxCell.h"

#include <QPainter>

#include "Tools/ImageStretchDrawing.h"

QLCustomComboBoxCell::QLCustomComboBoxCell(QWidget* parent) : PointerControl<QComboBox>(parent) {}

void QLCustomComboBoxCell::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    if (image_.isNull())
        return;
    QPainter painter(this);
    drawImagePiece(painter, height(), image_, QRectF(QPointF(0, 0), imagePointSize(image_)),
                   QRectF(0, 0, width() - 4, height()));
}
