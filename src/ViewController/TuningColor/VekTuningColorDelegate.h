#pragma once

// The owner of the colour panel (the main window): shows and hides the before/after comparison
// while Show Original is held. Not owned by the panel; the owner clears it before it goes.
// Main thread.
class VekTuningColorDelegate {
  public:
    virtual ~VekTuningColorDelegate() = default;
    // Show Original was pressed: show the comparison.
    virtual void openColorEffectNotification() = 0;
    // Show Original was released (or left while pressed): hide it.
    virtual void closeColorEffectNotification() = 0;
};
