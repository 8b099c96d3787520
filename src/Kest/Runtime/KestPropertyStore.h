#pragma once

// A property set that stores what it is given: each accepted key has one value type, fixed
// when the set is made (KestKey.h). A key the set does not accept, or a value of another type,
// fails with KEST_E_NOPROPERTY; an accepted key that was never written reads as its default.
// Used for the engine's global settings and the encoder's output settings. Any thread.

#include <map>
#include <mutex>
#include <variant>

#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

using KestPropertyValue = std::variant<int32_t, KestSize, KestRational, float>;

class KestPropertyStore final : public KestObject<IKestProperties> {
  public:
    // `accepted`: every key the set holds, with its default value (which fixes its type).
    explicit KestPropertyStore(std::map<KestPropertyKey, KestPropertyValue> accepted);

    HRESULT GetInt(KestPropertyKey key, int32_t* value) override { return get(key, value); }
    HRESULT SetInt(KestPropertyKey key, int32_t value) override { return set(key, value); }
    HRESULT GetSize(KestPropertyKey key, KestSize* value) override { return get(key, value); }
    HRESULT SetSize(KestPropertyKey key, KestSize value) override { return set(key, value); }
    HRESULT GetRational(KestPropertyKey key, KestRational* value) override {
        return get(key, value);
    }
    HRESULT SetRational(KestPropertyKey key, KestRational value) override {
        if (value.den == 0)
            return E_INVALIDARG;
        return set(key, value);
    }
    HRESULT GetFloat(KestPropertyKey key, float* value) override { return get(key, value); }
    HRESULT SetFloat(KestPropertyKey key, float value) override { return set(key, value); }

    // A copy of every value, for the engine's own readers.
    std::map<KestPropertyKey, KestPropertyValue> values() const;

  private:
    template <class T>
    HRESULT get(KestPropertyKey key, T* out) {
        if (!out)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end() || !std::holds_alternative<T>(it->second))
            return KEST_E_NOPROPERTY;
        *out = std::get<T>(it->second);
        return S_OK;
    }
    template <class T>
    HRESULT set(KestPropertyKey key, T value) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end() || !std::holds_alternative<T>(it->second))
            return KEST_E_NOPROPERTY;
        it->second = value;
        return S_OK;
    }

    mutable std::mutex mutex_;
    std::map<KestPropertyKey, KestPropertyValue> values_;
};

}  // namespace kest
