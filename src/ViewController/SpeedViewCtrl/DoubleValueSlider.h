#pragma once

#include <QMouseEvent>
#include <QSlider>

#include "Tools/PointerControl.h"

// A horizontal slider whose value is a double kept exactly as set: the knob stands at the
// nearest of kSteps positions, but reading the value answers what was set, so setting a value
// and reading it back never moves it to a step. A user move sets the value from the knob's
// position and emits `action`. Values are limited to the range. Main thread.
class DoubleValueSlider : public PointerControl<QSlider> {
    Q_OBJECT
  public:
    static constexpr int kSteps = 2000;

    explicit DoubleValueSlider(QWidget* parent = nullptr);

    double minValue() const { return min_; }
    void setMinValue(double value);
    double maxValue() const { return max_; }
    void setMaxValue(double value);
    double doubleValue() const { return value_; }
    // Stores the value (limited to the range) and moves the knob; emits nothing.
    void setDoubleValue(double value);

    // The knob as the style draws it, in widget coordinates.
    QRect drawnKnobRect() const;
    // The knob position (0..kSteps) whose knob centre stands at `point`, within the range.
    int positionAtKnobCentre(const QPointF& point) const;

  signals:
    // The user moved the knob (drag, click or key); doubleValue() is the new value.
    void action();

  protected:
    // The primary button only, as the kit's sliders: a press on the track jumps the knob's centre
    // to the pointer, a press on the drawn knob keeps it; either way the knob then follows the
    // drag until the release.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void showValue();
    void positionChanged(int position);

    double min_ = 0;
    double max_ = 1;
    double value_ = 0;
    bool showing_ = false;
};
