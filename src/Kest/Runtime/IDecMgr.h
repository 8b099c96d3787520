#pragma once

#include "Kest/Runtime/IMediaInfo.h"
#include "Kest/Runtime/KestUnknown.h"

// Options of IDecMgr::GetMediaInfo.
inline constexpr int32_t kKestMediaInfoOpen_Default = 0;
// Bits of the detail mask: 1 duration, 2 programs and streams, 8 picture sizes. 11 asks for all
// three (what callers pass).
inline constexpr int32_t kKestMediaInfoDetail_Duration = 1;
inline constexpr int32_t kKestMediaInfoDetail_Streams = 2;
inline constexpr int32_t kKestMediaInfoDetail_PictureSize = 8;
inline constexpr int32_t kKestMediaInfoDetail_All = 11;

// The decoder manager (CoCreateInstance of CLSID_CDecMgr): reads media information of files.
// Any thread; calls may overlap.
class IDecMgr : public IUnknown {
  public:
    static constexpr IID kIID = IID_IDecMgr;

    // Reads the file at `path` (a runtime string; the caller keeps and frees it). `openFlags`:
    // kKestMediaInfoOpen_Default. `detail`: a mask of kKestMediaInfoDetail_ bits. *info
    // receives the information with one reference. KEST_E_CANNOTOPEN when the file cannot be
    // read as media; E_POINTER for a null path or out pointer.
    virtual HRESULT GetMediaInfo(BSTR path, int32_t openFlags, int32_t detail,
                                 IMediaInfo** info) = 0;
};
