/*
 * Keeps the light room's values as set, together with its stage switches. After every change, push
 * rebuilds the values the picture shows and writes them into the timeline state's effect settings.
 * Each setter checks its range in set, stores the value, then pushes. The getters answer the
 * stored value even while its stage is off. The LUT facet is made with this object as its owner
 * and answers queries for IID_IKestCubeLUT.
 */
#include "Kest/Edit/KestLightRoomProcessor.h"

namespace kest {

KestLightRoomProcessor::KestLightRoomProcessor(std::shared_ptr<KestTimelineState> state)
    : state_(std::move(state)), lut_(new KestCubeLUT(this, state_)) {}

HRESULT KestLightRoomProcessor::queryOther(REFIID iid, void** object) {
    if (iid == IID_IKestCubeLUT)
        return lut_->QueryInterface(iid, object);
    return E_NOINTERFACE;
}

void KestLightRoomProcessor::push() {
    // Only the fields of enabled stages are copied. Example: brightness 40 with the tone stage off
    // pushes the default brightness, while GetBrightness still answers 40.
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
    // lutEnabled is copied from the current settings before lightRoom is replaced as a whole, so a
    // push never changes the LUT switch.
    state_->editEffects([&](KestEffectSettings& s) {
        v.lutEnabled = s.lightRoom.lutEnabled;  // the LUT stage's own switch
        s.lightRoom = v;
    });
}

HRESULT KestLightRoomProcessor::GetStageEnable(int32_t stage, int32_t* enabled) {
    if (!enabled)
        return E_POINTER;
    // stage indexes stages_ directly, so only 0..3 are accepted.
    if (stage < 0 || stage >= kStages)
        return E_INVALIDARG;
    *enabled = stages_[stage] ? 1 : 0;
    return S_OK;
}

HRESULT KestLightRoomProcessor::SetStageEnable(int32_t stage, int32_t enabled) {
    if (stage < 0 || stage >= kStages)
        return E_INVALIDARG;
    // Any non-zero value enables the stage, and the push runs even when the switch did not change.
    stages_[stage] = enabled != 0;
    push();
    return S_OK;
}

HRESULT KestLightRoomProcessor::get(int KestLightRoomValues::*field, int32_t* value) const {
    if (!value)
        return E_POINTER;
    *value = values_.*field;
    return S_OK;
}

HRESULT KestLightRoomProcessor::set(int KestLightRoomValues::*field, int32_t value, int32_t lo,
                                    int32_t hi) {
    // The bounds are inclusive. A value out of range leaves both values_ and the settings
    // untouched.
    if (value < lo || value > hi)
        return E_INVALIDARG;
    values_.*field = value;
    push();
    return S_OK;
}

HRESULT KestLightRoomProcessor::GetBrightness(int32_t* v) {
    return get(&KestLightRoomValues::brightness, v);
}
HRESULT KestLightRoomProcessor::SetBrightness(int32_t v) {
    return set(&KestLightRoomValues::brightness, v);
}
HRESULT KestLightRoomProcessor::GetContrast(int32_t* v) {
    return get(&KestLightRoomValues::contrast, v);
}
HRESULT KestLightRoomProcessor::SetContrast(int32_t v) {
    return set(&KestLightRoomValues::contrast, v);
}
HRESULT KestLightRoomProcessor::GetSaturation(int32_t* v) {
    return get(&KestLightRoomValues::saturation, v);
}
HRESULT KestLightRoomProcessor::SetSaturation(int32_t v) {
    return set(&KestLightRoomValues::saturation, v);
}
HRESULT KestLightRoomProcessor::GetTemperature(int32_t* v) {
    return get(&KestLightRoomValues::temperature, v);
}
HRESULT KestLightRoomProcessor::SetTemperature(int32_t v) {
    // Only the temperature passes its own range; the other setters take the default of -100..100.
    return set(&KestLightRoomValues::temperature, v, KestLightRoomValues::kMinTemperature,
               KestLightRoomValues::kMaxTemperature);
}
HRESULT KestLightRoomProcessor::GetTint(int32_t* v) {
    return get(&KestLightRoomValues::tint, v);
}
HRESULT KestLightRoomProcessor::SetTint(int32_t v) {
    return set(&KestLightRoomValues::tint, v);
}
HRESULT KestLightRoomProcessor::GetVignette(int32_t* v) {
    return get(&KestLightRoomValues::vignette, v);
}
HRESULT KestLightRoomProcessor::SetVignette(int32_t v) {
    return set(&KestLightRoomValues::vignette, v);
}

}  // namespace kest
