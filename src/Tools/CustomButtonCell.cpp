/*
 * Draws an ImageButton's image as three horizontal pieces stretched across the widget. paintEvent
 * records the widget rectangle in cellFrame_ before ImageButton paints. The drawImage override
 * ignores the frame it is passed and stretches over cellFrame_ instead. threePartPieces computes
 * the pieces, and drawImagePiece draws each one in y-up coordinates using the widget height.
 */
#include "Tools/CustomButtonCell.h"

#include <QPainter>

#include "Platform/YUpGeometry.h"

CustomButtonCell::CustomButtonCell(QWidget* parent) : ImageButton(parent) {}

std::vector<StretchPiece> CustomButtonCell::threePartPieces(double W, const QRectF& v,
                                                            const QRectF& b) {
    // Example: an 11-wide image gives ci = 5. On an 8-wide button, c = min(5, 3.5) = 3.5, so the
    // destination caps are 3.5 wide and the middle is 1 wide. The source caps stay 5 wide and the
    // source middle is 11 − 10 = 1 wide.
    const double ci = (W - 1) * 0.5;
    const double c = std::min(ci, (b.width() - 1) * 0.5);
    const double bx = b.x(), bw = b.width(), bh = b.height();
    const QRectF dest[3] = {QRectF(bx, 0, c, bh), QRectF(bx + c, 0, bw - 2 * c, bh),
                            QRectF(bx + bw - c, 0, c, bh)};
    // The third source x, W − 2ci + ci, equals W − ci, so the right cap is the image's last ci
    // columns.
    const QRectF src[3] = {QRectF(0, 0, ci, bh), QRectF(ci, 0, W - 2 * ci, bh),
                           QRectF(W - 2 * ci + ci, 0, ci, bh)};
    // Widening by 2 keeps pieces that only touch the visible edge from being dropped.
    const QRectF widened(v.x(), v.y(), v.width() + 2, v.height() + 2);
    std::vector<StretchPiece> pieces;
    for (int i = 0; i < 3; ++i) {
        const QRectF in = YUpGeometry::intersection(widened, dest[i]);
        if (in == QRectF())
            continue;
        // Only the middle piece is drawn one point wider on each side, so it overlaps both caps.
        if (i == 1)
            pieces.push_back({src[i], QRectF(in.x() - 1, in.y(), in.width() + 2, in.height())});
        else
            pieces.push_back({src[i], dest[i]});
    }
    return pieces;
}

void CustomButtonCell::drawImage3PartInVisibleRectWithImg(QPainter& painter, const QImage& img,
                                                          const QRectF& visibleRect,
                                                          const QRectF& viewBounds) {
    for (const StretchPiece& p :
         threePartPieces(imagePointSize(img).width(), visibleRect, viewBounds))
        drawImagePiece(painter, height(), img, p.source, p.destination);
}

void CustomButtonCell::paintEvent(QPaintEvent* event) {
    cellFrame_ = QRectF(0, 0, width(), height());
    ImageButton::paintEvent(event);
}

void CustomButtonCell::drawImage(QPainter& painter, const QImage& image, const QRectF&) {
    drawImage3PartInVisibleRectWithImg(painter, image, cellFrame_, cellFrame_);
}
