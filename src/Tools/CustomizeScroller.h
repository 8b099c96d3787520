#pragma once

#include <QImage>
#include <QScrollBar>
#include <vector>

#include "Tools/ImageStretchDrawing.h"

// A scroll bar that paints its knob slot from a background image stretched three-part along its
// axis and shows no arrows (unless all four arrow images are set); the knob is the style's own.
// The images follow its orientation when it is set up: made in code before it sits in a scroll
// area it counts as vertical, so an owner that places it calls awakeFromNib() afterwards.
// Main thread.
class CustomizeScroller : public QScrollBar {
    Q_OBJECT
  public:
    explicit CustomizeScroller(QWidget* parent = nullptr);

    // Whether it is its scroll area's horizontal scroll bar (no scroll area: vertical).
    bool isHorizontal() const;
    // Clears the six images and chooses the knob and background images by orientation.
    void awakeFromNib();

    QImage increaseImage, increaseHightlightImage, decreaseImage, decreaseHightlightImage;
    QImage knobImage, bkImage;

    bool allArrowImagesSet() const;

    // The slot pieces (y-up, placed from the scroll bar's origin) for a background image of
    // `imageSize` in the slot `slot`; `knobHasWidth` false for a horizontal bar with no knob.
    static std::vector<StretchPiece> knobSlotPieces(const QSizeF& imageSize, const QRectF& slot,
                                                    bool horizontal, bool knobHasWidth);

    // Writes "rect width:%f height:%f x:%f y:%f" to the log.
    static void showRect(const QRectF& rect);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void initImage();
    void drawKnobSlotInRect(QPainter& painter, const QRectF& slot);
    void drawArrows(QPainter& painter);

    int pressedPart_ = 0;
};
