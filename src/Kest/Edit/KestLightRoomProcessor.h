#pragma once

// The timeline's light room (IKestLightRoomProcessor), answering for its 3D LUT stage
// (KestCubeLUT). Four stages (tone: brightness and contrast; colour: saturation; white balance:
// temperature and tint; vignette), all off at first. The values as set are kept here; the
// timeline state's effect settings receive what the picture shows: a stage that is off gives
// neutral values there. Values are -100..100 (0 neutral); the temperature has the tool's own
// scale, 3000..15180, 11500 neutral. Main thread.

#include <memory>

#include "Kest/Edit/KestCubeLUT.h"
#include "Kest/Edit/KestFacet.h"
#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/IKestLightRoomProcessor.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestLightRoomProcessor final : public KestObject<IKestLightRoomProcessor> {
  public:
    explicit KestLightRoomProcessor(std::shared_ptr<KestTimelineState> state);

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
    HRESULT get(int KestLightRoomValues::*field, int32_t* value) const;
    HRESULT set(int KestLightRoomValues::*field, int32_t value, int32_t lo = -100,
                int32_t hi = 100);
    void push();

    std::shared_ptr<KestTimelineState> state_;
    KestFacetPtr<KestCubeLUT> lut_;
    bool stages_[kStages] = {false, false, false, false};
    KestLightRoomValues values_;  // as set, whatever the stages
};

}  // namespace kest
