#pragma once

#include "Kest/Runtime/IPlayerViewMgr.h"
#include "Kest/Runtime/KestUnknown.h"

// Message numbers passed to the player's message callback. The position pointer is given for
// the two position messages and null otherwise.
enum KestPlayerMessage : uint32_t {
    KestPlayerMsg_LoadDone = 100,
    KestPlayerMsg_SeekDone = 101,         // seek done while not playing
    KestPlayerMsg_SeekDonePlaying = 102,  // seek done while playing
    KestPlayerMsg_PauseDone = 103,
    KestPlayerMsg_PlayDone = 104,
    KestPlayerMsg_RedrawDone = 105,
    KestPlayerMsg_StopDone = 106,
    KestPlayerMsg_ReachEnd = 107,  // playback reached the last frame and paused there
    KestPlayerMsg_StepForwardDone = 108,
    KestPlayerMsg_StepBackwardDone = 109,
    KestPlayerMsg_RenderPosition = 110,  // position: rendered frame now shown
    // 111 is not used.
    KestPlayerMsg_SourcePosition = 112,  // position: source frame now shown
};

// Message callback, called on an engine thread: (context, reserved 0, message number as
// KestPlayerMessage, pointer to a 64-bit frame position valid for the call or null). The answer
// is ignored; return 0. No lock of the player is held during the call: the callback may replace
// or clear either callback (a replacement from another thread waits for the call to end).
using KestPlayerCallback = int32_t (*)(void* context, uint32_t reserved, uint64_t message,
                                       const int64_t* position);
// Audio callback, called on the audio thread with each block of interleaved 16-bit samples
// about to be played (for meters; the block may not be changed). Return 0. Called with no lock of
// the player held, like the message callback.
using KestAudioCallback = int32_t (*)(void* context, const int16_t* samples, int32_t frameCount,
                                      int32_t channels, int64_t pts);

// Seek and redraw modes.
inline constexpr int32_t kKestSeekMode_Fast = 0;      // nearest key frame
inline constexpr int32_t kKestSeekMode_Accurate = 1;  // the exact frame

// The engine's player: plays a timeline's render source with audio, reporting by messages.
// Commands run asynchronously and report their end with a "done" message. Operations: main
// thread. A player without a source accepts the commands and answers KEST_E_WRONGSTATE where it
// needs one (Load, Play, Seek, steps).
class IKestPlayer : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestPlayer;

    // Installs the callbacks (null removes one). After the player is released, or a callback is
    // replaced and the call has returned, the old callback is not called again.
    virtual HRESULT SetMessageCallback(KestPlayerCallback callback, void* context) = 0;
    virtual HRESULT SetAudioCallback(KestAudioCallback callback, void* context) = 0;

    // The view manager that makes this player's views (one reference). E_FAIL when the player
    // cannot show pictures (no display).
    virtual HRESULT GetPlayerViewMgr(IPlayerViewMgr** manager) = 0;

    // Binds a timeline's player render source (IKestTimelineBase::GetRenderSources); null
    // unbinds. The player stops first. E_INVALIDARG for an object that is not a render source.
    virtual HRESULT SetSource(IUnknown* renderSource) = 0;

    // Prepares the bound source for playback (decoders open, first frame ready): LoadDone.
    virtual HRESULT Load() = 0;
    // Plays from the current position: PlayDone, then position messages for every frame shown.
    virtual HRESULT Play() = 0;
    // Pauses at the frame shown: PauseDone.
    virtual HRESULT Pause() = 0;
    // Stops and closes the decoders (Load is needed again): StopDone.
    virtual HRESULT Stop() = 0;
    // Goes to source frame `sourceFrame` (clamped to the clip) in `mode`: SeekDone or
    // SeekDonePlaying, and a position message for the frame reached.
    virtual HRESULT Seek(int64_t sourceFrame, int32_t mode) = 0;
    // Draws the current frame again (after an edit); `mode` as for Seek: RedrawDone.
    virtual HRESULT Redraw(int32_t mode) = 0;
    // One frame forward / back, pausing first: StepForwardDone / StepBackwardDone.
    virtual HRESULT StepForward() = 0;
    virtual HRESULT StepBackward() = 0;
};
