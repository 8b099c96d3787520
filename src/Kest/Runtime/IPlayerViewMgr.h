#pragma once

#include "Kest/Runtime/IPlayerView.h"
#include "Kest/Runtime/KestUnknown.h"

class QWidget;

// Makes the views of one player (IKestPlayer::GetPlayerViewMgr). Main thread only.
class IPlayerViewMgr : public IUnknown {
  public:
    static constexpr IID kIID = IID_IPlayerViewMgr;

    // Makes a view inside `parent` (a QWidget) covering `box` (parent coordinates, y down) and
    // attaches it to the player; *view receives it with one reference. E_POINTER for a null
    // parent or out pointer; E_INVALIDARG for a box with right < left or bottom < top.
    virtual HRESULT CreatePlayerView(QWidget* parent, const KestRect& box, IPlayerView** view) = 0;
};
