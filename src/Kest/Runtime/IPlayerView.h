#pragma once

#include "Kest/Runtime/KestUnknown.h"

class QWidget;

// A view that shows a player's pictures (made by IPlayerViewMgr). Main thread only.
class IPlayerView : public IUnknown {
  public:
    static constexpr IID kIID = IID_IPlayerView;

    // Binds a timeline's view render source (IKestTimelineBase::GetRenderSources); null
    // unbinds and the view shows black. `mode`: 1 shows the picture at the view's size keeping
    // its aspect (the only value callers pass); 0 shows it at its render size, centred.
    // E_INVALIDARG for an object that is not a render source or another mode.
    virtual HRESULT SetSource(IUnknown* renderSource, int32_t mode) = 0;
    // The widget that shows the pictures, a child of the parent given at creation; null once
    // the parent has gone. Callers may move and resize it (setGeometry); the view owns it.
    virtual QWidget* GetNativeView() = 0;
};
