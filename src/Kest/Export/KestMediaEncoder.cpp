#include "Kest/Export/KestMediaEncoder.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

#include "Kest/Edit/KestEffects.h"
#include "Kest/Edit/KestMotionDetector.h"
#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Export/KestYuvConvert.h"
#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Playback/KestRenderer.h"
#include "Kest/Runtime/KestOutputFiles.h"
#include "Kest/Runtime/KestRenderLimits.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace kest {

namespace {

constexpr uint32_t code(const char (&s)[5]) {
    return KestMediaProbe::fourCC(s);
}

constexpr int kMinSide = 16;
constexpr int kMaxSide = kKestMaxRenderSide;
constexpr double kMaxFrameRate = 240.0;
// How close a float rate must be to a whole or NTSC rate to be taken as it.
constexpr double kRateTolerance = 1e-4;
constexpr int kDefaultVideoBitrate = 8'000'000;
constexpr int kDefaultAudioBitratePerChannel = 64'000;
constexpr int kMaxAudioBitratePerChannel = 160'000;
constexpr int kProgressEnd = 10'000;
// Sample rates AAC streams use.
constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                             24000, 22050, 16000, 12000, 11025, 8000};

int64_t floorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int64_t(q);
}

// 4:2:0 frames at one size, reused once the encoder has let go of them (it copies each picture
// in), so that a long export does not map fresh pages for every frame.
class FramePool {
  public:
#if defined(__SANITIZE_THREAD__)
    // A frame is taken back once FFmpeg's reference count (atomics inside libavutil, which the
    // thread checker does not see) says the encoder let go of it; under the checker every frame
    // is fresh, so that reuse cannot be reported as a race.
    static constexpr size_t kMaxKept = 0;
#else
    static constexpr size_t kMaxKept = 8;
#endif

    FramePtr get(KestSize size) {
        for (FramePtr& f : frames_) {
            if (av_buffer_get_ref_count(f->buf[0]) == 1)
                return FramePtr(av_frame_clone(f.get()));
        }
        FramePtr frame = makeFrame();
        if (!frame)
            return nullptr;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = size.width;
        frame->height = size.height;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return nullptr;
        FramePtr out(av_frame_clone(frame.get()));
        if (frames_.size() < kMaxKept)
            frames_.push_back(std::move(frame));
        return out;
    }

  private:
    std::vector<FramePtr> frames_;
};

// A queue between two pipeline threads, holding at most `capacity` items: push waits while it
// is full. close() ends it after the items already in it; abort() ends it at once for both
// sides.
template <class T>
class BoundedQueue {
  public:
    explicit BoundedQueue(size_t capacity) : capacity_(capacity) {}

    bool push(T item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return aborted_ || items_.size() < capacity_; });
        if (aborted_)
            return false;
        items_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }
    // False at the end (closed and empty, or aborted).
    bool pop(T* item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return aborted_ || closed_ || !items_.empty(); });
        if (aborted_ || items_.empty())
            return false;
        *item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return true;
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    void abort() {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        items_.clear();
        changed_.notify_all();
    }

  private:
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    bool closed_ = false;
    bool aborted_ = false;
};

}  // namespace

// ---- Frame arithmetic ---------------------------------------------------------------------------

int64_t outputFrameCount(int64_t renderFrames, KestRational renderRate, KestRational outputRate) {
    if (renderFrames <= 0 || !renderRate.isValid() || !outputRate.isValid())
        return 0;
    const __int128 num = __int128(renderFrames) * outputRate.num * renderRate.den;
    const __int128 den = __int128(outputRate.den) * renderRate.num;
    return int64_t((num + den - 1) / den);
}

int64_t renderFrameForOutput(int64_t outputFrame, KestRational renderRate,
                             KestRational outputRate) {
    if (!renderRate.isValid() || !outputRate.isValid())
        return outputFrame;
    return floorDiv(__int128(outputFrame) * renderRate.num * outputRate.den,
                    __int128(renderRate.den) * outputRate.num);
}

