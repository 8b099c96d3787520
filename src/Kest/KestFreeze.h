#pragma once

// One freeze of a KestMarkBook (IKestFreeze); values live in the timeline state's time map.
// Once removed from its book it is detached and answers E_UNEXPECTED. Setters from the main
// thread; getters from any thread.

#include <atomic>
#include <functional>
#include <memory>

#include "Kest/IKestFreeze.h"
#include "Kest/KestObject.h"
#include "Kest/KestTimelineState.h"

namespace kest {

class KestFreeze final : public KestObject<IKestFreeze> {
  public:
    KestFreeze(std::shared_ptr<KestTimelineState> state, KestTimeMap::Id id)
        : state_(std::move(state)), id_(id) {}

    HRESULT GetLength(int32_t* frames) override;
    HRESULT SetLength(int32_t frames) override;
    HRESULT GetPosition(int32_t* sourceFrame) override;
    HRESULT GetType(int32_t* type) override;
    HRESULT SetType(int32_t type) override;

    KestTimeMap::Id id() const { return id_; }
    void detach() { detached_ = true; }

  private:
    HRESULT read(const std::function<void(const KestFreezeValues&)>& get);
    HRESULT write(const std::function<bool(KestTimeMap&, KestTimeMap::Id)>& set);

    std::shared_ptr<KestTimelineState> state_;
    const KestTimeMap::Id id_;
    std::atomic<bool> detached_{false};
};

}  // namespace kest
