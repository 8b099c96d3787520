/*
 * Runs a timeline player on its own engine thread. The client's calls become Commands in a bounded
 * queue under one mutex. The engine thread takes commands first; while Playing, between commands
 * it runs one playStep per loop: render the next frame, wait for its due time on the audio or
 * monotonic clock, then hand the picture to the views and report positions through the message
 * callback. Fields marked engine-thread-only are touched without the lock. The counters behind
 * statistics() are atomics so they can be read from any thread.
 */
#include "Kest/Playback/KestPlayer.h"

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Playback/KestAudioOutput.h"
#include "Kest/Playback/KestFrameHandOff.h"
#include "Kest/Playback/KestPlayerViewMgr.h"
#include "Kest/Playback/KestRenderer.h"
#include "Kest/Runtime/KestCallbackSlot.h"

namespace kest {
namespace {

// Sample frames rendered per audio write.
constexpr int64_t kAudioBlockFrames = 4096;

// NoSource holds until SetSource gives a timeline. Stopped has a timeline but no renderer. Paused
// and Playing both have a renderer; loaded() tests for these two.
enum class PlaybackState { NoSource, Stopped, Paused, Playing };

struct Command {
    // Kinds are dispatched one-to-one in handle().
    enum class Kind { SetSource, Load, Play, Pause, Stop, Seek, Redraw, StepForward, StepBackward };
    Kind kind = Kind::Load;
    // Used only by Seek, as the requested source frame.
    int64_t frame = 0;
    // Used only by SetSource; null means the source is removed.
    std::shared_ptr<KestTimelineState> state;
    // Assigned by post() from `posted`. The engine thread stores it in `handled` once the command
    // is done, so a poster can wait for its own command.
    uint64_t serial = 0;
};

}  // namespace

// State shared between the KestPlayer and its engine thread. The thread keeps its own shared_ptr,
// so Core outlives the KestPlayer when the last release happens on that thread.
struct KestPlayer::Core {
    KestPlayerOptions options;
    std::shared_ptr<KestFrameHandOff> handOff = std::make_shared<KestFrameHandOff>();

    // Commands (guarded by mutex).
    std::mutex mutex;
    std::condition_variable wake;      // the engine thread: a command or quit
    std::condition_variable finished;  // posters: a command was handled, or room in the queue
    std::deque<Command> commands;
    // Increases by one per post; the first command gets serial 1.
    uint64_t posted = 0;
    // Serial of the last command the engine finished. Commands run in FIFO order, so every serial
    // at or below it is done.
    uint64_t handled = 0;
    bool quit = false;
    std::thread thread;
    // Set by the constructor while the mutex is held. This lets post() and the destructor
    // recognise calls made from inside a callback on the engine thread.
    std::thread::id threadId;

    // The client's callbacks, called without any lock held.
    KestCallbackSlot<KestPlayerCallback> callback;
    KestCallbackSlot<KestAudioCallback> audioCallback;

    // Count of frames published during playback. Paused redraws and steps are not counted.
    std::atomic<int64_t> shown{0};
    // Count of frames skipped by dropLateFrames.
    std::atomic<int64_t> dropped{0};
    // True while the current play run is paced by the audio device rather than by `clock`.
    std::atomic<bool> audioClock{false};

    // Engine thread only.
    PlaybackState state = PlaybackState::NoSource;
    std::shared_ptr<KestTimelineState> timeline;
    std::unique_ptr<KestRenderer> renderer;
    std::unique_ptr<KestPlaybackClock> clock;
    std::unique_ptr<KestAudioOutput> audio;
    int64_t position = 0;   // source frame shown (or to show)
    int64_t nextFrame = 0;  // playing: the rendered frame to show next
    int64_t baseFrame = 0;  // playing: the rendered frame shown at clock time 0
    // Next sample frame to render into the audio device. It is a sample position, not a video
    // frame.
    int64_t audioCursor = 0;

    // ---- Posting (main thread) ----

    void post(Command c, bool waitHandled) {
        // The dedup and the capacity wait below happen under the same lock. A seek pushed while
        // the queue is full therefore still replaces one queued right before it.
        std::unique_lock<std::mutex> lock(mutex);
        // A seek replaces a seek still waiting at the end of the queue.
        if (c.kind == Command::Kind::Seek && !commands.empty() &&
            commands.back().kind == Command::Kind::Seek)
            commands.pop_back();
        // Blocks while the queue holds kKestPlayerMaxCommands (64). The engine thread notifies
        // `finished` after each command it pops.
        finished.wait(lock, [&] { return commands.size() < kKestPlayerMaxCommands; });
        c.serial = ++posted;
        const uint64_t serial = c.serial;
        commands.push_back(std::move(c));
        wake.notify_all();
        // A waiting post from the engine thread, such as a call made inside a callback, would wait
        // for itself. So it returns as soon as the command is queued.
        if (waitHandled && std::this_thread::get_id() != threadId)
            finished.wait(lock, [&] { return handled >= serial; });
    }

