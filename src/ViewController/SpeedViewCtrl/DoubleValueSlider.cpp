#include "ViewController/SpeedViewCtrl/DoubleValueSlider.h"

#include <algorithm>
#include <cmath>

DoubleValueSlider::DoubleValueSlider(QWidget* parent)
    : PointerControl<QSlider>(Qt::Horizontal, parent) {
    setRange(0, kSteps);
    setSingleStep(kSteps / 100);
    setPageStep(kSteps / 10);
    connect(this, &QSlider::valueChanged, this, &DoubleValueSlider::positionChanged);
}

void DoubleValueSlider::setMinValue(double value) {
    min_ = value;
    setDoubleValue(value_);
}

void DoubleValueSlider::setMaxValue(double value) {
    max_ = value;
    setDoubleValue(value_);
}

void DoubleValueSlider::setDoubleValue(double value) {
    value_ = std::isnan(value) ? min_ : std::clamp(value, min_, std::max(min_, max_));
    showValue();
}

void DoubleValueSlider::showValue() {
    const double span = max_ - min_;
    const int position = span > 0 ? int(std::lround((value_ - min_) / span * kSteps)) : 0;
    showing_ = true;
    setValue(position);
    showing_ = false;
}

void DoubleValueSlider::positionChanged(int position) {
    if (showing_)
        return;
    value_ = position >= kSteps ? max_ : min_ + (max_ - min_) * position / kSteps;
    if (position <= 0)
        value_ = min_;
    emit action();
}
