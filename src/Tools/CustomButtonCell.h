#pragma once

#include <QRectF>
#include <vector>

#include "Tools/ImageButton.h"
#include "Tools/ImageStretchDrawing.h"

// A button whose image is stretched horizontally over the whole frame of its last draw, with
// caps no wider than half the frame and a middle that overlaps each cap by one point so no seam
// shows. Main thread.
class CustomButtonCell : public ImageButton {
    Q_OBJECT
  public:
    explicit CustomButtonCell(QWidget* parent = nullptr);

    // The frame (y-up) of the last draw; the zero rectangle before the first.
    QRectF cellFrame() const { return cellFrame_; }
    void setCellFrame(const QRectF& frame) { cellFrame_ = frame; }

    // The pieces of the cell's own three-part drawing of an image `imageWidth` wide, in drawing
    // order, without those whose destination misses the visible rectangle (widened by 2).
    static std::vector<StretchPiece> threePartPieces(double imageWidth, const QRectF& visibleRect,
                                                     const QRectF& viewBounds);
    void drawImage3PartInVisibleRectWithImg(QPainter& painter, const QImage& img,
                                            const QRectF& visibleRect, const QRectF& viewBounds);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void drawImage(QPainter& painter, const QImage& image, const QRectF& frame) override;

  private:
    QRectF cellFrame_;
};
