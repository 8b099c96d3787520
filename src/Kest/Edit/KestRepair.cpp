/*
 * Exposes the repair stages' switches and levels as COM-style getters and setters over the shared
 * timeline state. Reads go through state_->effects(), and writes go through editEffects with a
 * lambda that changes one field of the repair settings. Member pointers pick the stage or level,
 * so each public method forwards to a shared helper. Levels outside 0 to 100 are refused before
 * anything changes.
 */
#include "Kest/Edit/KestRepair.h"

#include "Kest/Runtime/KestStrings.h"

namespace kest {

namespace {

bool validLevel(int32_t level) {
    return level >= 0 && level <= 100;
}

// Unknown stage numbers give null, which callers turn into E_INVALIDARG.
bool KestRepairValues::*stageSwitch(int32_t stage) {
    switch (stage) {
        case kKestRepairStage_LensCorrection:
            return &KestRepairValues::lensEnabled;
        case kKestRepairStage_Stabilization:
            return &KestRepairValues::stabilizationEnabled;
        case kKestRepairStage_Denoise:
            return &KestRepairValues::denoiseEnabled;
        case kKestRepairStage_Defog:
            return &KestRepairValues::defogEnabled;
    }
    return nullptr;
}

}  // namespace

KestRepair::KestRepair(std::shared_ptr<KestTimelineState> state) : state_(std::move(state)) {}

HRESULT KestRepair::GetStageEnable(int32_t stage, bool* enabled) {
    if (!enabled)
        return E_POINTER;
    auto field = stageSwitch(stage);
    if (!field)
        return E_INVALIDARG;
    *enabled = state_->effects().repair.*field;
    return S_OK;
}

HRESULT KestRepair::SetStageEnable(int32_t stage, bool enabled) {
    auto field = stageSwitch(stage);
    if (!field)
        return E_INVALIDARG;
    state_->editEffects([&](KestEffectSettings& s) { s.repair.*field = enabled; });
    return S_OK;
}

// The returned profile points into profile_, so it stays valid until the next SetLens or this
// object's end; before any SetLens it is empty.
HRESULT KestRepair::GetLens(const wchar_t** profile, int32_t* level) {
    if (!profile || !level)
        return E_POINTER;
    *profile = profile_.c_str();
    *level = state_->effects().repair.lensLevel;
    return S_OK;
}

// A null profile stores an empty name; the level is checked first, so a refused call leaves both
// the name and the settings as they were.
HRESULT KestRepair::SetLens(const wchar_t* profile, int32_t level) {
    if (!validLevel(level))
        return E_INVALIDARG;
    profile_ = profile ? std::wstring(profile) : std::wstring();
    const std::string path = toUtf8(profile);
    state_->editEffects([&](KestEffectSettings& s) {
        s.repair.lensTemplatePath = path;
        s.repair.lensLevel = level;
    });
    return S_OK;
}

// Shared by the level getters and setters below: field selects which int of the repair settings is
// read or written.
HRESULT KestRepair::getLevel(int KestRepairValues::*field, int32_t* level) const {
    if (!level)
        return E_POINTER;
    *level = state_->effects().repair.*field;
    return S_OK;
}

HRESULT KestRepair::setLevel(int KestRepairValues::*field, int32_t level) {
    if (!validLevel(level))
        return E_INVALIDARG;
    state_->editEffects([&](KestEffectSettings& s) { s.repair.*field = level; });
    return S_OK;
}

HRESULT KestRepair::GetStabilityLevel(int32_t* level) {
    return getLevel(&KestRepairValues::stabilizationLevel, level);
}
HRESULT KestRepair::SetStabilityLevel(int32_t level) {
    return setLevel(&KestRepairValues::stabilizationLevel, level);
}
HRESULT KestRepair::GetDenoiseLevel(int32_t* level) {
    return getLevel(&KestRepairValues::denoiseLevel, level);
}
HRESULT KestRepair::SetDenoiseLevel(int32_t level) {
    return setLevel(&KestRepairValues::denoiseLevel, level);
}
HRESULT KestRepair::GetDefogLevel(int32_t* level) {
    return getLevel(&KestRepairValues::defogLevel, level);
}
HRESULT KestRepair::SetDefogLevel(int32_t level) {
    return setLevel(&KestRepairValues::defogLevel, level);
}

// The callback and context go to the timeline state as given; this call always returns S_OK.
HRESULT KestRepair::SetMotionAnalysisCallback(KestMotionAnalysisCallback callback, void* context) {
    state_->setAnalysisCallback(callback, context);
    return S_OK;
}

}  // namespace kest
