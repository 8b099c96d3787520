/*
 * Keeps a double value over an integer QSlider of kSteps positions. setDoubleValue clamps the
 * double and calls showValue, which moves the knob to the nearest position. It sets showing_ while
 * doing so, so the valueChanged that follows is ignored by positionChanged. Any other change of
 * position, whether a drag, a key or a jump, recomputes value_ from the position and emits action.
 * A press off the knob first jumps the knob's centre to the pointer, then hands QSlider a press
 * made at the new knob centre, so its own drag continues from there.
 */
#include "ViewController/SpeedViewCtrl/DoubleValueSlider.h"

#include <algorithm>
#include <cmath>

#include <QStyle>
#include <QStyleOptionSlider>

DoubleValueSlider::DoubleValueSlider(QWidget* parent)
    : PointerControl<QSlider>(Qt::Horizontal, parent) {
    // With kSteps at 2000, an arrow key moves 20 positions (one hundredth of the range) and a page
    // key 200.
    setRange(0, kSteps);
    setSingleStep(kSteps / 100);
    setPageStep(kSteps / 10);
    connect(this, &QSlider::valueChanged, this, &DoubleValueSlider::positionChanged);
}

void DoubleValueSlider::setMinValue(double value) {
    min_ = value;
    // Re-clamps the stored value into the new range and repositions the knob for it.
    setDoubleValue(value_);
}

void DoubleValueSlider::setMaxValue(double value) {
    max_ = value;
    setDoubleValue(value_);
}

void DoubleValueSlider::setDoubleValue(double value) {
    // NaN falls to min_. The upper bound std::max(min_, max_) keeps clamp's low bound at or below
    // its high one; when max_ is below min_, every value pins to min_.
    value_ = std::isnan(value) ? min_ : std::clamp(value, min_, std::max(min_, max_));
    showValue();
}

void DoubleValueSlider::showValue() {
    const double span = max_ - min_;
    // For range 0.1 .. 2.1 and value 1.0: (0.9 / 2.0) * 2000 = 900. An empty or inverted range
    // puts the knob at 0.
    const int position = span > 0 ? int(std::lround((value_ - min_) / span * kSteps)) : 0;
    showing_ = true;
    setValue(position);
    showing_ = false;
}

void DoubleValueSlider::positionChanged(int position) {
    if (showing_)
        return;
    // The end positions take the bounds themselves, not a computed product. Position 900 in range
    // 0.1 .. 2.1 gives 0.1 + 2.0 * 900 / 2000 = 1.0.
    value_ = position >= kSteps ? max_ : min_ + (max_ - min_) * position / kSteps;
    if (position <= 0)
        value_ = min_;
    emit action();
}

QRect DoubleValueSlider::drawnKnobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int DoubleValueSlider::positionAtKnobCentre(const QPointF& point) const {
    // The knob's left edge travels from the groove's start to its end less one knob.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect knob = drawnKnobRect();
    const int travel = groove.width() - knob.width();
    if (travel <= 0)
        return minimum();
    // The pointer is taken as the knob's centre, so the knob's left edge lies half a knob width to
    // the left, measured from the groove's start.
    const int left = int(std::lround(point.x() - knob.width() / 2.0)) - groove.x();
    return QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(left, 0, travel),
                                           travel, option.upsideDown);
}

void DoubleValueSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        event->ignore();
        return;
    }
    const QPointF pointer = event->position();
    if (drawnKnobRect().contains(pointer.toPoint())) {
        QSlider::mousePressEvent(event);
        return;
    }
    // The jump is a user move (valueChanged: action); then the slider's own drag takes the knob
    // from its centre, so that it follows the pointer from where it now stands.
    setSliderPosition(positionAtKnobCentre(pointer));
    const QPointF centre = QRectF(drawnKnobRect()).center();
    // The made-up press keeps the button, buttons, modifiers and device. Its acceptance is copied
    // back to the real event.
    QMouseEvent onKnob(event->type(), centre, mapToGlobal(centre), event->button(),
                       event->buttons(), event->modifiers(), event->pointingDevice());
    QSlider::mousePressEvent(&onKnob);
    event->setAccepted(onKnob.isAccepted());
}
