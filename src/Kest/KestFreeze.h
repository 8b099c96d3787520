#pragma once

// One freeze of a KestMarkBook (IKestFreeze); values live in the book's time map. A freeze
// removed from its book (or outliving it) answers E_UNEXPECTED. Main thread for setters; getters
// from any thread.

#include <atomic>
#include <functional>

#include "Kest/IKestFreeze.h"
#include "Kest/KestObject.h"
#include "Kest/KestTimeMap.h"

namespace kest {

class KestMarkBook;

class KestFreeze final : public KestObject<IKestFreeze> {
  public:
    KestFreeze(KestMarkBook* book, KestTimeMap::Id id) : book_(book), id_(id) {}

    HRESULT GetLength(int32_t* frames) override;
    HRESULT SetLength(int32_t frames) override;
    HRESULT GetPosition(int32_t* sourceFrame) override;
    HRESULT GetType(int32_t* type) override;
    HRESULT SetType(int32_t type) override;

    KestTimeMap::Id id() const { return id_; }
    void detach() { book_ = nullptr; }

  private:
    HRESULT read(const std::function<void(const KestFreezeValues&)>& get);

    std::atomic<KestMarkBook*> book_;
    const KestTimeMap::Id id_;
};

}  // namespace kest
