#pragma once

// One mark of a KestMarkBook (IKestMarkdown). Its values live in the timeline state's time map;
// the object only names the mark. Once removed from its book it is detached and answers
// E_UNEXPECTED. Setters from the main thread; getters from any thread.

#include <atomic>
#include <functional>
#include <memory>

#include "Kest/IKestMarkdown.h"
#include "Kest/KestObject.h"
#include "Kest/KestTimelineState.h"

namespace kest {

class KestMarkdown final : public KestObject<IKestMarkdown> {
  public:
    KestMarkdown(std::shared_ptr<KestTimelineState> state, KestTimeMap::Id id)
        : state_(std::move(state)), id_(id) {}

    HRESULT GetRange(KestRange* range) override;
    // Clipped, not refused (KestTimeMap::setMarkRange).
    HRESULT SetRange(const KestRange& range) override;
    HRESULT GetSpeedEnable(bool* enabled) override;
    HRESULT SetSpeedEnable(bool enabled) override;
    HRESULT GetSpeed(KestRational* speed) override;
    HRESULT SetSpeed(KestRational speed) override;
    HRESULT GetReverse(bool* reverse, bool* keepAudio) override;
    HRESULT SetReverse(bool reverse, bool keepAudio) override;
    HRESULT GetReplayEnable(bool* enabled) override;
    HRESULT SetReplayEnable(bool enabled) override;
    HRESULT GetReplayTimes(int32_t* times) override;
    HRESULT SetReplayTimes(int32_t times) override;

    KestTimeMap::Id id() const { return id_; }
    void detach() { detached_ = true; }  // by the book, when the mark leaves it

  private:
    HRESULT read(const std::function<void(const KestMarkValues&)>& get);
    HRESULT write(const std::function<bool(KestTimeMap&, KestTimeMap::Id)>& set);

    std::shared_ptr<KestTimelineState> state_;
    const KestTimeMap::Id id_;
    std::atomic<bool> detached_{false};
};

}  // namespace kest