int exportWorkers(int requested, bool effects, int cores, KestSize picture) {
    if (requested > 0)
        return requested;
    if (!effects)
        return kExportConvertWorkers;
    const int64_t pixels = std::max<int64_t>(1, int64_t(picture.width) * picture.height);
    const int forMemory = int(std::max<int64_t>(1, kExportEffectWorkerPixels / pixels));
    return std::min(std::clamp(cores / 2, kExportConvertWorkers, kExportEffectWorkers), forMemory);
}

KestRational frameRateFromFloat(float fps) {
    if (!(fps > 0) || !std::isfinite(fps))
        return {0, 1};
    const double f = fps;
    const double whole = std::round(f);
    if (whole > 0 && std::fabs(f - whole) < kRateTolerance)
        return {int64_t(whole), 1};
    const double ntsc = std::round(f * 1.001);
    if (ntsc > 0 && std::fabs(f - ntsc * 1000.0 / 1001.0) < kRateTolerance)
        return {int64_t(ntsc) * 1000, 1001};
    const int64_t milli = std::llround(f * 1000.0);
    const int64_t g = std::gcd(milli, int64_t{1000});
    return {milli / g, 1000 / g};
}

// ---- The running encoding
// ------------------------------------------------------------------------

class KestMediaEncoder::Job {
  public:
    Job(std::shared_ptr<KestTimelineState> state, KestMovieSettings settings, std::string output,
        MediaEncoderCallback callback, void* context, int workers)
        : state_(std::move(state)),
          settings_(settings),
          output_(std::move(output)),
          callback_(callback),
          context_(context),
          requestedWorkers_(workers) {}

    ~Job() { stop(); }

    void start() {
        // Both renderers take their snapshot of the timeline here, one after the other on the
        // thread that edits it, so they agree on its length.
        const int cores = usableCores();
        // The effects the workers apply: the snapshot the video renderer takes beside it, with
        // the lens template and the LUT table read here once. The workers copy it and read
        // nothing later, so every output frame gets the effects as they were at Start.
        effects_ = state_->effects();
        startEffects_ = effectsOf(effects_);
        analysing_ = analysisNeeded();
        // Stabilisation waiting for its analysis pass looks neutral until the pass ends, but the
        // workers must apply it then.
        const bool stabilisingAfterPass = analysing_ && effects_.repair.stabilizationLevel > 0;
        effectsOn_ = !startEffects_->isNeutral() || stabilisingAfterPass;
        // Half the cores for decoding: the encoder, which sets the pace, needs the rest.
        KestRendererOptions videoOptions = rendererOptions(std::max(2, cores / 2));
        videoOptions.callerAppliesEffects = true;
        // An analysis pass means stabilisation, which renders RGBA (at a level above 0): the
        // renderer takes that form now and its snapshot stays the one taken here (the analysis
        // reaches only the workers).
        if (stabilisingAfterPass)
            videoOptions.pixelFormat = KestPixelFormat::Rgba;
        videoRenderer_ = std::make_unique<KestRenderer>(state_, videoOptions);
        KestRendererOptions audioOptions = rendererOptions(1);
        audioOptions.applyEffects = false;  // audio only
        audioRenderer_ = std::make_unique<KestRenderer>(state_, audioOptions);
        outputFrames_ = outputFrameCount(videoRenderer_->duration(), videoRenderer_->frameRate(),
                                         settings_.frameRate);
        const KestSize out = videoRenderer_->outputSize();
        direct_ = !analysing_ && !effectsOn_ &&
                  videoRenderer_->pixelFormat() == KestPixelFormat::Yuv420p &&
                  out.width == settings_.width && out.height == settings_.height;
        // Each worker gets a share of the cores for its row bands (the filter graphs have their
        // own slice threads).
        workers_ =
            exportWorkers(requestedWorkers_, effectsOn_, cores, videoRenderer_->outputSize());
        rowThreads_ = std::max(1, cores / workers_);
        lanes_ = direct_ ? 1 : workers_;
        const size_t depth = effectsOn_ ? kEffectWorkerQueue : kWorkerQueue;
        for (int w = 0; w < lanes_; ++w) {
            pictures_.push_back(std::make_unique<BoundedQueue<Picture>>(depth));
            frames_.push_back(std::make_unique<BoundedQueue<Rendered>>(depth));
        }
        writer_ = std::thread([this] { writeLoop(); });
        collector_ = std::thread([this] { collectLoop(); });
        if (!direct_) {
            for (int w = 0; w < workers_; ++w)
                converters_.emplace_back([this, w] { convertLoop(w); });
        }
        render_ = std::thread([this] { renderLoop(); });
    }

