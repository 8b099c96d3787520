#pragma once

#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/KestComPtr.h"

// Typed access to one engine property set (IKestProperties).
//
// KestBasePropComptr holds its own reference to the set and offers the typed reads and writes.
// The other facets are the same access, named after the key group they are used for (Render,
// Self = the object's own keys such as an encoder's Codec keys, Source, PreProcess); each holds
// its own reference. KestPropComPtr is composed of all five.
//
// Reads leave the caller's preset value untouched when they fail, so a preset doubles as the
// default: `KestRational r{0, 1}; props.GetRational(key, &r);`. On an empty holder every
// operation answers E_POINTER and touches nothing. Threads: as the property set (any thread);
// a holder itself is used by one thread at a time.
class KestBasePropComptr {
  public:
    KestBasePropComptr() = default;
    explicit KestBasePropComptr(KestComPtr<IKestProperties> properties)
        : properties_(std::move(properties)) {}

    HRESULT GetInt(KestPropertyKey key, int32_t* value) const;
    HRESULT SetInt(KestPropertyKey key, int32_t value) const;
    HRESULT GetSize(KestPropertyKey key, KestSize* value) const;
    HRESULT SetSize(KestPropertyKey key, KestSize value) const;
    HRESULT GetRational(KestPropertyKey key, KestRational* value) const;
    HRESULT SetRational(KestPropertyKey key, KestRational value) const;
    HRESULT GetFloat(KestPropertyKey key, float* value) const;
    HRESULT SetFloat(KestPropertyKey key, float value) const;

    bool isEmpty() const { return !properties_; }
    const KestComPtr<IKestProperties>& properties() const { return properties_; }

  private:
    KestComPtr<IKestProperties> properties_;
};

class KestRenderPropComPtr : public KestBasePropComptr {
    using KestBasePropComptr::KestBasePropComptr;
};
class KestSelfPropComPtr : public KestBasePropComptr {
    using KestBasePropComptr::KestBasePropComptr;
};
class KestSourcePropComPtr : public KestBasePropComptr {
    using KestBasePropComptr::KestBasePropComptr;
};
class KestPreProcessPropComPtr : public KestBasePropComptr {
    using KestBasePropComptr::KestBasePropComptr;
};

class KestPropComPtr {
  public:
    KestPropComPtr() = default;
    explicit KestPropComPtr(const KestComPtr<IKestProperties>& properties)
        : base_(properties),
          render_(properties),
          self_(properties),
          source_(properties),
          preProcess_(properties) {}

    HRESULT GetInt(KestPropertyKey key, int32_t* value) const { return base_.GetInt(key, value); }
    HRESULT SetInt(KestPropertyKey key, int32_t value) const { return base_.SetInt(key, value); }
    HRESULT GetSize(KestPropertyKey key, KestSize* value) const {
        return base_.GetSize(key, value);
    }
    HRESULT SetSize(KestPropertyKey key, KestSize value) const { return base_.SetSize(key, value); }
    HRESULT GetRational(KestPropertyKey key, KestRational* value) const {
        return base_.GetRational(key, value);
    }
    HRESULT SetRational(KestPropertyKey key, KestRational value) const {
        return base_.SetRational(key, value);
    }
    HRESULT GetFloat(KestPropertyKey key, float* value) const { return base_.GetFloat(key, value); }
    HRESULT SetFloat(KestPropertyKey key, float value) const { return base_.SetFloat(key, value); }

    bool isEmpty() const { return base_.isEmpty(); }
    const KestBasePropComptr& base() const { return base_; }
    const KestRenderPropComPtr& render() const { return render_; }
    const KestSelfPropComPtr& self() const { return self_; }
    const KestSourcePropComPtr& source() const { return source_; }
    const KestPreProcessPropComPtr& preProcess() const { return preProcess_; }

  private:
    KestBasePropComptr base_;
    KestRenderPropComPtr render_;
    KestSelfPropComPtr self_;
    KestSourcePropComPtr source_;
    KestPreProcessPropComPtr preProcess_;
};
