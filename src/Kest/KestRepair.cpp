/*
 * Exposes the repair settings held by KestEffects as IKestRepair calls. Every setter reads the
 * whole KestRepairValues, changes one part and writes it all back through setRepair, so untouched
 * stages and levels keep their values; getters read the values fresh each time. Stage numbers
 * outside the four known ones and levels outside 0 to 100 are refused with E_INVALIDARG before
 * anything changes. The lens profile string is also kept locally so GetLens can hand out a pointer
 * that outlives the call.
 */
#include "Kest/KestRepair.h"

#include "Kest/KestEffects.h"
#include "Kest/KestWideText.h"

namespace kest {

namespace {

// Levels run from 0 to 100 inclusive; for example 100 passes, while 101 or -1 fail.
bool validLevel(int32_t level) {
    return level >= 0 && level <= 100;
}

}  // namespace

KestRepair::KestRepair(IUnknown* owner, std::shared_ptr<KestEffects> effects)
    : KestFacet(owner), effects_(std::move(effects)) {}

HRESULT KestRepair::GetStageEnable(int32_t stage, bool* enabled) {
    if (!enabled)
        return E_POINTER;
    const KestRepairValues v = effects_->repair();
    switch (stage) {
        case kKestRepairStage_LensCorrection:
            *enabled = v.lensEnabled;
            return S_OK;
        case kKestRepairStage_Stabilization:
            *enabled = v.stabilizationEnabled;
            return S_OK;
        case kKestRepairStage_Denoise:
            *enabled = v.denoiseEnabled;
            return S_OK;
        case kKestRepairStage_Defog:
            *enabled = v.defogEnabled;
            return S_OK;
    }
    // An unknown stage leaves *enabled untouched.
    return E_INVALIDARG;
}

HRESULT KestRepair::SetStageEnable(int32_t stage, bool enabled) {
    KestRepairValues v = effects_->repair();
    switch (stage) {
        case kKestRepairStage_LensCorrection:
            v.lensEnabled = enabled;
            break;
        case kKestRepairStage_Stabilization:
            v.stabilizationEnabled = enabled;
            break;
        case kKestRepairStage_Denoise:
            v.denoiseEnabled = enabled;
            break;
        case kKestRepairStage_Defog:
            v.defogEnabled = enabled;
            break;
        default:
            return E_INVALIDARG;
    }
    effects_->setRepair(v);  // an unreadable template only leaves the lens correction idle
    return S_OK;
}

// The profile pointer aims into profile_, so it stays valid only until the next SetLens; it is the
// string last set here, while the level comes from KestEffects.
HRESULT KestRepair::GetLens(const wchar_t** profile, int32_t* level) {
    if (!profile || !level)
        return E_POINTER;
    *profile = profile_.c_str();
    *level = effects_->repair().lensLevel;
    return S_OK;
}

HRESULT KestRepair::SetLens(const wchar_t* profile, int32_t level) {
    if (!validLevel(level))
        return E_INVALIDARG;
    // A null profile clears both the stored string and, through utf8FromWide, the template path.
    profile_ = profile ? std::wstring(profile) : std::wstring();
    KestRepairValues v = effects_->repair();
    v.lensTemplatePath = utf8FromWide(profile);
    v.lensLevel = level;
    effects_->setRepair(v);
    return S_OK;
}

HRESULT KestRepair::GetStabilityLevel(int32_t* level) {
    if (!level)
        return E_POINTER;
    *level = effects_->repair().stabilizationLevel;
    return S_OK;
}

// Same read, change and write-back pattern as the other level setters, so only the stabilisation
// level moves.
HRESULT KestRepair::SetStabilityLevel(int32_t level) {
    if (!validLevel(level))
        return E_INVALIDARG;
    KestRepairValues v = effects_->repair();
    v.stabilizationLevel = level;
    effects_->setRepair(v);
    return S_OK;
}

HRESULT KestRepair::GetDenoiseLevel(int32_t* level) {
    if (!level)
        return E_POINTER;
    *level = effects_->repair().denoiseLevel;
    return S_OK;
}

HRESULT KestRepair::SetDenoiseLevel(int32_t level) {
    if (!validLevel(level))
        return E_INVALIDARG;
    KestRepairValues v = effects_->repair();
    v.denoiseLevel = level;
    effects_->setRepair(v);
    return S_OK;
}

HRESULT KestRepair::GetDefogLevel(int32_t* level) {
    if (!level)
        return E_POINTER;
    *level = effects_->repair().defogLevel;
    return S_OK;
}

HRESULT KestRepair::SetDefogLevel(int32_t level) {
    if (!validLevel(level))
        return E_INVALIDARG;
    KestRepairValues v = effects_->repair();
    v.defogLevel = level;
    effects_->setRepair(v);
    return S_OK;
}

}  // namespace kest