    // ---- Messages (engine thread) ----

    void send(uint32_t message, const int64_t* value = nullptr) {
        // The callback runs on the engine thread. The message id goes in the second argument and a
        // pointer to an optional 64-bit value in the third.
        callback.call(uint32_t(0), uint64_t(message), value);
    }
    void sendPosition(int64_t renderFrame, int64_t sourceFrame) {
        // The render position always comes before the source position. A playback step sends them
        // as the next rendered frame and the source frame it maps to.
        send(KestPlayerMsg_RenderPosition, &renderFrame);
        send(KestPlayerMsg_SourcePosition, &sourceFrame);
    }

    // ---- The engine thread ----

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            // While Playing, the loop does not sleep here. Each pass checks the queue and
            // otherwise runs one playStep, and playStep's own waits return when a command arrives.
            if (state != PlaybackState::Playing)
                wake.wait(lock, [&] { return quit || !commands.empty(); });
            if (quit)
                break;
            // Commands run before any further playback step. A queued Pause or Seek therefore
            // takes effect before another frame is shown.
            if (!commands.empty()) {
                Command c = std::move(commands.front());
                commands.pop_front();
                // handle() runs unlocked. Rendering and callbacks can take a long time, and
                // posters must still be able to queue commands meanwhile.
                lock.unlock();
                handle(c);
                lock.lock();
                // Marked handled only after handle() returns, so a waiting Stop or SetSource wakes
                // after every message of its command has been sent.
                handled = c.serial;
                finished.notify_all();
                continue;
            }
            lock.unlock();
            // Enters unlocked. playStep may return after taking and releasing `lock` itself, so
            // the lock is re-taken below only if it is not already owned.
            playStep(lock);
            if (!lock.owns_lock())
                lock.lock();
        }
        lock.unlock();
        // The audio output is closed on the engine thread once the loop quits. The renderer stays
        // with Core.
        audio.reset();
    }

    void handle(const Command& c) {
        using K = Command::Kind;
        switch (c.kind) {
            case K::SetSource:
                return setSource(c.state);
            case K::Load:
                return load();
            case K::Play:
                return play();
            case K::Pause:
                return pause(true);
            case K::Stop:
                return stop(true);
            case K::Seek:
                return seek(c.frame);
            case K::Redraw:
                return redraw();
            case K::StepForward:
                return step(+1);
            case K::StepBackward:
                return step(-1);
        }
    }

    void setSource(std::shared_ptr<KestTimelineState> s) {
        // A loaded player sends StopDone here even though this is not reported as a Stop.
        stop(false);
        timeline = std::move(s);
        state = timeline ? PlaybackState::Stopped : PlaybackState::NoSource;
        // Publishing null clears the picture in every attached view.
        handOff->publish(nullptr);
    }

    bool loaded() const {
        return state == PlaybackState::Paused || state == PlaybackState::Playing;
    }

    // Opens a renderer on demand. It succeeds when already Paused or Playing, or when Stopped with
    // a timeline. It fails in NoSource, so commands that need a source do nothing there. A fresh
    // load starts at source frame 0 in Paused and shows that frame.
    bool ensureLoaded() {
        if (loaded())
            return true;
        if (state != PlaybackState::Stopped || !timeline)
            return false;
        KestRendererOptions o;
        o.marks = KestRendererOptions::Marks::FollowSwitch;
        o.usePreviewCopy = true;
        // Decoded frames are kept in memory so that StepBackward does not have to decode again
        // from an earlier point.
        o.keepDecodedBytes = KestFrameSource::kStepBackBytes;  // steps back from memory
        o.sampleRate = options.sampleRate;
        o.channels = options.channels;
        renderer = std::make_unique<KestRenderer>(timeline, o);
        position = 0;
        state = PlaybackState::Paused;
        showSource(position);
        return true;
    }

    void load() {
        if (ensureLoaded())
            send(KestPlayerMsg_LoadDone);
    }

    int64_t lastSourceFrame() const {
        // Clamped to 0, so an empty timeline (sourceDuration 0) gives 0, not -1.
        return renderer ? std::max<int64_t>(0, renderer->timeMap().sourceDuration() - 1) : 0;
    }

    void showSource(int64_t frame) {
        // Refreshed before rendering so the picture reflects the latest edits and effects.
        renderer->refresh();
        KestRenderedFrame f = renderer->renderSourceFrame(frame);
        // A render without a picture leaves the last published picture in place.
        if (f.picture)
            handOff->publish(f.picture);
    }

    // Starts the clock (and the sound) so that rendered frame `from` is due now.
    void startClock(int64_t from) {
        baseFrame = from;
        nextFrame = from;
        const KestRational fr = renderer->frameRate();
        // The device is opened once and kept across pause and seek; stop() closes it. Without a
        // device, or with useAudioDevice false, the fallback clock paces playback.
        if (options.useAudioDevice && !audio && KestAudioOutput::deviceAvailable()) {
            audio = KestAudioOutput::open(
                options.sampleRate, options.channels,
                [this](const int16_t* s, int32_t frames, int32_t channels, int64_t pts) {
                    audioCallback.call(s, frames, channels, pts);
                });
        }
        audioClock = audio != nullptr;
        if (audio) {
            // Converts the video frame to a sample position. For example, frame 50 at 25/1 fps and
            // 48000 Hz gives 50·48000·1/25 = 96000. The 128-bit product keeps long timelines from
            // overflowing. An invalid frame rate starts the audio at 0.
            audioCursor =
                fr.isValid() ? int64_t(__int128(from) * options.sampleRate * fr.den / fr.num) : 0;
            audio->restart(audioCursor);
        } else {
            if (!clock)
                clock = options.makeClock ? options.makeClock()
                                          : std::make_unique<KestMonotonicClock>();
            clock->restart();
        }
    }

    // Seconds since startClock, from whichever clock startClock chose.
    double clockSeconds() const { return audio ? audio->playedSeconds() : clock->seconds(); }

    // Seconds after baseFrame at which a rendered frame is due. For example, frame 60 with base 50
    // at 25/1 fps is due at 10·1/25 = 0.4 s. An invalid rate makes every frame due at once.
    double dueOf(int64_t renderFrame) const {
        const KestRational fr = renderer->frameRate();
        return fr.isValid() ? double(renderFrame - baseFrame) * fr.den / fr.num : 0.0;
    }

    void play() {
        if (!ensureLoaded())
            return;
        if (state != PlaybackState::Playing) {
            renderer->refresh();
            state = PlaybackState::Playing;
            // Resumes from the rendered frame of the current source position. A position with no
            // rendered frame (a negative result) is clamped to 0.
            startClock(std::max<int64_t>(0, renderer->renderFrameOfSource(position)));
        }
        send(KestPlayerMsg_PlayDone);
    }

    void pause(bool report) {
        if (state == PlaybackState::Playing) {
            state = PlaybackState::Paused;
            if (audio)
                audio->restart(0);
        }
        if (report)
            send(KestPlayerMsg_PauseDone);
    }

    void stop(bool report) {
        const bool wasLoaded = loaded();
        pause(false);
        audio.reset();
        renderer.reset();
        position = 0;
        if (state != PlaybackState::NoSource)
            state = PlaybackState::Stopped;
        // An explicit Stop always reports. A stop inside setSource reports only when a renderer
        // was open.
        if (report || wasLoaded)
            send(KestPlayerMsg_StopDone);
    }

    void seek(int64_t frame) {
        if (!ensureLoaded())
            return;
        renderer->refresh();
        // Seeks past either end land on frame 0 or on the last source frame. If the player was not
        // loaded, ensureLoaded above loads it first.
        position = std::clamp<int64_t>(frame, 0, lastSourceFrame());
        if (state == PlaybackState::Playing) {
            // Restarting the clock at the sought frame makes nextFrame that frame. The next
            // position message while playing is therefore the seek target.
            startClock(std::max<int64_t>(0, renderer->renderFrameOfSource(position)));
            sendPosition(nextFrame, position);
            send(KestPlayerMsg_SeekDonePlaying);
        } else {
            showSource(position);
            sendPosition(position, position);
            send(KestPlayerMsg_SeekDone);
        }
    }

    void redraw() {
        if (loaded() && state != PlaybackState::Playing)
            showSource(position);
        send(KestPlayerMsg_RedrawDone);
    }

    void step(int delta) {
        if (!ensureLoaded())
            return;
        if (state == PlaybackState::Playing) {
            // A step while playing first pauses and reports PauseDone, then moves one frame from
            // the last shown position.
            pause(false);
            send(KestPlayerMsg_PauseDone);
        }
        renderer->refresh();
        position = std::clamp<int64_t>(position + delta, 0, lastSourceFrame());
        showSource(position);
        sendPosition(position, position);
        send(delta > 0 ? KestPlayerMsg_StepForwardDone : KestPlayerMsg_StepBackwardDone);
    }

    // ---- One step of playback (engine thread, mutex not held on entry) ----

    // The timeline changed under playback: keep showing the same source frame on the new map.
    void followEdits() {
        // Does nothing unless the refresh saw an edit that changed timing. It then re-bases the
        // clock on the rendered frame that now shows `position`.
        if (!renderer->refresh() || !renderer->timingChanged())
            return;
        startClock(std::max<int64_t>(0, renderer->renderFrameOfSource(position)));
    }

    void feedAudio() {
        if (!audio)
            return;
        // Writes 4096-sample blocks while at least one whole block fits. A partial gap is left
        // until the device drains more.
        while (audio->freeFrames() >= kAudioBlockFrames) {
            audio->write(renderer->renderAudio(audioCursor, kAudioBlockFrames));
            audioCursor += kAudioBlockFrames;
        }
    }

    void dropLateFrames(int64_t duration) {
        const double now = clockSeconds();
        // Skips every frame whose successor is already due. It stops at duration − 1, so the frame
        // after the last skip is still rendered. For example, at 25 fps with now = 0.13 s and
        // nextFrame 0, frames 0 to 2 are due by 0.08 s, so nextFrame moves to 3.
        while (nextFrame + 1 < duration && dueOf(nextFrame + 1) <= now) {
            ++nextFrame;
            ++dropped;
        }
    }

    void reachEnd() {
        // Leaves the player Paused at its last position. Another playStep does not run, so
        // ReachEnd is sent once per run to the end.
        pause(false);
        send(KestPlayerMsg_ReachEnd);
    }

    // Named steps of one tick: follow edits, the end, feed the sound, drop late frames, render,
    // wait for the frame's time (a command cuts the wait short), show and report it. Entered and
    // left with `lock` released.
    void playStep(std::unique_lock<std::mutex>& lock) {
        followEdits();
        const int64_t duration = renderer->duration();
        if (nextFrame >= duration) {
            reachEnd();
            return;
        }
        feedAudio();
        dropLateFrames(duration);
        // The frame is rendered before the lock is taken, so posters are not blocked during the
        // render.
        KestRenderedFrame f = renderer->renderFrame(nextFrame);
        lock.lock();
        // Both waits return false when quit is set or a command is queued. Otherwise they return
        // once the clock reaches the frame's due time.
        const bool due = audio ? waitForAudio(lock, dueOf(nextFrame))
                               : clock->waitUntil(lock, wake, dueOf(nextFrame),
                                                  [&] { return quit || !commands.empty(); });
        lock.unlock();
        if (!due)
            return;  // a command came first; this frame is rendered again afterwards
        if (f.picture)
            handOff->publish(f.picture);
        // Position follows the source frame the renderer reports for this rendered frame, which
        // need not equal nextFrame.
        position = f.position.sourceFrame;
        ++shown;
        sendPosition(nextFrame, position);
        ++nextFrame;
    }

    // Waits for the audio clock in short slices, keeping the sound queue fed.
    bool waitForAudio(std::unique_lock<std::mutex>& lock, double until) {
        // Waits in 5 ms slices so the audio queue is refilled between waits. The device can then
        // keep playing while video waits for a distant frame.
        constexpr auto kSlice = std::chrono::milliseconds(5);
        while (audio->playedSeconds() < until) {
            if (wake.wait_for(lock, kSlice, [&] { return quit || !commands.empty(); }))
                return false;
            // The lock is released while feeding because feedAudio renders audio.
            lock.unlock();
            feedAudio();
            lock.lock();
        }
        return true;
    }
};

