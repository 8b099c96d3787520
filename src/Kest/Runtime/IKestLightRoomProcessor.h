#pragma once

#include "Kest/Runtime/KestUnknown.h"

// Light-room processing stages, switched with IKestLightRoomProcessor::SetStageEnable. A stage
// that is off ignores its values.
inline constexpr int32_t kKestLightRoomStage_Tone = 0;          // brightness, contrast
inline constexpr int32_t kKestLightRoomStage_Color = 1;         // saturation
inline constexpr int32_t kKestLightRoomStage_WhiteBalance = 2;  // temperature, tint
inline constexpr int32_t kKestLightRoomStage_Vignette = 3;      // vignette

// The timeline's colour facet; it answers QueryInterface for IKestCubeLUT (its 3D LUT stage).
// Values are integers -100 .. 100, 0 meaning unchanged (the temperature has its own scale). Getters
// answer S_OK (E_POINTER for a null out pointer); setters S_OK, or E_INVALIDARG for a value outside
// -100 .. 100 or an unknown stage (nothing changes then). Main thread.
class IKestLightRoomProcessor : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestLightRoomProcessor;

    // A stage on (1) or off (0). A new timeline has every stage off.
    virtual HRESULT GetStageEnable(int32_t stage, int32_t* enabled) = 0;
    virtual HRESULT SetStageEnable(int32_t stage, int32_t enabled) = 0;

    virtual HRESULT GetBrightness(int32_t* value) = 0;
    virtual HRESULT SetBrightness(int32_t value) = 0;
    virtual HRESULT GetContrast(int32_t* value) = 0;
    virtual HRESULT SetContrast(int32_t value) = 0;
    virtual HRESULT GetSaturation(int32_t* value) = 0;
    virtual HRESULT SetSaturation(int32_t value) = 0;
    // The colour temperature in its own scale: 3000 .. 15180, 11500 unchanged (a new timeline
    // starts at 11500). E_INVALIDARG outside that range.
    virtual HRESULT GetTemperature(int32_t* value) = 0;
    virtual HRESULT SetTemperature(int32_t value) = 0;
    virtual HRESULT GetTint(int32_t* value) = 0;
    virtual HRESULT SetTint(int32_t value) = 0;
    virtual HRESULT GetVignette(int32_t* value) = 0;
    virtual HRESULT SetVignette(int32_t value) = 0;
};