    bool finished() const { return finished_.load(); }

    bool pause() {
        std::lock_guard lock(mutex_);
        if (finished_ || paused_)
            return false;
        paused_ = true;
        return true;
    }

    bool resume() {
        std::lock_guard lock(mutex_);
        if (finished_ || !paused_)
            return false;
        paused_ = false;
        resumed_ = true;
        changed_.notify_all();
        return true;
    }

    // Ends the work without a callback and removes the unfinished file.
    bool stop() {
        const bool wasRunning = !finished_.load();
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        abortQueues();
        std::vector<std::thread*> threads{&render_, &collector_, &writer_};
        for (std::thread& t : converters_)
            threads.push_back(&t);
        for (std::thread* t : threads) {
            if (t->joinable())
                t->join();
        }
        return wasRunning;
    }

  private:
    // Progress given to the motion analysis pass when one runs.
    static constexpr int kAnalysisShare = 3000;
    // Pictures waiting for each conversion worker, frames waiting in each worker's output. A
    // plain conversion is about as quick as rendering, and three even out the decoder's pace;
    // the effects take far longer than rendering, so one each then keeps the workers busy,
    // and every further one would be a large picture per worker in memory.
    static constexpr size_t kWorkerQueue = 3;
    static constexpr size_t kEffectWorkerQueue = 1;

    struct Picture {
        int64_t index = 0;
        int64_t sourceFrame = 0;                     // what the stabilisation needs
        std::shared_ptr<const KestPicture> picture;  // RGBA, or
        KestVideoFramePtr frame;                     // 4:2:0
    };
    struct Rendered {
        int64_t index = 0;
        FramePtr video;
    };
    struct Converted {
        int64_t index = 0;
        FramePtr video;
        std::vector<float> audio;  // interleaved, written after the picture
    };

    void abortQueues() {
        for (auto& queue : pictures_)
            queue->abort();
        for (auto& queue : frames_)
            queue->abort();
        converted_.abort();
    }

