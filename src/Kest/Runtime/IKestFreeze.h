#pragma once

#include "Kest/Runtime/KestUnknown.h"

// Freeze types: which play of the held source frame the freeze applies to.
inline constexpr int32_t kKestFreezeType_FirstPlay = 0;
inline constexpr int32_t kKestFreezeType_LastPlay = 1;
inline constexpr int32_t kKestFreezeType_EveryPlay = 2;

// One freeze of a mark book (IKestMarkBook): a source frame held for a number of frames.
// Getters answer S_OK (E_POINTER for a null out pointer); setters S_OK or E_INVALIDARG for a
// value the freeze does not accept (nothing changes then). Main thread; reads also from engine
// threads.
class IKestFreeze : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestFreeze;

    // Length of the hold in rendered frames. E_INVALIDARG for a length below 1.
    virtual HRESULT GetLength(int32_t* frames) = 0;
    virtual HRESULT SetLength(int32_t frames) = 0;
    // The held source frame (fixed when the freeze is added).
    virtual HRESULT GetPosition(int32_t* sourceFrame) = 0;
    // kKestFreezeType_...; E_INVALIDARG for other values.
    virtual HRESULT GetType(int32_t* type) = 0;
    virtual HRESULT SetType(int32_t type) = 0;
};
