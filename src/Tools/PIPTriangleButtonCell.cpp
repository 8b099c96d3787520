/*
 * Draws the disclosure triangle from one of two cached artwork images, chosen by bExpanded, at
 * btnOrigin and at the image's own point size, then optionally the title as one left-aligned,
 * vertically centred line.
 */
#include "Tools/PIPTriangleButtonCell.h"

#include <QPainter>

#include "Tools/ControlArtwork.h"
#include "Tools/ImageStretchDrawing.h"

PIPTriangleButtonCell::PIPTriangleButtonCell() = default;

QImage PIPTriangleButtonCell::expandImage() {
    // A function-local static is loaded on the first call only, and every later call returns that
    // same image.
    static const QImage image = ControlArtwork::image("table_expand");
    return image;
}

QImage PIPTriangleButtonCell::shrinkImage() {
    static const QImage image = ControlArtwork::image("table_shrink");
    return image;
}

QRectF PIPTriangleButtonCell::triangleRect() const {
    const QImage image = bExpanded ? expandImage() : shrinkImage();
    return QRectF(btnOrigin, imagePointSize(image));
}

QRectF PIPTriangleButtonCell::titleFrame(const QRectF& frame) const {
    // With the default origin x of 3 and a frame of 0,0 200x20, the title spans x 15 to 197.
    return QRectF(frame.x() + btnOrigin.x() + 12, frame.y(), frame.width() - 18, frame.height());
}

QRectF PIPTriangleButtonCell::draw(QPainter& painter, const QRectF& frame,
                                   const QFont& font) const {
    const QImage image = bExpanded ? expandImage() : shrinkImage();
    const QRectF triangle = triangleRect();
    if (!image.isNull() && triangle.width() > 0 && triangle.height() > 0)
        painter.drawImage(triangle, image);
    if (!isNeedDrawTitle)
        return QRectF();
    // save and restore keep the font and pen change from reaching the caller's later drawing.
    painter.save();
    painter.setFont(font);
    painter.setPen(titleColor.isValid() ? titleColor : kDefaultTitleColor);
    QRectF drawn;
    painter.drawText(titleFrame(frame), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     title, &drawn);
    painter.restore();
    return drawn;
}
