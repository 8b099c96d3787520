#pragma once

// The shared implementation of IUnknown for engine classes:
//
//   class KestFreeze final : public KestObject<IKestFreeze> { ... };
//   class KestTimeline final : public KestObject<IKestTimelineBase, IKestProperties> { ... };
//
// The reference count is atomic; the object deletes itself when it reaches zero. QueryInterface
// answers IUnknown and every listed interface; a class that offers more (facets owned by other
// objects) overrides queryOther(). Objects are made with `new` and start with one reference:
// hand them out with KestComPtr<T>::adopt or as a creation's out pointer.

#include <atomic>
#include <type_traits>

#include "Kest/Runtime/KestUnknown.h"

template <class First, class... Rest>
class KestObject : public First, public Rest... {
  public:
    KestObject() = default;
    KestObject(const KestObject&) = delete;
    KestObject& operator=(const KestObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        } else if (!findListed<First, Rest...>(iid, object)) {
            if (HRESULT hr = queryOther(iid, object); FAILED(hr))
                return hr;
            return *object ? S_OK : E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

    uint32_t Release() override {
        const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    ~KestObject() override = default;

    // Interfaces not in the list; must store a pointer carrying one added reference, or answer
    // E_NOINTERFACE.
    virtual HRESULT queryOther(REFIID, void**) { return E_NOINTERFACE; }

  private:
    template <class I, class... More>
    bool findListed(REFIID iid, void** object) {
        if (iid == I::kIID) {
            *object = static_cast<I*>(this);
            return true;
        }
        if constexpr (sizeof...(More) > 0)
            return findListed<More...>(iid, object);
        return false;
    }

    std::atomic<uint32_t> refs_{1};
};
