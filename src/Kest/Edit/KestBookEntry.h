#pragma once

// What a mark (KestMarkdown) and a freeze (KestFreeze) of a KestMarkBook share: the object only
// names its entry; the values live in the timeline state's time map, found there by `Find`.
// Once removed from its book it is detached and answers E_UNEXPECTED. Setters from the main
// thread; getters from any thread.

#include <atomic>
#include <functional>
#include <memory>

#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

template <class Interface, class Values, const Values* (KestTimeMap::*Find)(KestTimeMap::Id) const>
class KestBookEntry : public KestObject<Interface> {
  public:
    KestBookEntry(std::shared_ptr<KestTimelineState> state, KestTimeMap::Id id)
        : state_(std::move(state)), id_(id) {}

    KestTimeMap::Id id() const { return id_; }
    void detach() { detached_ = true; }  // by the book, when the entry leaves it

  protected:
    ~KestBookEntry() override = default;

    // Hands the entry's values to `get` under the state's lock. E_UNEXPECTED once detached or
    // when the time map no longer holds the entry.
    HRESULT read(const std::function<void(const Values&)>& get) {
        if (detached_)
            return E_UNEXPECTED;
        return state_->readTimeMap([&](const KestTimeMap& map) {
            const Values* v = (map.*Find)(id_);
            if (!v)
                return E_UNEXPECTED;
            get(*v);
            return S_OK;
        });
    }

    // Changes the entry through `set` (a KestTimeMap setter, given the entry's id). E_UNEXPECTED
    // once detached or when `set` answers false.
    HRESULT write(const std::function<bool(KestTimeMap&, KestTimeMap::Id)>& set) {
        if (detached_)
            return E_UNEXPECTED;
        return state_->editTimeMap([&](KestTimeMap& map) { return set(map, id_); }) ? S_OK
                                                                                    : E_UNEXPECTED;
    }

  private:
    std::shared_ptr<KestTimelineState> state_;
    const KestTimeMap::Id id_;
    std::atomic<bool> detached_{false};
};

}  // namespace kest
