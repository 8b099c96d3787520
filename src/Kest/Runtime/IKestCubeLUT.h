#pragma once

#include "Kest/Runtime/KestUnknown.h"

// The 3D LUT stage of a light-room processor (queried from IKestLightRoomProcessor). It applies
// one lookup table (a ".cube" or ".3dl" file) to the picture while enabled. Main thread.
class IKestCubeLUT : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestCubeLUT;

    // The stage on or off. S_OK; E_POINTER for a null out pointer.
    virtual HRESULT GetEnable(bool* enabled) = 0;
    virtual HRESULT SetEnable(bool enabled) = 0;

    // Uses the table in file `path` and remembers `alias` as its name. A null or empty path
    // removes the table (the stage then leaves the picture unchanged) and clears the alias.
    // KEST_E_CANNOTOPEN when the file cannot be read as a table: the alias is still kept, the
    // picture is left unchanged.
    virtual HRESULT SetLUT(const wchar_t* path, const wchar_t* alias) = 0;
    // The alias as a runtime string the caller frees with SysFreeString; an empty runtime
    // string when none is set. E_POINTER for a null out pointer; E_OUTOFMEMORY.
    virtual HRESULT GetAlias(BSTR* alias) = 0;
};
