#pragma once

// Makes the views of one player (IPlayerViewMgr); every view shows that player's pictures.
// Main thread only.

#include <memory>

#include "Kest/Runtime/IPlayerViewMgr.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestFrameHandOff;

class KestPlayerViewMgr final : public KestObject<IPlayerViewMgr> {
  public:
    explicit KestPlayerViewMgr(std::shared_ptr<KestFrameHandOff> handOff);
    HRESULT CreatePlayerView(QWidget* parent, const KestRect& box, IPlayerView** view) override;

  private:
    std::shared_ptr<KestFrameHandOff> handOff_;
};

}  // namespace kest
