#pragma once

// The engine's decoder manager (class CLSID_CDecMgr) and the media information it answers.
// Reads a local file's container header only (no packet scan): duration, programs, streams and
// picture sizes. Paths naming a protocol or URL, and anything but a regular file, are refused.
// Any thread; calls may overlap.

#include "Kest/IDecMgr.h"
#include "Kest/KestObject.h"

class KestDecMgr final : public KestObject<IDecMgr> {
  public:
    HRESULT GetMediaInfo(BSTR path, int32_t openFlags, int32_t detail, IMediaInfo** info) override;

  private:
    ~KestDecMgr() override = default;
};
