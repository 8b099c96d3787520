/*
 * Draws the knob from the knob image, placing it on a tick mark while the slider is not pressed.
 * drawnKnobRect and drawKnob compute the same snapped x and origin from the metrics and tick
 * rectangles, so the reported and the painted rectangles agree. Without a knob image the base
 * rectangle is reported and no knob is drawn.
 */
#include "Tools/QLCustomMarkSliderCell.h"

#include <QPainter>
#include <cmath>

QLCustomMarkSliderCell::QLCustomMarkSliderCell(QWidget* parent) : QLCustomSliderCell(parent) {
    intImages();
}

// Every image starts null, so until the owner sets the knob image, drawKnob paints nothing.
void QLCustomMarkSliderCell::intImages() {
    sliderTrackImage_ = QImage();
    sliderTrackPosImage_ = QImage();
    knobNormalImage_ = QImage();
    knobFocusImage_ = QImage();
}

double QLCustomMarkSliderCell::snappedKnobX(const QRectF& k, const std::vector<QRectF>& ticks,
                                            bool pressed) {
    double x = k.x();
    if (pressed || ticks.empty())
        return x;
    const double half = k.width() / 2;
    // Knob x 40 and width 10 give a centre of 45. Ticks at x 20 and 44 (width 2) both start at or
    // before it, so the last one wins: 44 + 1 - 5 = 40.
    const double centre = std::trunc(k.x() + half);
    for (const QRectF& t : ticks) {
        if (t.x() > centre)
            break;
        x = t.x() + t.width() / 2 - half;
    }
    return x;
}

QPointF QLCustomMarkSliderCell::knobOrigin(double x, const Metrics& m, const QSizeF& image) {
    const QRectF& t = m.track;
    const double bottom = t.y() + t.height() - nearest((t.height() - image.height()) / 2);
    return QPointF(x + nearest((m.knob.width() - image.width()) / 2), bottom - image.height());
}

QRectF QLCustomMarkSliderCell::drawnKnobRect() const {
    if (knobNormalImage_.isNull())
        return QLCustomSliderCell::drawnKnobRect();
    const Metrics m = metrics();
    const double x = snappedKnobX(m.knob, tickMarkRects(), isPressed());
    const QSizeF size = imagePointSize(knobNormalImage_);
    return QRectF(knobOrigin(x, m, size), size);
}

void QLCustomMarkSliderCell::drawKnob(QPainter& painter, const Metrics& m) {
    if (knobNormalImage_.isNull())
        return;
    const double x = snappedKnobX(m.knob, tickMarkRects(), isPressed());
    const QSizeF size = imagePointSize(knobNormalImage_);
    drawFlipped(painter, knobNormalImage_, QRectF(QPointF(0, 0), size),
                QRectF(knobOrigin(x, m, size), size), isEnabled() ? 1.0 : 0.6);
}