namespace {
// Guards the function-local options below. setFactoryPlayerOptions and factoryPlayerOptions can be
// called from any thread.
std::mutex factoryOptionsMutex;
KestPlayerOptions& factoryOptions() {
    static KestPlayerOptions options;
    return options;
}
}  // namespace

void setFactoryPlayerOptions(KestPlayerOptions options) {
    std::lock_guard<std::mutex> lock(factoryOptionsMutex);
    factoryOptions() = std::move(options);
}

KestPlayerOptions factoryPlayerOptions() {
    std::lock_guard<std::mutex> lock(factoryOptionsMutex);
    return factoryOptions();
}

KestPlayer::KestPlayer(KestPlayerOptions options) : core_(std::make_shared<Core>()) {
    core_->options = std::move(options);
    // The thread holds the core too, so that a last Release on the engine thread (from inside a
    // callback) does not pull the state from under it.
    std::shared_ptr<Core> core = core_;
    // Held while the thread starts. run() takes this mutex first, so `threadId` is set before the
    // engine thread does any work.
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->thread = std::thread([core] { core->run(); });
    core_->threadId = core_->thread.get_id();
}

KestPlayer::~KestPlayer() {
    // The callbacks are cleared before quitting, so no message or audio arrives after the
    // destructor begins.
    core_->callback.set(nullptr, nullptr);
    core_->audioCallback.set(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->quit = true;
        core_->wake.notify_all();
    }
    // When the last release happens inside a callback on the engine thread, that thread cannot
    // join itself. It is detached, and its own shared_ptr keeps Core alive until run() returns.
    if (std::this_thread::get_id() == core_->threadId) {
        core_->thread.detach();
    } else {
        core_->thread.join();
    }
}

