#pragma once

#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestUnknown.h"

// Callback types of the media encoder.
enum KestEncoderCallbackType : int32_t {
    KestEncoderCallback_Progress = 0,  // data.progress holds the progress
    KestEncoderCallback_State = 1,     // data.state holds the new state
};

// Encoder states reported with KestEncoderCallback_State. Only Encoding means that the
// encoding goes on; every other reported state ends it (no callback follows it).
enum KestEncoderState : int32_t {
    KestEncoderState_Idle = 0,       // not reported
    KestEncoderState_Prepared = 1,   // not reported
    KestEncoderState_Completed = 2,  // the whole timeline was written and the file closed
    KestEncoderState_Stopped = 3,    // not reported: Stop ends without a callback
    KestEncoderState_Failed = 4,     // writing failed (disk full, codec error); file removed
    KestEncoderState_Encoding = 5,   // started or resumed; the encoding goes on
    KestEncoderState_Paused = 6,     // not reported
};

// The record passed with each callback. The callback reads the field of its type only.
struct KestEncoderCallbackData {
    int32_t progress = 0;  // hundredths of a percent, 0 .. 10000
    int32_t state = 0;     // KestEncoderState
};

// Called on an engine thread with (type, data valid for the call, context given to SetSource).
// Return 0. The callback must not call the encoder.
using MediaEncoderCallback = int32_t (*)(KestEncoderCallbackType type,
                                         const KestEncoderCallbackData* data, void* context);

// Writes a timeline to a movie file. It answers QueryInterface for IKestProperties, whose
// KestKey::Codec keys set the output's container, codecs, size, rate and bit rates; they are
// read when Start is called. Operations: main thread. Releasing the encoder stops a running
// encoding first; no callback follows the release.
class IKestMediaEncoder : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestMediaEncoder;

    // Binds the timeline to encode (the encoder holds one reference on it until released or
    // rebound) and the callback with its context (held without a reference: the caller keeps
    // the context alive until it releases the encoder or Stop returns). E_POINTER for a null
    // timeline; KEST_E_WRONGSTATE while encoding.
    virtual HRESULT SetSource(IKestTimelineBase* timeline, MediaEncoderCallback callback,
                              void* context) = 0;
    // The file to write (its folder must exist; an existing file is replaced once the new one
    // is complete).
    virtual HRESULT SetOutputFile(const wchar_t* path) = 0;
    // Begins encoding on the engine's threads and returns at once; state Encoding, progress
    // callbacks, then Completed or Failed. KEST_E_WRONGSTATE without source or output, or while
    // encoding; a setting the encoder cannot honour answers E_INVALIDARG and starts nothing.
    virtual HRESULT Start() = 0;
    // Suspends / continues a running encoding (Resume reports state Encoding again).
    // S_FALSE when there is nothing to pause or resume.
    virtual HRESULT Pause() = 0;
    virtual HRESULT Resume() = 0;
    // Ends the encoding, waits for the engine's threads and removes the unfinished file. No
    // callback is made once Stop has returned. S_FALSE when nothing runs.
    virtual HRESULT Stop() = 0;
};
