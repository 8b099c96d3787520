#pragma once

// One mark of a KestMarkBook (IKestMarkdown). Its values live in the book's time map; the object
// only names the mark. A mark removed from its book (or outliving it) answers E_UNEXPECTED.
// Main thread for setters; getters from any thread.

#include <atomic>
#include <functional>

#include "Kest/IKestMarkdown.h"
#include "Kest/KestObject.h"
#include "Kest/KestTimeMap.h"

namespace kest {

class KestMarkBook;

class KestMarkdown final : public KestObject<IKestMarkdown> {
  public:
    KestMarkdown(KestMarkBook* book, KestTimeMap::Id id) : book_(book), id_(id) {}

    HRESULT GetRange(KestRange* range) override;
    HRESULT SetRange(const KestRange& range) override;  // clipped, see KestTimeMap::setMarkRange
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
    // Called by the book when the mark leaves it.
    void detach() { book_ = nullptr; }

  private:
    HRESULT read(const std::function<void(const KestMarkValues&)>& get);
    HRESULT write(const std::function<bool(KestTimeMap&, KestTimeMap::Id)>& set);

    std::atomic<KestMarkBook*> book_;
    const KestTimeMap::Id id_;
};

}  // namespace kest
