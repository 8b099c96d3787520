#pragma once

// The object a timeline hands out as its render source (IKestTimelineBase::GetRenderSources):
// the tool passes it to the player and the player view untouched; the engine asks it for the
// timeline's shared state. Its identifier is internal to the engine.

#include <memory>

#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/KestObject.h"

inline constexpr IID IID_IKestRenderSourceInternal = kestInterfaceID(0x80);

class IKestRenderSourceInternal : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestRenderSourceInternal;
    virtual std::shared_ptr<kest::KestTimelineState> timelineState() = 0;
};

namespace kest {

class KestRenderSource final : public KestObject<IKestRenderSourceInternal> {
  public:
    explicit KestRenderSource(std::shared_ptr<KestTimelineState> state)
        : state_(std::move(state)) {}
    std::shared_ptr<KestTimelineState> timelineState() override { return state_; }

  private:
    std::shared_ptr<KestTimelineState> state_;
};

// The timeline state behind a render source (or a timeline), or null.
std::shared_ptr<KestTimelineState> timelineStateOf(IUnknown* sourceOrTimeline);

}  // namespace kest
