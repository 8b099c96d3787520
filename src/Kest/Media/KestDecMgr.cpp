/*
 * Answers media-information requests by probing the file through the shared probe cache and
 * wrapping that probe, at the requested detail, in a new KestMediaInfo.
 */
#include "Kest/Media/KestDecMgr.h"

#include "Kest/Media/KestMediaInfo.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Media/KestProbeCache.h"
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
    auto probe = KestProbeCache::probe(toUtf8(path));
    if (!probe)
        return KEST_E_CANNOTOPEN;
    *info = new KestMediaInfo(std::move(probe), detail);
    return S_OK;
}

}  // namespace kest