    // Waits while paused; false when the work ends. The writer says that the work goes on
    // again after a pause.
    bool waitWhilePaused(bool reportResume) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || failed_ || !paused_; });
        if (stopping_ || failed_)
            return false;
        if (reportResume && resumed_) {
            resumed_ = false;
            lock.unlock();
            report(KestEncoderCallback_State, 0, KestEncoderState_Encoding);
        }
        return true;
    }

    void fail(const std::string& why) {
        {
            std::lock_guard lock(mutex_);
            if (error_.empty())
                error_ = why;
            failed_ = true;
            changed_.notify_all();
        }
        abortQueues();
    }

    KestRendererOptions rendererOptions(int decoderThreads) const {
        KestRendererOptions options;
        options.marks = KestRendererOptions::Marks::Always;
        options.outputSize = fittedPictureSize({state_->probe().width(), state_->probe().height()},
                                               {settings_.width, settings_.height});
        options.usePreviewCopy = false;
        options.sampleRate = settings_.sampleRate;
        options.channels = settings_.channels;
        options.decoderThreads = decoderThreads;
        // The encoder takes 4:2:0: pictures stay in it unless an effect needs RGBA.
        options.pixelFormat = KestPixelFormat::Yuv420p;
        return options;
    }

    // Whether stabilisation is on without a motion analysis of every source frame, in the
    // snapshot the workers apply.
    bool analysisNeeded() const {
        const KestEffectSettings& e = effects_;
        return e.repair.stabilizationEnabled &&
               !(e.motion && int64_t(e.motion->frames.size()) == state_->probe().frameCount());
    }

    // The motion analysis pass (progress 0 .. kAnalysisShare): every source frame at the
    // analysis size through the detector, the result handed to the timeline state for the
    // effects.
    bool analyseMotion() {
        auto source = KestMotionDetector::openFrames(state_->sharedProbe());
        if (!source) {
            fail("the motion analysis cannot read the clip");
            return false;
        }
        KestMotionDetector detector;
        const int64_t frames = state_->probe().frameCount();
        int lastProgress = 0;
        for (int64_t f = 0; f < frames; ++f) {
            if (!waitWhilePaused(false))
                return false;
            KestVideoFramePtr frame = source->frameAt(f);
            if (!frame) {
                fail("source frame " + std::to_string(f) + " could not be decoded");
                return false;
            }
            detector.addFrame(std::move(frame));
            const int progress = int((f + 1) * kAnalysisShare / frames);
            if (progress != lastProgress) {
                lastProgress = progress;
                report(KestEncoderCallback_Progress, progress, 0);
            }
        }
        auto analysis =
            std::make_shared<const KestMotionAnalysis>(detector.take(state_->probe().frameRate()));
        // Read by the workers after the first picture reaches them.
        effects_.motion = analysis;
        startEffects_->setMotionAnalysis(analysis);
        state_->editEffects([&](KestEffectSettings& e) {
            e.motion = analysis;
            return 0;
        });
        return true;
    }

    // Render thread: the picture of every output frame, picked by time, dealt to the
    // conversion workers in turn (frame i to worker i % lanes_), or straight on when direct.
    void renderLoop() {
        KestRenderer& renderer = *videoRenderer_;
        if (analysing_) {
            if (!analyseMotion())
                return;
        }
        const KestRational renderRate = renderer.frameRate();
        const int64_t frames = outputFrames_;
        Picture last;
        int64_t lastRendered = -1;
        FramePool pool;  // direct: only if a picture unexpectedly needs placing
        for (int64_t i = 0; i < frames; ++i) {
            if (!waitWhilePaused(false))
                return;
            const int64_t r = renderFrameForOutput(i, renderRate, settings_.frameRate);
            if (r != lastRendered) {
                KestRenderedFrame rendered = renderer.renderFrame(r);
                if (!rendered.valid())
                    return fail("rendered frame " + std::to_string(r) + " could not be decoded");
                last.picture = std::move(rendered.picture);
                last.frame = std::move(rendered.frame);
                last.sourceFrame = rendered.position.sourceFrame;
                lastRendered = r;
            }
            last.index = i;
            if (direct_) {
                FramePtr frame = encoderFrame(last, pool);
                if (!frame)
                    return fail("out of memory");
                if (!frames_[0]->push(Rendered{i, std::move(frame)}))
                    return;
            } else if (!pictures_[size_t(i % lanes_)]->push(last)) {
                return;
            }
        }
        if (direct_)
            frames_[0]->close();
        for (auto& queue : pictures_)
            queue->close();
    }

    // The encoder's frame of one picture: a 4:2:0 frame that fills the output as it is, else
    // a frame from `pool` with the picture placed or converted into it, in its bars.
    FramePtr encoderFrame(const Picture& item, FramePool& pool) const {
        return encoderFrame(item.picture.get(), item.frame, pool);
    }
    FramePtr encoderFrame(const KestPicture* picture, const KestVideoFramePtr& yuv,
                          FramePool& pool) const {
        const KestSize output{settings_.width, settings_.height};
        if (yuv && yuv->width() == output.width && yuv->height() == output.height)
            return frameSharing(yuv);
        FramePtr frame = pool.get(output);
        if (frame && yuv)
            placeYuv420(*yuv, frame.get());
        else if (frame)
            toYuv420(*picture, frame.get());
        return frame;
    }

    // The effects of `settings` on their own instance, as the renderer sets them up.
    static std::unique_ptr<KestEffects> effectsOf(const KestEffectSettings& settings) {
        auto fx = std::make_unique<KestEffects>();
        fx->configure(settings);
        if (!settings.lut && !settings.lutPath.empty())
            fx->setLutFile(settings.lutPath);
        return fx;
    }

    // Conversion worker: the effects applied (each worker on its own copy of the effects read
    // at Start: they keep no state from frame to frame, so frames may take any worker), then the
    // pictures into the encoder's 4:2:0 frames with their bars.
    void convertLoop(int worker) {
        FramePool pool;
        Picture item;
        std::unique_ptr<KestEffects> fx;
        KestPicture work;  // an RGBA picture being processed; its buffer is reused
        while (pictures_[size_t(worker)]->pop(&item)) {
            FramePtr frame;
            if (effectsOn_) {
                // A graph that failed (no thread or memory for it at that moment) is built once
                // more on a fresh copy; a picture without its effects never reaches the file, so
                // the frames do not depend on the machine's load. The rendered picture goes back
                // to the renderer's pool as soon as the effects have run, so that it can be made
                // again meanwhile (a retry needs it until then).
                KestVideoFramePtr edited;
                bool applied = false;
                for (int attempt = 0; attempt < 2 && !applied; ++attempt) {
                    if (!fx || attempt > 0) {
                        fx = startEffects_->sameSettings();
                        fx->setRowThreads(rowThreads_);
                    }
                    if (item.frame) {
                        edited = item.frame;
                        applied = fx->apply(edited);
                    } else {
                        work = *item.picture;
                        applied = fx->apply(work, item.sourceFrame);
                    }
                }
                if (!applied)
                    return fail("the effects failed on output frame " + std::to_string(item.index));
                const bool yuv = bool(item.frame);
                item.frame.reset();
                item.picture.reset();
                frame =
                    yuv ? encoderFrame(nullptr, edited, pool) : encoderFrame(&work, nullptr, pool);
            } else {
                frame = encoderFrame(item, pool);
            }
            if (!frame)
                return fail("out of memory");
            const int64_t index = item.index;
            item = {};  // the encoder's frame holds what it still needs
            if (!frames_[size_t(worker)]->push(Rendered{index, std::move(frame)}))
                return;
        }
        frames_[size_t(worker)]->close();
    }

    // Collecting thread: the workers' frames back in output order, with the audio up to each
    // frame's end, rendered a second at a time so that speed changes stretch whole passages.
    void collectLoop() {
        KestRenderer& audioRenderer = *audioRenderer_;
        const int64_t frames = outputFrames_;
        if (frames <= 0)
            return fail("the timeline renders no frame");
        const int64_t audioTotal = settings_.audio ? audioRenderer.audioSampleCount() : 0;
        const int ch = settings_.channels;
        std::vector<float> audio;  // rendered, not yet handed on
        int64_t audioRendered = 0, audioDone = 0;
        Rendered item;
        for (int64_t i = 0; i < frames; ++i) {
            if (!frames_[size_t(i % lanes_)]->pop(&item))
                return fail("the pictures ended early");
            if (!waitWhilePaused(false))
                return;
            Converted out;
            out.index = item.index;
            out.video = std::move(item.video);
            const int64_t target =
                i + 1 == frames
                    ? audioTotal
                    : std::min(audioTotal, floorDiv(__int128(i + 1) * settings_.sampleRate *
                                                        settings_.frameRate.den,
                                                    settings_.frameRate.num));
            if (target > audioRendered) {
                const int64_t count =
                    std::min(audioTotal, std::max(target, audioRendered + settings_.sampleRate)) -
                    audioRendered;
                std::vector<float> more = audioRenderer.renderAudio(audioRendered, count);
                audio.insert(audio.end(), more.begin(), more.end());
                audioRendered += count;
            }
            if (target > audioDone) {
                const auto n = std::ptrdiff_t(target - audioDone) * ch;
                out.audio.assign(audio.begin(), audio.begin() + n);
                audio.erase(audio.begin(), audio.begin() + n);
                audioDone = target;
            }
            if (!converted_.push(std::move(out)))
                return;
        }
        converted_.close();
    }

    void writeLoop() {
        report(KestEncoderCallback_State, 0, KestEncoderState_Encoding);
        report(KestEncoderCallback_Progress, 0, 0);
        std::string error;
        const std::string temp = makeTempFile(&error);
        std::unique_ptr<KestMovieWriter> writer;
        if (!temp.empty())
            writer = KestMovieWriter::open(temp, settings_, &error);
        if (!writer)
            fail(error);
        int lastProgress = 0;
        Converted item;
        while (writer && converted_.pop(&item)) {
            if (!waitWhilePaused(true))
                break;
            if (!writer->writeVideo(item.video.get(), item.index) ||
                !writer->writeAudio(item.audio.data(),
                                    int64_t(item.audio.size()) / settings_.channels)) {
                fail(writer->error());
                break;
            }
            // The last step waits for the finished file.
            const int64_t total = outputFrames_;
            const int first = analysing_ ? kAnalysisShare : 0;
            const int progress =
                total > 0 ? int(std::min<int64_t>(
                                kProgressEnd - 1,
                                first + (item.index + 1) * (kProgressEnd - first) / total))
                          : first;
            if (progress != lastProgress) {
                lastProgress = progress;
                report(KestEncoderCallback_Progress, progress, 0);
            }
        }
        bool stopped, ok;
        {
            std::lock_guard lock(mutex_);
            stopped = stopping_;
            ok = !failed_ && !stopped;
        }
        if (ok && !writer->finish())
            fail(writer->error());
        writer.reset();
        {
            std::lock_guard lock(mutex_);
            ok = ok && !failed_;
        }
        if (ok) {
            std::error_code ec;
            std::filesystem::rename(temp, output_, ec);
            if (ec) {
                fail("renaming the finished file: " + ec.message());
                ok = false;
            }
        }
        if (!ok && !temp.empty())
            ::unlink(temp.c_str());
        if (!temp.empty())
            kest::forgetUnfinishedFile(temp);
        finished_.store(true);
        if (stopped)
            return;
        if (ok) {
            report(KestEncoderCallback_Progress, kProgressEnd, 0);
            report(KestEncoderCallback_State, 0, KestEncoderState_Completed);
        } else {
            std::lock_guard lock(mutex_);
            std::fprintf(stderr, "kest encoder: %s\n", error_.c_str());
        }
        if (!ok)
            report(KestEncoderCallback_State, 0, KestEncoderState_Failed);
    }

    // A new empty file beside the output, named after it and kept as unfinished until it is
    // renamed or removed (a process ending at once removes it); empty with *error when the
    // folder cannot take it.
    std::string makeTempFile(std::string* error) {
        const std::filesystem::path out(output_);
        const std::string pattern =
            (out.parent_path() / ("." + out.filename().string() + ".partial-XXXXXX")).string();
        std::string name = kest::makeUnfinishedFile(pattern);
        if (name.empty())
            *error = "cannot write in the output folder: " + std::string(std::strerror(errno));
        return name;
    }

    void report(KestEncoderCallbackType type, int32_t progress, int32_t state) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        // A callback in flight when Stop is called finishes before Stop's joins return.
        if (callback_) {
            KestEncoderCallbackData data;
            data.progress = progress;
            data.state = state;
            callback_(type, &data, context_);
        }
    }

    std::shared_ptr<KestTimelineState> state_;
    const KestMovieSettings settings_;
    const std::string output_;
    const MediaEncoderCallback callback_;
    void* const context_;

    std::vector<std::unique_ptr<BoundedQueue<Picture>>> pictures_;  // one per conversion worker
    std::vector<std::unique_ptr<BoundedQueue<Rendered>>> frames_;   // one per conversion worker
    BoundedQueue<Converted> converted_{size_t(kQueueFrames)};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    bool resumed_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::string error_;
    // Made by start(), then used only by the render and the collecting thread.
    std::unique_ptr<KestRenderer> videoRenderer_;
    std::unique_ptr<KestRenderer> audioRenderer_;
    int64_t outputFrames_ = 0;  // set before the threads start
    bool analysing_ = false;    // likewise: a motion analysis pass runs before rendering
    // Likewise: the renderer gives 4:2:0 frames that fill the output and no effect applies, so
    // the render thread hands them on itself (one lane, no conversion workers).
    bool direct_ = false;
    const int requestedWorkers_;           // 0: chosen from the cores
    int workers_ = kExportConvertWorkers;  // likewise: conversion workers
    int rowThreads_ = 1;                   // likewise: each worker's row bands (KestEffects)
    int lanes_ = kExportConvertWorkers;    // frame i travels in lane i % lanes_
    // Likewise, then the motion analysis added by the render thread before the first picture
    // leaves it: what the workers apply (a snapshot beside the video renderer's own).
    KestEffectSettings effects_;
    // Likewise: those effects with their lens template and LUT table, which every worker copies
    // (KestEffects::sameSettings) instead of reading the files itself.
    std::unique_ptr<KestEffects> startEffects_;
    bool effectsOn_ = false;
    std::atomic<bool> finished_{false};
    std::thread writer_;
    std::thread collector_;
    std::thread render_;
    std::vector<std::thread> converters_;
};

