#pragma once

// The engine's player (IKestPlayer). Commands from the main thread go through a bounded queue to
// the player's own engine thread, which runs the playback state machine, renders through a
// KestRenderer (preview copy when current, effects, marks while the markdowns-render switch is
// on), hands the pictures to its views (KestFrameHandOff) and plays the sound.
//
// Clock: where an audio output device exists the audio played is the clock (KestAudioOutput);
// otherwise a monotonic clock paces playback. A frame whose slot has already passed is dropped,
// not shown late.
//
// Guarantees: after a seek the first position message is the sought frame; after Stop and
// Load the position is 0; Redraw shows the current frame with the current effects; ReachEnd
// comes once when playback reaches the end; Stop, SetSource, SetMessageCallback and the last
// Release return only after the engine thread has finished every message of the commands before
// them, and no message arrives after them (Stop's own StopDone arrives before it returns).
//
// Thread contract: the IKestPlayer operations on the main thread; statistics() any thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "Kest/Playback/KestPlaybackClock.h"
#include "Kest/Runtime/IKestPlayer.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

struct KestPlayerOptions {
    // The clock used without an audio device; null: KestMonotonicClock.
    std::function<std::unique_ptr<KestPlaybackClock>()> makeClock;
    // Play sound through the default output device when there is one.
    bool useAudioDevice = true;
    int sampleRate = 48000;
    int channels = 2;
};

struct KestPlayerStatistics {
    int64_t framesShown = 0;
    int64_t framesDropped = 0;
    bool audioClock = false;
};

// The options the factory's players (IKestFactory::CreatePlayer) are made with; tests set a
// stepped clock here. Any thread.
void setFactoryPlayerOptions(KestPlayerOptions options);
KestPlayerOptions factoryPlayerOptions();

// Bound on queued commands; a main thread posting into a full queue waits for the engine
// thread (it only happens when that thread is stuck on a slow decode).
inline constexpr size_t kKestPlayerMaxCommands = 64;

class KestPlayer final : public KestObject<IKestPlayer> {
  public:
    explicit KestPlayer(KestPlayerOptions options = {});

    HRESULT SetMessageCallback(KestPlayerCallback callback, void* context) override;
    HRESULT SetAudioCallback(KestAudioCallback callback, void* context) override;
    HRESULT GetPlayerViewMgr(IPlayerViewMgr** manager) override;
    HRESULT SetSource(IUnknown* renderSource) override;
    HRESULT Load() override;
    HRESULT Play() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT Seek(int64_t sourceFrame, int32_t mode) override;
    HRESULT Redraw(int32_t mode) override;
    HRESULT StepForward() override;
    HRESULT StepBackward() override;

    KestPlayerStatistics statistics() const;

    struct Core;

  private:
    ~KestPlayer() override;

    std::shared_ptr<Core> core_;
    bool hasSource_ = false;  // main thread
};

}  // namespace kest
