#pragma once

// A facet of another engine object (the light room's LUT stage): references taken on the facet
// go to its owner, so holding a facet keeps the owner alive, and QueryInterface for an interface
// the facet does not list is the owner's. The owner keeps the facet in a KestFacetPtr, which
// ends it when the owner ends. Without an owner (null) a facet is an ordinary reference-counted
// object.
//
//   class KestCubeLUT final : public KestFacet<IKestCubeLUT> { ... };
//   KestFacetPtr<KestCubeLUT> lut_{new KestCubeLUT(this, state)};  // inside the light room

#include <memory>

#include "Kest/Runtime/KestObject.h"

template <class... Interfaces>
class KestFacet : public KestObject<Interfaces...> {
  public:
    explicit KestFacet(IUnknown* owner) : owner_(owner) {}

    uint32_t AddRef() override {
        return owner_ ? owner_->AddRef() : KestObject<Interfaces...>::AddRef();
    }
    uint32_t Release() override {
        return owner_ ? owner_->Release() : KestObject<Interfaces...>::Release();
    }
    // Gives back the reference the facet was made with (the owner's, or the creator's).
    void endFacet() { KestObject<Interfaces...>::Release(); }

  protected:
    HRESULT queryOther(REFIID iid, void** object) override {
        return owner_ ? owner_->QueryInterface(iid, object) : E_NOINTERFACE;
    }

  private:
    IUnknown* owner_;  // not owned; outlives the facet
};

struct KestFacetDeleter {
    template <class T>
    void operator()(T* facet) const {
        if (facet)
            facet->endFacet();
    }
};
template <class T>
using KestFacetPtr = std::unique_ptr<T, KestFacetDeleter>;