// ---- The interface
// -------------------------------------------------------------------------------

KestMediaEncoder::KestMediaEncoder()
    : properties_(KestComPtr<KestPropertyStore>::adopt(new KestPropertyStore({
          {KestKey::Codec::kFourCC, int32_t{0}},
          {KestKey::Codec::kVideo_Disable, int32_t{0}},
          {KestKey::Codec::kAudio_Disable, int32_t{0}},
          {KestKey::Codec::Video::kFourCC, int32_t{0}},
          {KestKey::Codec::Video::kBitrate, int32_t{0}},
          {KestKey::Codec::Video::kWidth, int32_t{0}},
          {KestKey::Codec::Video::kHeight, int32_t{0}},
          {KestKey::Codec::Video::kFrameRate, 0.0f},
          {KestKey::Codec::Audio::kFourCC, int32_t{0}},
          {KestKey::Codec::Audio::kBitrate, int32_t{0}},
          {KestKey::Codec::Audio::kBitsPerSample, int32_t{0}},
          {KestKey::Codec::Audio::kIsVBR, int32_t{0}},
          {KestKey::Codec::Audio::kSampleRate, int32_t{0}},
          {KestKey::Codec::Audio::kChannels, int32_t{0}},
      }))) {}

KestMediaEncoder::~KestMediaEncoder() {
    endJob();
}

