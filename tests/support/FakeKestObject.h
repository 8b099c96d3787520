#pragma once

// The base of every fake engine object: a real reference count (destroyed at zero), the
// QueryInterface of its interfaces, and a probe that tells a test when the object went away.
//
//   auto* p = new FakeKestObject<IKestFreeze>();  // count 1: the creator's reference
//   KestComPtr<IKestFreeze> held = KestComPtr<IKestFreeze>::adopt(p);

#include <atomic>
#include <memory>

#include "Kest/Runtime/KestUnknown.h"

// Shared with a test so that it can check the count and the end of an object it no longer
// references.
struct FakeKestLifetime {
    std::atomic<int> refCount{0};
    std::atomic<bool> destroyed{false};
};

template <class... Interfaces>
class FakeKestObject : public Interfaces... {
  public:
    FakeKestObject() : life_(std::make_shared<FakeKestLifetime>()) { life_->refCount = 1; }
    FakeKestObject(const FakeKestObject&) = delete;
    FakeKestObject& operator=(const FakeKestObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        } else {
            ((iid == Interfaces::kIID && !*object ? (void)(*object = static_cast<Interfaces*>(this))
                                                  : (void)0),
             ...);
        }
        if (!*object) {
            if (!queryOther(iid, object))
                return E_NOINTERFACE;
            return S_OK;  // queryOther added its own reference
        }
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++life_->refCount); }
    uint32_t Release() override {
        const int left = --life_->refCount;
        if (left == 0)
            delete this;
        return static_cast<uint32_t>(left);
    }

    int refCount() const { return life_->refCount; }
    std::shared_ptr<FakeKestLifetime> lifetime() const { return life_; }

  protected:
    virtual ~FakeKestObject() { life_->destroyed = true; }
    // Interfaces served by other objects (a timeline's facets): store a pointer carrying its
    // own reference and answer true.
    virtual bool queryOther(REFIID, void**) { return false; }

  private:
    template <class T, class...>
    struct FirstOf {
        using type = T;
    };
    using First = typename FirstOf<Interfaces...>::type;

    std::shared_ptr<FakeKestLifetime> life_;
};
