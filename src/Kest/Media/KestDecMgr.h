#pragma once

// The decoder manager (class CLSID_CDecMgr): media information of files, read with the engine's
// probe (local regular files only, as for timelines). Keeps no state: any thread, calls may
// overlap.

#include "Kest/Runtime/IDecMgr.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestDecMgr final : public KestObject<IDecMgr> {
  public:
    HRESULT GetMediaInfo(BSTR path, int32_t openFlags, int32_t detail, IMediaInfo** info) override;
};

}  // namespace kest