HRESULT KestMediaEncoder::queryOther(REFIID iid, void** object) {
    if (iid != IID_IKestProperties)
        return E_NOINTERFACE;
    properties_->AddRef();
    *object = static_cast<IKestProperties*>(properties_.get());
    return S_OK;
}

HRESULT KestMediaEncoder::SetSource(IKestTimelineBase* timeline, MediaEncoderCallback callback,
                                    void* context) {
    if (!timeline)
        return E_POINTER;
    auto state = timelineStateOf(timeline);
    if (!state)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (job_ && !job_->finished())
        return KEST_E_WRONGSTATE;
    timeline_ = KestComPtr<IKestTimelineBase>(timeline);
    state_ = std::move(state);
    callback_ = callback;
    context_ = context;
    return S_OK;
}

HRESULT KestMediaEncoder::SetOutputFile(const wchar_t* path) {
    if (!path)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    if (job_ && !job_->finished())
        return KEST_E_WRONGSTATE;
    outputPath_ = toUtf8(path);
    return S_OK;
}

bool KestMediaEncoder::settingsForStart(KestMovieSettings* out) const {
    std::lock_guard lock(mutex_);
    return settingsFrom(state_, out);
}

bool KestMediaEncoder::settingsFrom(const std::shared_ptr<KestTimelineState>& state,
                                    KestMovieSettings* out) const {
    if (!state || !out)
        return false;
    const auto values = properties_->values();
    auto intOf = [&](KestPropertyKey key) {
        auto it = values.find(key);
        return it != values.end() && std::holds_alternative<int32_t>(it->second)
                   ? std::get<int32_t>(it->second)
                   : 0;
    };
    auto floatOf = [&](KestPropertyKey key) {
        auto it = values.find(key);
        return it != values.end() && std::holds_alternative<float>(it->second)
                   ? std::get<float>(it->second)
                   : 0.0f;
    };
    KestMovieSettings s;
    if (intOf(KestKey::Codec::kVideo_Disable) != 0)
        return false;  // this encoder always writes video

    const uint32_t container = uint32_t(intOf(KestKey::Codec::kFourCC));
    const uint32_t video = uint32_t(intOf(KestKey::Codec::Video::kFourCC));
    const uint32_t audio = uint32_t(intOf(KestKey::Codec::Audio::kFourCC));
    if (container == 0 || container == code("MP4 ") || container == code("KMP4"))
        s.container = KestMovieSettings::Container::Mp4;
    else if (container == code("MOV ") || container == code("KMOV"))
        s.container = KestMovieSettings::Container::Mov;
    else if (container == code("WMV "))
        s.container = KestMovieSettings::Container::Asf;
    else
        return false;
    const bool asf = s.container == KestMovieSettings::Container::Asf;
    if (asf) {
        if ((video != 0 && video != code("WMV2")) || (audio != 0 && audio != code("WMA2")))
            return false;
        s.videoCodec = KestMovieSettings::VideoCodec::Wmv2;
        s.audioCodec = KestMovieSettings::AudioCodec::Wma2;
    } else {
        // "K264" (above 1920 x 1080) is H.264 too: the stream's level follows from the
        // picture, its rate and its bit rate (KestMovieWriter).
        if (video == 0 || video == code("H264") || video == code("K264"))
            s.videoCodec = KestMovieSettings::VideoCodec::H264;
        else
            return false;
        if (audio != 0 && audio != code("AAC "))
            return false;
        s.audioCodec = KestMovieSettings::AudioCodec::Aac;
    }

    KestSize size{intOf(KestKey::Codec::Video::kWidth), intOf(KestKey::Codec::Video::kHeight)};
    if (size.width == 0 && size.height == 0)
        size = state->renderSize();
    s.width = size.width & ~1;
    s.height = size.height & ~1;
    if (s.width < kMinSide || s.height < kMinSide || s.width > kMaxSide || s.height > kMaxSide)
        return false;

    const float fps = floatOf(KestKey::Codec::Video::kFrameRate);
    s.frameRate = fps == 0.0f ? state->renderFrameRate() : frameRateFromFloat(fps);
    if (!s.frameRate.isValid() || s.frameRate.toDouble() > kMaxFrameRate)
        return false;
    const int vbr = intOf(KestKey::Codec::Video::kBitrate);
    s.videoBitrate = vbr > 0 ? vbr : kDefaultVideoBitrate;

    const KestMediaProbe& probe = state->probe();
    s.audio = intOf(KestKey::Codec::kAudio_Disable) == 0 && probe.hasAudio();
    if (s.audio) {
        int channels = intOf(KestKey::Codec::Audio::kChannels);
        if (channels <= 0)
            channels = probe.channels().value_or(2);
        s.channels = std::clamp(channels, 1, 2);
        int rate = intOf(KestKey::Codec::Audio::kSampleRate);
        if (rate <= 0)
            rate = probe.sampleRate().value_or(48000);
        if (s.audioCodec == KestMovieSettings::AudioCodec::Aac &&
            std::find(std::begin(kAacRates), std::end(kAacRates), rate) == std::end(kAacRates))
            rate = 48000;
        s.sampleRate = rate;
        const int abr = intOf(KestKey::Codec::Audio::kBitrate);
        s.audioBitrate = abr > 0 ? std::min(abr, kMaxAudioBitratePerChannel * s.channels)
                                 : kDefaultAudioBitratePerChannel * s.channels;
    }
    *out = s;
    return true;
}

