#pragma once

#include "Kest/Runtime/KestUnknown.h"

// What a media file holds, as read by IDecMgr::GetMediaInfo: its duration and, per program, its
// streams. Read-only; any thread. Indexes outside their range give 0 counts or null.
class IMediaInfo : public IUnknown {
  public:
    static constexpr IID kIID = IID_IMediaInfo;

    // The file's duration in seconds; 0 when unknown. S_OK; E_POINTER for a null out pointer.
    virtual HRESULT GetDuration(double* seconds) = 0;
    // Number of programs (a plain file has one).
    virtual int32_t GetProgramCount() = 0;
    // Number of streams of program `program`.
    virtual int32_t GetStreamCount(int32_t program) = 0;
    // The picture size of a stream (owned by the media information, valid while it lives), or
    // null for a stream without pictures (audio, data) or an index out of range.
    virtual const KestSize* GetStreamPictureSize(int32_t program, int32_t stream) = 0;
};
