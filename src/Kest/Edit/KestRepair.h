#pragma once

// The timeline's repair stage (IKestRepair): its values live in the timeline state's effect
// settings (KestEffects.h gives what they do). The lens "profile" is the full path of a lens
// template (KestLensTemplate.h); one that cannot be read is kept and corrects nothing.
// Defaults: every stage off; levels lens 100, stabilisation 50, denoise 50, defog 50. Defog is
// kept and read back but changes no picture. Main thread; SetMotionAnalysisCallback any thread.

#include <memory>
#include <string>

#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/IKestRepair.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestRepair final : public KestObject<IKestRepair> {
  public:
    explicit KestRepair(std::shared_ptr<KestTimelineState> state);

    HRESULT GetStageEnable(int32_t stage, bool* enabled) override;
    HRESULT SetStageEnable(int32_t stage, bool enabled) override;
    HRESULT GetLens(const wchar_t** profile, int32_t* level) override;
    HRESULT SetLens(const wchar_t* profile, int32_t level) override;
    HRESULT GetStabilityLevel(int32_t* level) override;
    HRESULT SetStabilityLevel(int32_t level) override;
    HRESULT GetDenoiseLevel(int32_t* level) override;
    HRESULT SetDenoiseLevel(int32_t level) override;
    HRESULT GetDefogLevel(int32_t* level) override;
    HRESULT SetDefogLevel(int32_t level) override;
    HRESULT SetMotionAnalysisCallback(KestMotionAnalysisCallback callback, void* context) override;

  private:
    HRESULT getLevel(int KestRepairValues::*field, int32_t* level) const;
    HRESULT setLevel(int KestRepairValues::*field, int32_t level);

    std::shared_ptr<KestTimelineState> state_;
    std::wstring profile_;  // what GetLens answers, valid until the next SetLens
};

}  // namespace kest
