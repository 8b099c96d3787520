#pragma once

// The engine's factory (class CLSID_CKestFactory, KestCommon::GetFactory): timelines, players,
// media encoders and the process-wide global settings. Any thread.

#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestFactory final : public KestObject<IKestFactory> {
  public:
    HRESULT CreateTimeline(const wchar_t* path, int32_t options, IUnknown** object) override;
    HRESULT CreatePlayer(IUnknown** object) override;
    HRESULT CreateMediaEncoder(int32_t options, IUnknown** object) override;
    HRESULT GetGlobalSettings(IKestProperties** settings) override;
};

// The global settings (decoder type, acceleration type) as the engine reads them.
int32_t globalDecoderType();
int32_t globalAccelerationType();

}  // namespace kest
