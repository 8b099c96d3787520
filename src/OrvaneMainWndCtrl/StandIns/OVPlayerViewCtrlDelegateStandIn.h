#pragma once

#include <QSizeF>

// The preview player controller's reports to its owner, all on the main thread.
class OVPlayerViewCtrlDelegateStandIn {
  public:
    virtual ~OVPlayerViewCtrlDelegateStandIn() = default;
    // The source frame index shown, whenever the player reports progress and is not stopped.
    virtual void playerProgressIsChanged(double progress) = 0;
    virtual void playerStopped() = 0;
    // After Play or pause by the controller's own button.
    virtual void playerStartOrPauseStatusChange() {}
    // From Play while a pre-render is asked for and the player is not playing.
    virtual void startPreTreatment() {}
    // Where the Before/After captions go.
    virtual QSizeF getPlaySourceRenderSize() { return QSizeF(0, 0); }
};
