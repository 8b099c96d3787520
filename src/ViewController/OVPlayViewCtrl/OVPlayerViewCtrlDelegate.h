#pragma once

#include <QSizeF>
#include <optional>

// The preview player controller's calls into its owner (the main window). Main thread.
class OVPlayerViewCtrlDelegate {
  public:
    virtual ~OVPlayerViewCtrlDelegate() = default;

    // Every progress report of the player while it is not stopped, after the controller has
    // refreshed its buttons and time label; `progress` is the player's frame index.
    virtual void playerProgressIsChanged(double progress) = 0;
    // Every stop report, after the buttons are refreshed.
    virtual void playerStopped() = 0;
    // Optional: playback was started, resumed or paused by the controller.
    virtual void playerStartOrPauseStatusChange() {}
    // Optional: the size of the picture being rendered; none lets the controller use its
    // background view's own size.
    virtual std::optional<QSizeF> getPlaySourceRenderSize() { return std::nullopt; }
    // Optional: Play asks for a pre-render instead of playing; the owner calls startPlay()
    // when the clip is ready. Without it such a Play does nothing.
    virtual void startPreTreatment() {}
};