HRESULT KestPlayer::SetMessageCallback(KestPlayerCallback callback, void* context) {
    core_->callback.set(callback, context);
    return S_OK;
}

HRESULT KestPlayer::SetAudioCallback(KestAudioCallback callback, void* context) {
    core_->audioCallback.set(callback, context);
    return S_OK;
}

HRESULT KestPlayer::GetPlayerViewMgr(IPlayerViewMgr** manager) {
    if (!manager)
        return E_POINTER;
    *manager = new KestPlayerViewMgr(core_->handOff);
    return S_OK;
}

HRESULT KestPlayer::SetSource(IUnknown* renderSource) {
    std::shared_ptr<KestTimelineState> state;
    if (renderSource) {
        // A non-null source must convert to a timeline state, or the call fails without changing
        // anything. Null removes the source.
        state = timelineStateOf(renderSource);
        if (!state)
            return E_INVALIDARG;
    }
    // Recorded on the main thread so that Load, Play, Seek and Step can refuse with
    // KEST_E_WRONGSTATE without asking the engine thread.
    hasSource_ = state != nullptr;
    Command c;
    c.kind = Command::Kind::SetSource;
    c.state = std::move(state);
    core_->post(std::move(c), true);
    return S_OK;
}

namespace {
// Source check shared by the commands that need a source. These commands are posted without
// waiting.
HRESULT postIfSource(KestPlayer::Core& core, bool hasSource, Command::Kind kind,
                     int64_t frame = 0) {
    if (!hasSource)
        return KEST_E_WRONGSTATE;
    Command c;
    c.kind = kind;
    c.frame = frame;
    core.post(std::move(c), false);
    return S_OK;
}
}  // namespace

