#pragma once

#include "Kest/Runtime/KestKey.h"
#include "Kest/Runtime/KestUnknown.h"

// A property set: typed values under KestKey keys (KestKey.h says which set holds which key).
// A read fails with KEST_E_NOPROPERTY for a key the set does not hold and leaves the out value
// untouched, so a caller's preset value survives a failed read. Reads and writes of one set may
// come from any thread; each call is atomic.
class IKestProperties : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestProperties;

    // 32-bit integer. Get: S_OK and *value; KEST_E_NOPROPERTY; E_POINTER for a null out.
    virtual HRESULT GetInt(KestPropertyKey key, int32_t* value) = 0;
    // Set: S_OK; KEST_E_NOPROPERTY for a key the set does not accept; E_INVALIDARG for a value
    // the key does not accept.
    virtual HRESULT SetInt(KestPropertyKey key, int32_t value) = 0;

    // Size (width, height). Failures as for GetInt / SetInt.
    virtual HRESULT GetSize(KestPropertyKey key, KestSize* value) = 0;
    virtual HRESULT SetSize(KestPropertyKey key, KestSize value) = 0;

    // Rational (64-bit numerator, denominator). Failures as for GetInt / SetInt; a zero
    // denominator is E_INVALIDARG on Set.
    virtual HRESULT GetRational(KestPropertyKey key, KestRational* value) = 0;
    virtual HRESULT SetRational(KestPropertyKey key, KestRational value) = 0;

    // 32-bit float. Failures as for GetInt / SetInt.
    virtual HRESULT GetFloat(KestPropertyKey key, float* value) = 0;
    virtual HRESULT SetFloat(KestPropertyKey key, float value) = 0;
};
