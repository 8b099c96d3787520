#pragma once

#include <cstdint>

// The owner of the speed panel (the main window): answers the length of a new speed mark.
// Main thread.
class SpeedViewControllerDelegate {
  public:
    virtual ~SpeedViewControllerDelegate() = default;
    // Source frames a new mark spans; 0 without an open clip.
    virtual int32_t getMarkFrameLengthValue() = 0;
};
