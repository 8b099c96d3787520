/*
 * Plays a clip through the engine's player and reports progress to a delegate. create makes the
 * engine player and registers its message and audio callbacks with a context that holds only a
 * weak pointer back, so the engine cannot keep the player alive. Engine messages arrive on the
 * engine's thread, become a dictionary, and are dispatched; progress and end reports then move to
 * the main queue before they touch state or the delegate. The public calls go through load, play,
 * pause, stop and seek helpers that keep _playStatus in step with the engine. setPlayMediaObject
 * needs the view made by addPlayer first.
 */
#include "Modal/NRTimelinePlayer.h"

#include <QDebug>
#include <QWidget>
#include <algorithm>

#include "Modal/FrameTimeText.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRTimelineObject.h"
#include "Platform/MainQueue.h"

// What the engine callbacks get as their context: a weak way back to the player.
struct NRTimelinePlayer::CallbackContext {
    // Weak, so the engine's copy of the context never keeps the player alive; the context itself
    // is owned by the player.
    std::weak_ptr<NRTimelinePlayer> player;
};

std::shared_ptr<NRTimelinePlayer> NRTimelinePlayer::create() {
    // The Private tag leaves create as the only way to build a player.
    auto player = std::make_shared<NRTimelinePlayer>(Private{});
    KestComPtr<IKestFactory> factory = KestCommonObjectFactory::getSiglentonFactory();
    KestComPtr<IUnknown> made;
    if (factory && SUCCEEDED(factory->CreatePlayer(made.put())) && made)
        player->_player = made.queryInterface<IKestPlayer>();
    if (player->_player) {
        // The player is already inside a shared_ptr here, which the weak pointer needs, and the
        // context exists before the engine can call back.
        player->callbackContext_ = std::make_unique<CallbackContext>();
        player->callbackContext_->player = player;
        player->_player->SetMessageCallback(&orvPlayerCallBackFunc, player->callbackContext_.get());
        player->_player->SetAudioCallback(&orvAudioCallBackFunc, player->callbackContext_.get());
    }
    return player;
}

NRTimelinePlayer::NRTimelinePlayer(Private) {}

NRTimelinePlayer::~NRTimelinePlayer() {
    // The engine calls nothing more once these return.
    if (_player) {
        _player->SetMessageCallback(nullptr, nullptr);
        _player->SetAudioCallback(nullptr, nullptr);
    }
    _playerView = {};
    _player = {};
}

int32_t NRTimelinePlayer::orvPlayerCallBackFunc(void* context, uint32_t, uint64_t message,
                                                const int64_t* position) {
    auto* ctx = static_cast<CallbackContext*>(context);
    // An expired player ends the report here with 0.
    std::shared_ptr<NRTimelinePlayer> self = ctx ? ctx->player.lock() : nullptr;
    if (!self)
        return 0;
    QVariantMap dict;
    dict.insert(TimelinePlayerMessageKey, QVariant::fromValue<int32_t>(int32_t(message)));
    if (position)
        dict.insert(TimelinePlayerProgressKey, QVariant::fromValue<qint64>(*position));
    self->timelinePlayerMsgChanged(dict);
    // The player may have been let go meanwhile: it then ends on the main thread, not here.
    MainQueue::async([keep = std::move(self)] {});
    return 0;
}

int32_t NRTimelinePlayer::orvAudioCallBackFunc(void*, const int16_t*, int32_t, int32_t, int64_t) {
    return 0;
}

void NRTimelinePlayer::timelinePlayerMsgChanged(const QVariantMap& message) {
    const int32_t number = message.value(TimelinePlayerMessageKey).toInt();
    // Reports without a position, such as the end report, fall back to the current progress.
    const int64_t position = message.contains(TimelinePlayerProgressKey)
                                 ? message.value(TimelinePlayerProgressKey).toLongLong()
                                 : int64_t(_progress.load());
    switch (number) {
        case KestPlayerMsg_ReachEnd:
            timelinePlayerStoped();
            break;
        case KestPlayerMsg_RenderPosition:
            // Only one position stream drives progress: render positions when the original-media
            // progress is off, source positions when it is on; the other stream is dropped.
            if (!showOrignMediaProgress())
                timelinePlayerProgressChange(position);
            break;
        case KestPlayerMsg_SourcePosition:
            if (showOrignMediaProgress())
                timelinePlayerProgressChange(position);
            break;
        default:
            break;
    }
}

