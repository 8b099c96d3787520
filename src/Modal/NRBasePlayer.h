#pragma once

// The preview player's operations and the state common to players. The base does nothing
// (length 0, status not loaded); NRTimelinePlayer is the tool's one player.
//
// Threads: main thread, except where NRTimelinePlayer says otherwise.

#include <QRectF>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "Kest/Runtime/IKestPlayer.h"
#include "Kest/Runtime/IPlayerView.h"
#include "Kest/Runtime/KestComPtr.h"

class NRMediaObject;
class QWidget;

// The player's state.
enum NRPlayerStatus : int32_t {
    NRPlayerStatusNotLoaded = 0,  // created, nothing loaded yet
    NRPlayerStatusPlaying = 1,
    NRPlayerStatusPaused = 2,  // loaded and not playing
    NRPlayerStatusStopped = 3,
};

// Receives the player's reports on the main thread. Both methods are optional.
class NRMediaPlayerDelegate {
  public:
    virtual ~NRMediaPlayerDelegate() = default;
    // The position (a frame index) changed; `stringTime` is its time text.
    virtual void playerProgressChanged(double /*position*/, const QString& /*stringTime*/) {}
    // Playback stopped at the end of the clip; `wasPlaying`: whether the player was playing.
    // Sent, and the end changes the status, only when respondsToPlayerStoped() is true.
    virtual void playerStoped(bool /*wasPlaying*/) {}
    virtual bool respondsToPlayerStoped() const { return false; }
};

class NRBasePlayer {
  public:
    NRBasePlayer() = default;
    virtual ~NRBasePlayer() = default;
    NRBasePlayer(const NRBasePlayer&) = delete;
    NRBasePlayer& operator=(const NRBasePlayer&) = delete;

    virtual void addPlayer(const QRectF& /*rect*/, QWidget* /*inView*/) {}
    virtual void setPlayMediaObject(const std::shared_ptr<NRMediaObject>& /*object*/) {}
    virtual void setFrame(const QRectF& /*rect*/) {}
    virtual double length() const { return 0; }
    virtual void stopToFirstFrame() {}
    virtual void play() {}
    virtual void update() {}
    virtual void forward() {}
    virtual void backward() {}
    virtual void pause() {}
    // Returns at once (also for the timeline player).
    virtual void waitRealPause() {}
    virtual void resume() {}
    virtual void stop() {}
    virtual void seek(double /*frame*/) {}
    virtual NRPlayerStatus playerStatus() const { return NRPlayerStatusNotLoaded; }

    // The current position, a frame index.
    double progress() const { return _progress.load(); }
    bool showOrignMediaProgress() const { return showOrignMediaProgress_.load(); }
    void setShowOrignMediaProgress(bool show) { showOrignMediaProgress_ = show; }
    // Not owned; the delegate clears itself (setDelegate(nullptr)) before it goes.
    NRMediaPlayerDelegate* delegate() const { return _delegate; }
    void setDelegate(NRMediaPlayerDelegate* delegate) { _delegate = delegate; }
    // Whole frames per second for the frame digits of the time text.
    int32_t frameRate() const { return _frameRate; }
    void setFrameRate(int32_t rate) { _frameRate = rate; }

  protected:
    KestComPtr<IKestPlayer> _player;
    KestComPtr<IPlayerView> _playerView;
    // Written on the main thread; read on the engine thread when a message has no position.
    std::atomic<double> _progress{0};
    int32_t _frameRate = 25;
    // Read on the engine thread to choose between the two position messages.
    std::atomic<bool> showOrignMediaProgress_{false};
    NRMediaPlayerDelegate* _delegate = nullptr;
};