HRESULT KestPlayer::Load() {
    return postIfSource(*core_, hasSource_, Command::Kind::Load);
}

HRESULT KestPlayer::Play() {
    return postIfSource(*core_, hasSource_, Command::Kind::Play);
}

HRESULT KestPlayer::Pause() {
    Command c;
    c.kind = Command::Kind::Pause;
    // Pause needs no source and does not wait for handling.
    core_->post(std::move(c), false);
    return S_OK;
}

HRESULT KestPlayer::Stop() {
    Command c;
    c.kind = Command::Kind::Stop;
    // Waits until the engine thread has handled the Stop, so StopDone has already been sent when
    // this returns.
    core_->post(std::move(c), true);
    return S_OK;
}

HRESULT KestPlayer::Seek(int64_t sourceFrame, int32_t mode) {
    // The mode is only validated. Fast and accurate seeks are handled the same way.
    if (mode != kKestSeekMode_Fast && mode != kKestSeekMode_Accurate)
        return E_INVALIDARG;
    return postIfSource(*core_, hasSource_, Command::Kind::Seek, sourceFrame);
}

HRESULT KestPlayer::Redraw(int32_t mode) {
    if (mode != kKestSeekMode_Fast && mode != kKestSeekMode_Accurate)
        return E_INVALIDARG;
    Command c;
    c.kind = Command::Kind::Redraw;
    core_->post(std::move(c), false);
    return S_OK;
}

HRESULT KestPlayer::StepForward() {
    return postIfSource(*core_, hasSource_, Command::Kind::StepForward);
}

HRESULT KestPlayer::StepBackward() {
    return postIfSource(*core_, hasSource_, Command::Kind::StepBackward);
}

KestPlayerStatistics KestPlayer::statistics() const {
    // Each counter is read separately, so the three values need not come from the same instant.
    return {core_->shown.load(), core_->dropped.load(), core_->audioClock.load()};
}

}  // namespace kest