void NRTimelinePlayer::timelinePlayerProgressChange(int64_t position) {
    MainQueue::async([self = shared_from_this(), position] {
        self->_progress = double(position);
        // After seekTimelinePlayer(40) sets _lastSeekTime to 40, a late report of 37 still updates
        // _progress but is not shown; the first report of 40 sets _seekDone and lets reports
        // through again.
        if (position == self->_lastSeekTime)
            self->_seekDone = true;
        if (!self->_seekDone)
            return;
        if (self->_delegate)
            self->_delegate->playerProgressChanged(double(position),
                                                   self->stringWithFrameIndexs(position));
    });
}

void NRTimelinePlayer::timelinePlayerStoped() {
    MainQueue::async([self = shared_from_this()] {
        NRMediaPlayerDelegate* delegate = self->_delegate;
        // Without a delegate that answers to playerStoped, the status is left as it was.
        if (!delegate || !delegate->respondsToPlayerStoped())
            return;
        const NRPlayerStatus was = self->_playStatus;
        self->_playStatus = NRPlayerStatusStopped;
        const bool wasPlaying = was == NRPlayerStatusPlaying;
        delegate->playerStoped(wasPlaying);
        qDebug() << "NRTimelinePlayer: playback reached the end, was playing:" << wasPlaying;
    });
}

void NRTimelinePlayer::addPlayer(const QRectF& rect, QWidget* inView) {
    if (!_player)
        return;
    KestComPtr<IPlayerViewMgr> manager;
    if (FAILED(_player->GetPlayerViewMgr(manager.put())) || !manager)
        return;
    // KestRect holds left, top, right, bottom, each truncated; a rect at (10.7, 20) of size 100 x
    // 50 gives {10, 20, 110, 70}.
    const KestRect box{int32_t(rect.x()), int32_t(rect.y()), int32_t(rect.x() + rect.width()),
                       int32_t(rect.y() + rect.height())};
    KestComPtr<IPlayerView> view;
    if (SUCCEEDED(manager->CreatePlayerView(inView, box, view.put())))
        _playerView = view;
}

void NRTimelinePlayer::setFrame(const QRectF& rect) {
    if (!_player || !_playerView)
        return;
    if (QWidget* native = _playerView->GetNativeView())
        native->setGeometry(int(rect.x()), int(rect.y()), int(rect.width()), int(rect.height()));
}

void NRTimelinePlayer::setPlayMediaObject(const std::shared_ptr<NRMediaObject>& object) {
    if (!_player)
        return;
    // The current clip is stopped first, even when the new object is then refused.
    stopTimelinePlayer();
    auto clip = std::dynamic_pointer_cast<NRTimelineObject>(object);
    // A non-null object that is not a timeline clip returns here and leaves _timelineObj as it
    // was; a null object goes on and clears the sources.
    if (object && !clip)
        return;
    if (!_playerView)
        return;
    _timelineObj = clip;
    KestComPtr<IUnknown> playerSource, viewSource;
    if (clip) {
        KestComPtr<IKestTimelineBase> timeline = clip->timelineBase();
        if (timeline)
            timeline->GetRenderSources(playerSource.put(), viewSource.put());
    }
    _playerView->SetSource(viewSource.get(), 1);
    _player->SetSource(playerSource.get());
    // No seek is pending for a new source, so its first progress reports reach the delegate.
    _seekDone = true;
}

double NRTimelinePlayer::length() const {
    if (!_timelineObj)
        return 0;
    // Frames of whichever stream the progress follows: source frames or rendered frames.
    return showOrignMediaProgress() ? double(_timelineObj->markDownDuration())
                                    : double(_timelineObj->RenderDuration());
}

void NRTimelinePlayer::play() {
    if (!_player)
        return;
    // Loads when needed, then seeks to the held progress so that playback starts from the
    // playhead.
    loadTimelinePlayer();
    seekTimelinePlayer(int64_t(_progress.load()));
    playTimelinePlayer();
}

void NRTimelinePlayer::resume() {
    if (!_player)
        return;
    playTimelinePlayer();
    seekTimelinePlayer(int64_t(_progress.load()));
}

