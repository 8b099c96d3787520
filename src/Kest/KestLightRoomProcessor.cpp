/*
 * Keeps the user's light-room values and per-stage switches, and after each change rebuilds the
 * values handed to KestEffects. A stage that is off contributes neutral values while its stored
 * numbers are kept, so turning it back on restores them. The LUT stage is a separate facet sharing
 * the same effects, reached through this object's interface query.
 */
#include "Kest/KestLightRoomProcessor.h"

namespace kest {

KestLightRoomProcessor::KestLightRoomProcessor(IUnknown* owner,
                                               std::shared_ptr<KestEffects> effects)
    : KestFacet(owner), effects_(std::move(effects)), lut_(new KestCubeLUT(this, effects_)) {
    // Pushed once at construction so the effects start in step with these values and switches.
    push();
}

HRESULT KestLightRoomProcessor::queryOther(REFIID iid, void** object) {
    if (iid == IID_IKestCubeLUT) {
        *object = static_cast<IKestCubeLUT*>(lut_.get());
        lut_->AddRef();
        return S_OK;
    }
    return KestFacet::queryOther(iid, object);
}

void KestLightRoomProcessor::push() {
    // Starts neutral and copies only the fields of stages that are on. For example, with Tone off
    // a stored brightness stays in values_ while the effects get the neutral one.
    KestLightRoomValues v;  // neutral
    if (stages_[kKestLightRoomStage_Tone]) {
        v.brightness = values_.brightness;
        v.contrast = values_.contrast;
    }
    if (stages_[kKestLightRoomStage_Color])
        v.saturation = values_.saturation;
    if (stages_[kKestLightRoomStage_WhiteBalance]) {
        v.temperature = values_.temperature;
        v.tint = values_.tint;
    }
    if (stages_[kKestLightRoomStage_Vignette])
        v.vignette = values_.vignette;
    effects_->setLightRoom(v);
}

HRESULT KestLightRoomProcessor::GetStageEnable(int32_t stage, int32_t* enabled) {
    if (!enabled)
        return E_POINTER;
    if (stage < 0 || stage >= kStages)
        return E_INVALIDARG;
    *enabled = stages_[stage] ? 1 : 0;
    return S_OK;
}

HRESULT KestLightRoomProcessor::SetStageEnable(int32_t stage, int32_t enabled) {
    if (stage < 0 || stage >= kStages)
        return E_INVALIDARG;
    // Any nonzero value turns the stage on, and GetStageEnable then answers 1.
    stages_[stage] = enabled != 0;
    push();
    return S_OK;
}

HRESULT KestLightRoomProcessor::get(const int32_t& field, int32_t* value) const {
    if (!value)
        return E_POINTER;
    *value = field;
    return S_OK;
}

HRESULT KestLightRoomProcessor::set(int32_t& field, int32_t value, int32_t lo, int32_t hi) {
    // An out-of-range value is refused with the field and the effects left as they were. The
    // two-argument calls use the declared default bounds, while temperature passes its own.
    if (value < lo || value > hi)
        return E_INVALIDARG;
    field = value;
    push();
    return S_OK;
}

HRESULT KestLightRoomProcessor::GetBrightness(int32_t* v) {
    return get(values_.brightness, v);
}
HRESULT KestLightRoomProcessor::SetBrightness(int32_t v) {
    return set(values_.brightness, v);
}
HRESULT KestLightRoomProcessor::GetContrast(int32_t* v) {
    return get(values_.contrast, v);
}
HRESULT KestLightRoomProcessor::SetContrast(int32_t v) {
    return set(values_.contrast, v);
}
HRESULT KestLightRoomProcessor::GetSaturation(int32_t* v) {
    return get(values_.saturation, v);
}
HRESULT KestLightRoomProcessor::SetSaturation(int32_t v) {
    return set(values_.saturation, v);
}
HRESULT KestLightRoomProcessor::GetTemperature(int32_t* v) {
    return get(values_.temperature, v);
}
HRESULT KestLightRoomProcessor::SetTemperature(int32_t v) {
    return set(values_.temperature, v, KestLightRoomValues::kMinTemperature,
               KestLightRoomValues::kMaxTemperature);
}
HRESULT KestLightRoomProcessor::GetTint(int32_t* v) {
    return get(values_.tint, v);
}
HRESULT KestLightRoomProcessor::SetTint(int32_t v) {
    return set(values_.tint, v);
}
HRESULT KestLightRoomProcessor::GetVignette(int32_t* v) {
    return get(values_.vignette, v);
}
HRESULT KestLightRoomProcessor::SetVignette(int32_t v) {
    return set(values_.vignette, v);
}

}  // namespace kest
