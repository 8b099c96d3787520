#pragma once

// The tool's preview player over the engine player: plays the bound clip into a view, steps and
// seeks by frames and reports its position with an hours:minutes:seconds:frames text.
//
// Seek handshake: after a seek, position reports move `progress` but reach the delegate only from
// the report of the sought frame on (`_seekDone`). Engine messages arrive on an engine thread;
// the reports, the position update and the end's status change run on the main queue, in the
// order the engine sent them.
//
// Threads: main thread, except timelinePlayerMsgChanged (engine thread). Make it with create().

#include <QVariantMap>
#include <memory>

#include "Modal/NRBasePlayer.h"

class NRTimelineObject;

// Keys of the message dictionary built for each engine message.
inline constexpr const char* TimelinePlayerMessageKey = "TimelinePlayerMessageKey";
inline constexpr const char* TimelinePlayerProgressKey = "TimelinePlayerProgressKey";

class NRTimelinePlayer final : public NRBasePlayer,
                               public std::enable_shared_from_this<NRTimelinePlayer> {
    struct Private {};

  public:
    // A player with its engine player (none when the engine makes none: then every operation
    // but length and playerStatus does nothing).
    static std::shared_ptr<NRTimelinePlayer> create();
    explicit NRTimelinePlayer(Private);
    ~NRTimelinePlayer() override;

    void addPlayer(const QRectF& rect, QWidget* inView) override;
    void setPlayMediaObject(const std::shared_ptr<NRMediaObject>& object) override;
    void setFrame(const QRectF& rect) override;
    double length() const override;
    void stopToFirstFrame() override;
    void play() override;
    void update() override;
    void forward() override;
    void backward() override;
    void pause() override;
    void resume() override;
    void stop() override;
    void seek(double frame) override;
    NRPlayerStatus playerStatus() const override { return _playStatus; }

    IKestPlayer* timelinePlayer() const { return _player.get(); }
    IPlayerView* timelinePlayerView() const { return _playerView.get(); }
    std::shared_ptr<NRTimelineObject> timelineObject() const { return _timelineObj; }
    int64_t lastSeekTime() const { return _lastSeekTime; }
    bool seekDone() const { return _seekDone; }

    // The time text of a frame.
    QString stringWithFrameIndexs(int64_t frame) const;

    // Engine thread: acts on one message dictionary.
    void timelinePlayerMsgChanged(const QVariantMap& message);

  private:
    struct CallbackContext;
    static int32_t orvPlayerCallBackFunc(void* context, uint32_t reserved, uint64_t message,
                                         const int64_t* position);
    static int32_t orvAudioCallBackFunc(void* context, const int16_t* samples, int32_t frames,
                                        int32_t channels, int64_t pts);

    void loadTimelinePlayer();
    void playTimelinePlayer();
    void pauseTimelinePlayer();
    void stopTimelinePlayer();
    void seekTimelinePlayer(int64_t frame);
    void timelinePlayerProgressChange(int64_t position);
    void timelinePlayerStoped();

    NRPlayerStatus _playStatus = NRPlayerStatusNotLoaded;
    std::shared_ptr<NRTimelineObject> _timelineObj;
    int64_t _lastSeekTime = 0;
    bool _seekDone = true;
    std::unique_ptr<CallbackContext> callbackContext_;
};
