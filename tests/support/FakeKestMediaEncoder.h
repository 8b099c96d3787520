#pragma once

// Recording fake of the media encoder. It encodes nothing: a test plays the engine thread with
// reportProgress / reportState. Its property set (answered for IKestProperties) is named
// "EncoderProperties" in the log.

#include <string>

#include "Kest/Runtime/IKestMediaEncoder.h"
#include "Kest/Runtime/KestComPtr.h"
#include "support/FakeKestCallLog.h"
#include "support/FakeKestObject.h"
#include "support/FakeKestTimeline.h"

// Lines: "Encoder.SetSource(timeline)", "Encoder.SetOutputFile(<path>)", "Encoder.Start()", ...
class FakeKestMediaEncoder : public FakeKestObject<IKestMediaEncoder> {
  public:
    explicit FakeKestMediaEncoder(FakeKestLogPtr log = nullptr);

    HRESULT SetSource(IKestTimelineBase* timeline, MediaEncoderCallback callback,
                      void* context) override;
    HRESULT SetOutputFile(const wchar_t* path) override;
    HRESULT Start() override;
    HRESULT Pause() override;
    HRESULT Resume() override;
    HRESULT Stop() override;

    // Test side: calls the callback on the calling thread; -1 without a callback.
    int32_t reportProgress(int32_t hundredthsOfPercent);
    int32_t reportState(int32_t state);
    int32_t report(int32_t type, int32_t progress, int32_t state);

    const FakeKestLogPtr log;
    KestComPtr<FakeKestProperties> properties;  // null: IKestProperties not offered
    KestComPtr<IKestTimelineBase> timeline;
    MediaEncoderCallback callback = nullptr;
    void* context = nullptr;
    std::wstring outputFile;
    bool startFails = false;  // Start answers E_INVALIDARG

  protected:
    bool queryOther(REFIID iid, void** object) override;
};
