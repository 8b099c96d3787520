#pragma once

// The timeline's light room (IKestLightRoomProcessor) over KestEffects, answering for its 3D LUT
// stage (KestCubeLUT). Four stages (tone: brightness and contrast; colour: saturation; white
// balance: temperature and tint; vignette), all off at first; a stage that is off passes neutral
// values to the effects, so its values are kept but change no picture.
//
// Values are -100..100 (0 neutral), except the temperature, which the tool keeps in its own
// scale: 3000..15180, 11500 neutral. The interface's comment gives every value as -100..100;
// a temperature in that range would make every value the colour panel writes (11500 and
// around) invalid, so the temperature range is the tool's. Main thread.

#include <memory>

#include "Kest/IKestLightRoomProcessor.h"
#include "Kest/KestCubeLUT.h"
#include "Kest/KestEffects.h"
#include "Kest/KestFacet.h"

namespace kest {

class KestLightRoomProcessor final : public KestFacet<IKestLightRoomProcessor> {
  public:
    KestLightRoomProcessor(IUnknown* owner, std::shared_ptr<KestEffects> effects);

    HRESULT GetStageEnable(int32_t stage, int32_t* enabled) override;
    HRESULT SetStageEnable(int32_t stage, int32_t enabled) override;
    HRESULT GetBrightness(int32_t* value) override;
    HRESULT SetBrightness(int32_t value) override;
    HRESULT GetContrast(int32_t* value) override;
    HRESULT SetContrast(int32_t value) override;
    HRESULT GetSaturation(int32_t* value) override;
    HRESULT SetSaturation(int32_t value) override;
    HRESULT GetTemperature(int32_t* value) override;
    HRESULT SetTemperature(int32_t value) override;
    HRESULT GetTint(int32_t* value) override;
    HRESULT SetTint(int32_t value) override;
    HRESULT GetVignette(int32_t* value) override;
    HRESULT SetVignette(int32_t value) override;

  protected:
    HRESULT queryOther(REFIID iid, void** object) override;

  private:
    static constexpr int kStages = 4;
    HRESULT get(const int32_t& field, int32_t* value) const;
    HRESULT set(int32_t& field, int32_t value, int32_t lo = -100, int32_t hi = 100);
    void push();

    std::shared_ptr<KestEffects> effects_;
    KestFacetPtr<KestCubeLUT> lut_;
    bool stages_[kStages] = {false, false, false, false};
    KestLightRoomValues values_;  // as set, whatever the stages
};

}  // namespace kest
