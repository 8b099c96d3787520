/*
 * Creates views for one player. Each view shares the player's frame hand-off, so each shows the
 * same pictures.
 */
#include "Kest/Playback/KestPlayerViewMgr.h"

#include "Kest/Playback/KestPlayerView.h"

namespace kest {

KestPlayerViewMgr::KestPlayerViewMgr(std::shared_ptr<KestFrameHandOff> handOff)
    : handOff_(std::move(handOff)) {}

HRESULT KestPlayerViewMgr::CreatePlayerView(QWidget* parent, const KestRect& box,
                                            IPlayerView** view) {
    if (!parent || !view)
        return E_POINTER;
    *view = nullptr;
    if (box.right < box.left || box.bottom < box.top)
        return E_INVALIDARG;
    *view = new KestPlayerView(handOff_, parent, box);
    return S_OK;
}

}  // namespace kest
