#pragma once

// The timeline's repair stage (IKestRepair) over KestEffects: four switches, the lens template
// (its full path is the "profile", read as KestLensTemplate) and level, and three levels.
// Defaults: every stage off; levels lens 100, stabilisation 50, denoise 50, defog 50. Defog is
// kept and read back but changes no picture. Main thread.

#include <memory>
#include <string>

#include "Kest/IKestRepair.h"
#include "Kest/KestFacet.h"

namespace kest {

class KestEffects;

class KestRepair final : public KestFacet<IKestRepair> {
  public:
    KestRepair(IUnknown* owner, std::shared_ptr<KestEffects> effects);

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

  private:
    std::shared_ptr<KestEffects> effects_;
    std::wstring profile_;  // what GetLens answers
};

}  // namespace kest
