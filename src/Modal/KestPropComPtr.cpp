/*
 * Forwards each typed read and write of KestBasePropComptr to the held IKestProperties and passes
 * the engine's HRESULT back unchanged; no value is converted or cached here.
 */
#include "Modal/KestPropComPtr.h"

// Each operation goes to the set as it stands; an empty holder answers E_POINTER.

HRESULT KestBasePropComptr::GetInt(KestPropertyKey key, int32_t* value) const {
    // Reads also refuse a null output pointer with E_POINTER before the engine is reached, so the
    // caller's preset default is never touched on that path.
    if (!properties_ || !value)
        return E_POINTER;
    return properties_->GetInt(key, value);
}

HRESULT KestBasePropComptr::SetInt(KestPropertyKey key, int32_t value) const {
    // Writes check only the holder; the value goes to the engine as given, with no range check
    // here.
    if (!properties_)
        return E_POINTER;
    return properties_->SetInt(key, value);
}

HRESULT KestBasePropComptr::GetSize(KestPropertyKey key, KestSize* value) const {
    if (!properties_ || !value)
        return E_POINTER;
    return properties_->GetSize(key, value);
}

HRESULT KestBasePropComptr::SetSize(KestPropertyKey key, KestSize value) const {
    if (!properties_)
        return E_POINTER;
    return properties_->SetSize(key, value);
}

HRESULT KestBasePropComptr::GetRational(KestPropertyKey key, KestRational* value) const {
    if (!properties_ || !value)
        return E_POINTER;
    return properties_->GetRational(key, value);
}

HRESULT KestBasePropComptr::SetRational(KestPropertyKey key, KestRational value) const {
    if (!properties_)
        return E_POINTER;
    return properties_->SetRational(key, value);
}

HRESULT KestBasePropComptr::GetFloat(KestPropertyKey key, float* value) const {
    if (!properties_ || !value)
        return E_POINTER;
    return properties_->GetFloat(key, value);
}

HRESULT KestBasePropComptr::SetFloat(KestPropertyKey key, float value) const {
    if (!properties_)
        return E_POINTER;
    return properties_->SetFloat(key, value);
}
