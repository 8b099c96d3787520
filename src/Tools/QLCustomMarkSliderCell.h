#pragma once

#include <vector>

#include "Tools/QLCustomSliderCell.h"

// A slider whose knob is drawn on the last tick mark that starts at or before its centre while it
// is not pressed; while pressed it follows the pointer. Its owner supplies all four images.
// Main thread.
class QLCustomMarkSliderCell : public QLCustomSliderCell {
    Q_OBJECT
  public:
    explicit QLCustomMarkSliderCell(QWidget* parent = nullptr);

    // The knob's x: K.x, or snapped to a tick mark as above (y-down, like the slider).
    static double snappedKnobX(const QRectF& knob, const std::vector<QRectF>& ticks, bool pressed);
    // The knob image's top-left corner for a knob drawn at `x`: centred in the knob width and
    // vertically within the track rectangle.
    static QPointF knobOrigin(double x, const Metrics& m, const QSizeF& image);

    QRectF drawnKnobRect() const override;

  protected:
    void drawKnob(QPainter& painter, const Metrics& m) override;

  private:
    void intImages();
};