HRESULT KestMediaEncoder::Start() {
    KestMovieSettings settings;
    std::lock_guard lock(mutex_);
    if (job_ && !job_->finished())
        return KEST_E_WRONGSTATE;
    if (!state_ || outputPath_.empty())
        return KEST_E_WRONGSTATE;
    if (!settingsFrom(state_, &settings))
        return E_INVALIDARG;
    job_.reset();  // joins the threads of the previous, finished encoding
    job_ = std::make_unique<Job>(state_, settings, outputPath_, callback_, context_, workers_);
    job_->start();
    return S_OK;
}

HRESULT KestMediaEncoder::Pause() {
    std::lock_guard lock(mutex_);
    return job_ && job_->pause() ? S_OK : S_FALSE;
}

HRESULT KestMediaEncoder::Resume() {
    std::lock_guard lock(mutex_);
    return job_ && job_->resume() ? S_OK : S_FALSE;
}

HRESULT KestMediaEncoder::Stop() {
    std::unique_ptr<Job> job;
    {
        std::lock_guard lock(mutex_);
        job = std::move(job_);
    }
    if (!job)
        return S_FALSE;
    return job->stop() ? S_OK : S_FALSE;
}

void KestMediaEncoder::endJob() {
    Stop();
}

}  // namespace kest
