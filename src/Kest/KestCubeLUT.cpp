/*
 * Forwards the LUT switch and file to the shared KestEffects and keeps only the alias itself. The
 * table and the switch live in KestEffects, so every holder of the same effects sees them.
 */
#include "Kest/KestCubeLUT.h"

#include <cstdio>

#include "Kest/KestEffects.h"
#include "Kest/KestRuntime.h"
#include "Kest/KestWideText.h"

namespace kest {

KestCubeLUT::KestCubeLUT(IUnknown* owner, std::shared_ptr<KestEffects> effects)
    : KestFacet(owner), effects_(std::move(effects)) {}

HRESULT KestCubeLUT::GetEnable(bool* enabled) {
    if (!enabled)
        return E_POINTER;
    *enabled = effects_->lutEnabled();
    return S_OK;
}

HRESULT KestCubeLUT::SetEnable(bool enabled) {
    effects_->setLutEnabled(enabled);
    return S_OK;
}

// A path that converts to empty text clears both the table and the alias. The alias is stored
// before the file is tried, so a refused file keeps the new alias while the table is cleared.
HRESULT KestCubeLUT::SetLUT(const wchar_t* path, const wchar_t* alias) {
    const std::string file = utf8FromWide(path);
    if (file.empty()) {
        effects_->setLutFile("");
        alias_.clear();
        return S_OK;
    }
    alias_ = alias ? std::wstring(alias) : std::wstring();
    std::string why;
    if (!effects_->setLutFile(file, &why)) {
        std::fprintf(stderr, "[Kest] LUT refused: %s\n", why.c_str());
        effects_->setLutFile("");
        return KEST_E_CANNOTOPEN;
    }
    return S_OK;
}

HRESULT KestCubeLUT::GetAlias(BSTR* alias) {
    if (!alias)
        return E_POINTER;
    *alias = SysAllocString(alias_.c_str());
    return *alias ? S_OK : E_OUTOFMEMORY;
}

}  // namespace kest