void NRTimelinePlayer::pause() {
    if (_player)
        pauseTimelinePlayer();
}

void NRTimelinePlayer::stop() {
    if (_player)
        stopTimelinePlayer();
}

void NRTimelinePlayer::stopToFirstFrame() {
    if (!_player)
        return;
    // After the end report the status already reads stopped while the engine still stands
    // paused on the last frame: stop the engine itself, so that it loads again from the start.
    if (_playStatus != NRPlayerStatusNotLoaded) {
        _playStatus = NRPlayerStatusStopped;
        _player->Stop();
    }
    loadTimelinePlayer();
    // The position goes back with it, so that the next Play starts there, and the delegate
    // (time text, playhead) is told at once.
    seek(0);
}

void NRTimelinePlayer::update() {
    if (_player)
        _player->Redraw(kKestSeekMode_Accurate);
}

void NRTimelinePlayer::forward() {
    if (!_player)
        return;
    // Steps one frame from the held progress; seekTimelinePlayer clamps, so stepping past the last
    // frame stays on it. Without a clip the engine steps by itself.
    pauseTimelinePlayer();
    if (_timelineObj)
        seekTimelinePlayer(int64_t(_progress.load()) + 1);
    else
        _player->StepForward();
}

void NRTimelinePlayer::backward() {
    if (!_player)
        return;
    pauseTimelinePlayer();
    if (_timelineObj)
        seekTimelinePlayer(int64_t(_progress.load()) - 1);
    else
        _player->StepBackward();
}

void NRTimelinePlayer::seek(double frame) {
    if (!_player)
        return;
    seekTimelinePlayer(int64_t(frame));
    // The delegate hears the clamped position at once rather than waiting for the engine's report.
    if (_delegate)
        _delegate->playerProgressChanged(_progress.load(),
                                         stringWithFrameIndexs(int64_t(_progress.load())));
}

void NRTimelinePlayer::loadTimelinePlayer() {
    // Load runs only from not-loaded or stopped; afterwards the engine stands paused.
    if (_playStatus != NRPlayerStatusNotLoaded && _playStatus != NRPlayerStatusStopped)
        return;
    _player->Load();
    _playStatus = NRPlayerStatusPaused;
}

void NRTimelinePlayer::playTimelinePlayer() {
    _playStatus = NRPlayerStatusPlaying;
    // Marks shape the picture only while playing; pauseTimelinePlayer turns them off again.
    if (_timelineObj)
        _timelineObj->enableMarkdownsRending(true);
    _player->Play();
}

void NRTimelinePlayer::pauseTimelinePlayer() {
    // A second pause reaches neither the engine nor the clip.
    if (_playStatus == NRPlayerStatusPaused)
        return;
    _playStatus = NRPlayerStatusPaused;
    _player->Pause();
    if (_timelineObj)
        _timelineObj->enableMarkdownsRending(false);
}

void NRTimelinePlayer::stopTimelinePlayer() {
    // Stop reaches the engine only from playing or paused.
    if (_playStatus != NRPlayerStatusPlaying && _playStatus != NRPlayerStatusPaused)
        return;
    _playStatus = NRPlayerStatusStopped;
    _player->Stop();
}

void NRTimelinePlayer::seekTimelinePlayer(int64_t frame) {
    loadTimelinePlayer();
    // The last source frame: a clip of 250 frames allows 0 to 249; no clip or an empty one allows
    // only 0.
    const int64_t last =
        _timelineObj ? std::max<int64_t>(0, _timelineObj->markDownDuration() - 1) : 0;
    frame = std::clamp<int64_t>(frame, 0, last);
    _progress = double(frame);
    _lastSeekTime = frame;
    // Progress reports are held back until the engine reports this frame.
    _seekDone = false;
    qDebug() << "NRTimelinePlayer: seek to" << frame;
    _player->Seek(frame, kKestSeekMode_Accurate);
}

QString NRTimelinePlayer::stringWithFrameIndexs(int64_t frame) const {
    if (!_timelineObj)
        return frameTimeText(0, _frameRate);
    // The clip's own rate, fractional ones included; the whole rate only where it has none.
    const double rate = _timelineObj->frameRate();
    return frameTimeText(frame, rate > 0 ? rate : double(_frameRate));
}
