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
    // A LUT import has begun checking and copying its files behind the panel's sheet, and has
    // ended with its result written (or not) into the clip. Each begin is followed by one end
    // while the panel lives. The owner keeps the clip bound meanwhile, so that the result goes
    // to the clip the user chose it for.
    virtual void lutImportWillBegin() {}
    virtual void lutImportDidEnd() {}
};
