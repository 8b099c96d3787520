#pragma once

#include <cstdint>

class QWidget;

// The owner of a time-entry control: gives the allowed range (asked afresh at every check) and
// hears when typing ended and when a step changed a field. `view` is the control's view.
// Main thread.
class TrimTimeAdjustDelegate {
  public:
    virtual ~TrimTimeAdjustDelegate() = default;
    virtual void trimSegmentTimeDidEndEditing(QWidget* view) = 0;
    virtual void trimSegmentTimeDidChangedByStepper(QWidget* view) = 0;
    virtual int64_t getMinValueForTrimSegment(bool isStart) = 0;
    virtual int64_t getMaxValueForTrimSegment(bool isStart) = 0;
};
