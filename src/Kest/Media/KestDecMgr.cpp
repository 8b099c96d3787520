#include "Kest/Media/KestDecMgr.h"

#include "Kest/Media/KestMediaInfo.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Runtime/KestStrings.h"

namespace kest {

HRESULT KestDecMgr::GetMediaInfo(BSTR path, int32_t openFlags, int32_t detail, IMediaInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (!path)
        return E_POINTER;
    if (openFlags != kKestMediaInfoOpen_Default)
        return E_INVALIDARG;
    const auto probe = KestMediaProbe::open(toUtf8(path));
    if (!probe)
        return KEST_E_CANNOTOPEN;
    *info = new KestMediaInfo(*probe, detail);
    return S_OK;
}

}  // namespace kest
