/*
 * Light-room LUT stage: keeps the on/off switch and the parsed table in the timeline state's
 * effect settings, parsing the file here before the table is stored, and keeps the display alias
 * locally.
 */
#include "Kest/Edit/KestCubeLUT.h"

#include <cstdio>

#include "Kest/Edit/KestCubeLUTParser.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"

namespace kest {

KestCubeLUT::KestCubeLUT(IUnknown* owner, std::shared_ptr<KestTimelineState> state)
    : KestFacet(owner), state_(std::move(state)) {}

HRESULT KestCubeLUT::GetEnable(bool* enabled) {
    if (!enabled)
        return E_POINTER;
    *enabled = state_->effects().lightRoom.lutEnabled;
    return S_OK;
}

HRESULT KestCubeLUT::SetEnable(bool enabled) {
    state_->editEffects([&](KestEffectSettings& s) { s.lightRoom.lutEnabled = enabled; });
    return S_OK;
}

// An empty path clears both the table and the alias. A file that does not parse keeps the new
// alias but stores no table and an empty path.
HRESULT KestCubeLUT::SetLUT(const wchar_t* path, const wchar_t* alias) {
    const std::string file = toUtf8(path);
    std::shared_ptr<const KestLut3D> table;
    HRESULT result = S_OK;
    if (file.empty()) {
        alias_.clear();
    } else {
        alias_ = alias ? std::wstring(alias) : std::wstring();
        std::string why;
        if (auto parsed = loadLutFile(file, &why)) {  // outside the state's lock: may be large
            table = std::make_shared<const KestLut3D>(std::move(*parsed));
        } else {
            std::fprintf(stderr, "[Kest] LUT refused: %s\n", why.c_str());
            result = KEST_E_CANNOTOPEN;
        }
    }
    state_->editEffects([&](KestEffectSettings& s) {
        // The path is stored only together with a table, so settings never name a file that is not
        // loaded.
        s.lutPath = table ? file : std::string();
        s.lut = table;
    });
    return result;
}

HRESULT KestCubeLUT::GetAlias(BSTR* alias) {
    if (!alias)
        return E_POINTER;
    *alias = SysAllocString(alias_.c_str());
    // A failed allocation leaves a null BSTR, which is reported as out of memory.
    return *alias ? S_OK : E_OUTOFMEMORY;
}

}  // namespace kest
