/*
 * Turns a timeline into a movie file: settingsFrom resolves the property store into
 * KestMovieSettings, and Start runs them in a Job with two threads. The render thread picks a
 * rendered frame for each output frame, converts it to 4:2:0 and queues it with its share of audio
 * in a bounded queue. The writer thread feeds the items to a KestMovieWriter on a temporary file
 * beside the output and renames it on success. Both threads share one mutex and condition variable
 * for pause, resume and stop, and the callback reports state and progress from the writer thread.
 */
#include "Kest/KestMediaEncoder.h"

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

#include "Kest/KestFFmpeg.h"
#include "Kest/KestMediaProbe.h"
#include "Kest/KestRenderSource.h"
#include "Kest/KestRenderer.h"
#include "Kest/KestStrings.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace kest {

namespace {

// Four-character codes compared with the FourCC values of the property store.
constexpr uint32_t code(const char (&s)[5]) {
    return KestMediaProbe::fourCC(s);
}

constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;
constexpr double kMaxFrameRate = 240.0;
// How close a float rate must be to a whole or NTSC rate to be taken as it.
constexpr double kRateTolerance = 1e-4;
constexpr int kDefaultVideoBitrate = 8'000'000;
constexpr int kDefaultAudioBitratePerChannel = 64'000;
constexpr int kMaxAudioBitratePerChannel = 160'000;
// Progress is reported on a 0..10000 scale.
constexpr int kProgressEnd = 10'000;
// Sample rates AAC streams use.
constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                             24000, 22050, 16000, 12000, 11025, 8000};

// Rounds toward negative infinity, where C++ division truncates toward zero. Example: -7 / 2
// truncates to -3 with remainder -1; the signs differ, so the answer is -4.
int64_t floorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int64_t(q);
}

// RGBA pictures at the fitted size into 4:2:0 frames at the output size, centred on black.
class PictureConverter {
  public:
    // Each call makes a new frame; the scaler is kept between calls and rebuilt only when the
    // picture size changes.
    FramePtr convert(const KestPicture& picture, KestSize output) {
        FramePtr frame = makeFrame();
        if (!frame)
            return nullptr;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = output.width;
        frame->height = output.height;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return nullptr;
        // Offsets are even so that the chroma planes, at half size in 4:2:0, start on the same
        // pixel pair. Example: a 1440x1080 picture in a 1920x1080 frame gives x0 = 240, y0 = 0.
        const int x0 = ((output.width - picture.width) / 2) & ~1;
        const int y0 = ((output.height - picture.height) / 2) & ~1;
        // Bars are painted only when the picture leaves part of the frame uncovered; 16 for luma
        // and 128 for both chroma planes is black in limited-range YUV.
        if (x0 > 0 || y0 > 0 || picture.width != output.width || picture.height != output.height) {
            for (int y = 0; y < output.height; ++y)
                std::memset(frame->data[0] + size_t(y) * frame->linesize[0], 16, output.width);
            for (int p = 1; p < 3; ++p) {
                for (int y = 0; y < (output.height + 1) / 2; ++y)
                    std::memset(frame->data[p] + size_t(y) * frame->linesize[p], 128,
                                (output.width + 1) / 2);
            }
        }
        // Source and destination sizes are equal, so the scaler only converts RGBA to YUV;
        // placement comes from the offset pointers below.
        if (!sws_ || width_ != picture.width || height_ != picture.height) {
            sws_.reset(sws_alloc_context());
            if (!sws_)
                return nullptr;
            av_opt_set_int(sws_.get(), "srcw", picture.width, 0);
            av_opt_set_int(sws_.get(), "srch", picture.height, 0);
            av_opt_set_int(sws_.get(), "src_format", AV_PIX_FMT_RGBA, 0);
            av_opt_set_int(sws_.get(), "dstw", picture.width, 0);
            av_opt_set_int(sws_.get(), "dsth", picture.height, 0);
            av_opt_set_int(sws_.get(), "dst_format", AV_PIX_FMT_YUV420P, 0);
            av_opt_set_int(sws_.get(), "sws_flags", SWS_BILINEAR, 0);
            av_opt_set_int(sws_.get(), "threads", 0, 0);  // one slice per core
            if (sws_init_context(sws_.get(), nullptr, nullptr) < 0) {
                sws_.reset();
                return nullptr;
            }
            width_ = picture.width;
            height_ = picture.height;
        }
        const uint8_t* src[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {picture.stride, 0, 0, 0};
        // Each destination pointer starts at the offset inside its plane, chroma at half the
        // offsets, while the frame's own line sizes step the rows.
        uint8_t* dst[4] = {frame->data[0] + size_t(y0) * frame->linesize[0] + x0,
                           frame->data[1] + size_t(y0 / 2) * frame->linesize[1] + x0 / 2,
                           frame->data[2] + size_t(y0 / 2) * frame->linesize[2] + x0 / 2, nullptr};
        // sws_scale answers the number of rows written; anything short of the full height is a
        // failure.
        if (sws_scale(sws_.get(), src, srcStride, 0, picture.height, dst, frame->linesize) !=
            picture.height)
            return nullptr;
        return frame;
    }

  private:
    SwsContextPtr sws_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

// ---- Frame arithmetic ---------------------------------------------------------------------------

int64_t outputFrameCount(int64_t renderFrames, KestRational renderRate, KestRational outputRate) {
    // Rounds up, so a partial last output frame still counts. Example: 100 frames at 30000/1001
    // into 25/1 gives 100*25*1001 / 30000 = 83.4, so 84. No frames or an invalid rate gives 0.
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
    // The render frame showing at the start of output frame `outputFrame`, rounded down. Example:
    // render 25 fps, output 30 fps, output frame 5 gives 125/30 = 4.17, so render frame 4. With an
    // invalid rate the index passes through.
    return floorDiv(__int128(outputFrame) * renderRate.num * outputRate.den,
                    __int128(renderRate.den) * outputRate.num);
}

KestRational frameRateFromFloat(float fps) {
    // Non-positive, NaN and infinite rates give 0/1.
    if (!(fps > 0) || !std::isfinite(fps))
        return {0, 1};
    const double f = fps;
    const double whole = std::round(f);
    if (whole > 0 && std::fabs(f - whole) < kRateTolerance)
        return {int64_t(whole), 1};
    // Example: 29.97f is 0.03 from 30, so not whole; 29.97 * 1.001 rounds to 30, and 30000/1001 =
    // 29.97003 lies within the tolerance, giving 30000/1001.
    const double ntsc = std::round(f * 1.001);
    if (ntsc > 0 && std::fabs(f - ntsc * 1000.0 / 1001.0) < kRateTolerance)
        return {int64_t(ntsc) * 1000, 1001};
    // Any other rate is kept to the thousandth and reduced: 12.5 gives 12500/1000, gcd 500, so
    // 25/2.
    const int64_t milli = std::llround(f * 1000.0);
    const int64_t g = std::gcd(milli, int64_t{1000});
    return {milli / g, 1000 / g};
}

KestSize fittedPictureSize(KestSize source, KestSize output) {
    if (source.width <= 0 || source.height <= 0)
        return output;
    // Compare source.w / source.h with output.w / output.h exactly.
    const int64_t sw = source.width, sh = source.height, ow = output.width, oh = output.height;
    KestSize fit = output;
    // Example: a 1920x1080 source in 1440x1080 has 1920*1080 > 1440*1080, so height = (1440*1080 +
    // 960) / 1920 = 810 and the fit is 1440x810.
    if (sw * oh > ow * sh)
        fit.height = int32_t((ow * sh + sw / 2) / sw);  // bars above and below
    else if (sw * oh < ow * sh)
        fit.width = int32_t((oh * sw + sh / 2) / sh);  // bars left and right
    // Bars of two pixels or less are dropped and the picture fills that side.
    if (output.width - fit.width <= 2)
        fit.width = output.width;
    if (output.height - fit.height <= 2)
        fit.height = output.height;
    // Sides are made even and at least 2, as 4:2:0 chroma needs.
    fit.width = std::max(2, fit.width & ~1);
    fit.height = std::max(2, fit.height & ~1);
    return fit;
}

// ---- The running encoding
// ------------------------------------------------------------------------

class KestMediaEncoder::Job {
  public:
    Job(std::shared_ptr<KestTimelineState> state, KestMovieSettings settings, std::string output,
        MediaEncoderCallback callback, void* context)
        : state_(std::move(state)),
          settings_(settings),
          output_(std::move(output)),
          callback_(callback),
          context_(context) {}

    // Both threads capture `this`, so destroying the job stops it and joins them first.
    ~Job() { stop(); }

    void start() {
        writer_ = std::thread([this] { writeLoop(); });
        render_ = std::thread([this] { renderLoop(); });
    }

    bool finished() const { return finished_.load(); }

    // False when finished or already paused; the flag holds back both the render thread's
    // production and the writer's popping.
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
        // resumed_ makes the writer report the Encoding state again before it takes the next item.
        resumed_ = true;
        changed_.notify_all();
        return true;
    }

    // Ends the work without a callback and removes the unfinished file.
    bool stop() {
        // Answers whether the job was still running before the stop. The writer, seeing stopping_,
        // removes its temporary file and makes no further callback.
        const bool wasRunning = !finished_.load();
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (render_.joinable())
            render_.join();
        if (writer_.joinable())
            writer_.join();
        return wasRunning;
    }

  private:
    // One output frame: its converted picture, its output index, and the audio from the previous
    // item's end up to this frame's end, possibly empty.
    struct Item {
        FramePtr video;
        int64_t index = 0;
        std::vector<float> audio;  // interleaved, written after the picture
    };

    // The render thread: rendered frames picked by output time, converted, with their audio.
    void renderLoop() {
        KestRendererOptions options;
        options.marks = KestRendererOptions::Marks::Always;
        // The picture is rendered at the fitted size, keeping the source's aspect, and the
        // converter centres it in the full output size.
        options.outputSize = fittedPictureSize({state_->probe().width(), state_->probe().height()},
                                               {settings_.width, settings_.height});
        options.usePreviewCopy = false;
        options.sampleRate = settings_.sampleRate;
        options.channels = settings_.channels;
        KestRenderer renderer(state_, options);
        const KestRational renderRate = renderer.frameRate();
        const int64_t frames =
            outputFrameCount(renderer.duration(), renderRate, settings_.frameRate);
        const int64_t audioTotal = settings_.audio ? renderer.audioSampleCount() : 0;
        {
            std::lock_guard lock(mutex_);
            // Shared under the lock because the writer reads it for progress.
            outputFrames_ = frames;
        }
        if (frames <= 0)
            return produceFailure("the timeline renders no frame");

        PictureConverter converter;
        FramePtr last;
        int64_t lastRendered = -1;
        int64_t audioDone = 0;
        for (int64_t i = 0; i < frames; ++i) {
            if (!waitToProduce())
                return;
            Item item;
            item.index = i;
            const int64_t r = renderFrameForOutput(i, renderRate, settings_.frameRate);
            // When the output rate is above the render rate, consecutive output frames map to one
            // render frame and the converted picture is reused instead of rendered again.
            if (r != lastRendered || !last) {
                KestRenderedFrame rendered = renderer.renderFrame(r);
                if (!rendered.picture)
                    return produceFailure("rendered frame " + std::to_string(r) +
                                          " could not be decoded");
                last = converter.convert(*rendered.picture, {settings_.width, settings_.height});
                if (!last)
                    return produceFailure("picture conversion");
                lastRendered = r;
            }
            // av_frame_clone gives each item its own frame referencing the same buffers, without
            // copying pixels.
            item.video.reset(av_frame_clone(last.get()));
            if (!item.video)
                return produceFailure("out of memory");
            // Audio up to the end of this output frame (all that is left after the last one).
            int64_t target =
                i + 1 == frames
                    ? audioTotal
                    : floorDiv(__int128(i + 1) * settings_.sampleRate * settings_.frameRate.den,
                               settings_.frameRate.num);
            // The target is the cumulative sample count at the end of output frame i. Example:
            // 48000 Hz at 30 fps gives 1600 after frame 0 and 3200 after frame 1. The last frame
            // takes all that is left, so the total equals audioTotal; with audio off audioTotal is
            // 0 and nothing is rendered.
            target = std::min(target, audioTotal);
            if (target > audioDone) {
                item.audio = renderer.renderAudio(audioDone, target - audioDone);
                audioDone = target;
            }
            // push fails once the job is stopping or the writer gave up, ending the thread without
            // marking the producer done.
            if (!push(std::move(item)))
                return;
        }
        std::lock_guard lock(mutex_);
        producerDone_ = true;
        changed_.notify_all();
    }

    // Waits while paused or the queue is full; false when the work ends.
    bool waitToProduce() {
        // Back-pressure: waits while paused or while kQueueFrames items are queued, and wakes on a
        // stop or when the writer aborts.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return stopping_ || aborted_ || (!paused_ && queue_.size() < size_t(kQueueFrames));
        });
        return !stopping_ && !aborted_;
    }

    bool push(Item item) {
        std::lock_guard lock(mutex_);
        if (stopping_ || aborted_)
            return false;
        queue_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }

    void produceFailure(const std::string& why) {
        // With producerDone_ and the error set, the writer still writes the items already queued,
        // then fails with this reason.
        std::lock_guard lock(mutex_);
        producerError_ = why;
        producerDone_ = true;
        changed_.notify_all();
    }

    // Next item for the writer; false at the end (or on a stop or render failure).
    enum class Next { Item, End, Stop, Failed };
    Next pop(Item* item) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] {
                // While paused the writer waits even with items queued.
                return stopping_ || resumed_ || (!paused_ && (!queue_.empty() || producerDone_));
            });
            if (stopping_)
                return Next::Stop;
            if (resumed_) {
                resumed_ = false;
                // report takes mutex_ itself, and the callback must not run under it, so the lock
                // is dropped around it.
                lock.unlock();
                report(KestEncoderCallback_State, 0, KestEncoderState_Encoding);
                lock.lock();
                continue;
            }
            if (!queue_.empty()) {
                *item = std::move(queue_.front());
                queue_.pop_front();
                // Wakes the render thread if it waits for room in the queue.
                changed_.notify_all();
                return Next::Item;
            }
            // Reached only with an empty queue and the producer done.
            return producerError_.empty() ? Next::End : Next::Failed;
        }
    }

    void writeLoop() {
        report(KestEncoderCallback_State, 0, KestEncoderState_Encoding);
        report(KestEncoderCallback_Progress, 0, 0);
        std::string error;
        // Writing to a temporary file and renaming it only when complete keeps a failed or stopped
        // encoding from leaving a partial file under the output name.
        const std::string temp = makeTempFile(&error);
        std::unique_ptr<KestMovieWriter> writer;
        if (!temp.empty())
            writer = KestMovieWriter::open(temp, settings_, &error);
        // When the temporary file or the writer cannot be made, the loop is skipped and the job
        // fails with that error.
        bool ok = writer != nullptr;
        bool stopped = false;
        Item item;
        while (ok) {
            const Next next = pop(&item);
            if (next == Next::Stop) {
                stopped = true;
                break;
            }
            if (next == Next::Failed) {
                std::lock_guard lock(mutex_);
                error = producerError_;
                ok = false;
                break;
            }
            if (next == Next::End)
                break;
            // Audio goes in as a count of sample frames: the interleaved size divided by the
            // channels.
            ok = writer->writeVideo(item.video.get(), item.index) &&
                 writer->writeAudio(item.audio.data(),
                                    int64_t(item.audio.size()) / std::max(1, settings_.channels));
            if (!ok) {
                error = writer->error();
                break;
            }
            int64_t total;
            {
                std::lock_guard lock(mutex_);
                total = outputFrames_;
            }
            // The last step waits for the finished file.
            const int progress =
                total > 0 ? int(std::min<int64_t>(kProgressEnd - 1,
                                                  (item.index + 1) * kProgressEnd / total))
                          : 0;
            // Only changed values are reported. Example: with 300 output frames, after index 149
            // the progress is 150 * 10000 / 300 = 5000; the cap at 9999 keeps 10000 for the
            // finished file.
            if (progress != lastProgress_) {
                lastProgress_ = progress;
                report(KestEncoderCallback_Progress, progress, 0);
            }
        }
        if (ok && !stopped) {
            // finish is skipped after a stop or an earlier failure, whose error stays.
            ok = writer->finish();
            if (!ok)
                error = writer->error();
        }
        // The writer is closed before the file is renamed or removed.
        writer.reset();
        if (ok && !stopped) {
            std::error_code ec;
            // The temporary file sits in the output's folder, so the rename stays on one
            // filesystem; it replaces any file at the output path.
            std::filesystem::rename(temp, output_, ec);
            if (ec) {
                ok = false;
                error = "renaming the finished file: " + ec.message();
            }
        }
        if (!ok || stopped) {
            if (!temp.empty())
                ::unlink(temp.c_str());
            std::lock_guard lock(mutex_);
            // aborted_ releases the render thread from waitToProduce and push.
            aborted_ = true;
            changed_.notify_all();
        }
        // Set before the final callbacks; after a stop no callback follows.
        finished_.store(true);
        if (stopped)
            return;
        if (ok) {
            report(KestEncoderCallback_Progress, kProgressEnd, 0);
            report(KestEncoderCallback_State, 0, KestEncoderState_Completed);
        } else {
            std::fprintf(stderr, "kest encoder: %s\n", error.c_str());
            report(KestEncoderCallback_State, 0, KestEncoderState_Failed);
        }
    }

    // A new empty file beside the output, named after it; empty with *error when the folder
    // cannot take it.
    std::string makeTempFile(std::string* error) {
        const std::filesystem::path out(output_);
        // A hidden name whose six X are replaced by mkstemp, which creates the file exclusively.
        std::string pattern =
            (out.parent_path() / ("." + out.filename().string() + ".partial-XXXXXX")).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            *error = "cannot write in the output folder: " + std::string(std::strerror(errno));
            return {};
        }
        ::close(fd);
        return name.data();
    }

    void report(KestEncoderCallbackType type, int32_t progress, int32_t state) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        // A callback in flight when Stop is called finishes before Stop's join returns.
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

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    bool paused_ = false;
    bool resumed_ = false;
    bool stopping_ = false;
    bool aborted_ = false;  // the writer gave up: the render thread ends
    bool producerDone_ = false;
    std::string producerError_;
    int64_t outputFrames_ = 0;
    // Starts at 0 because the writer already reported 0 at the start.
    int lastProgress_ = 0;  // writer thread only
    std::atomic<bool> finished_{false};
    std::thread writer_;
    std::thread render_;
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
    // Only IKestProperties is answered here; the store is AddRef'd for the caller.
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
    // A timeline without a timeline state is refused.
    if (!state)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    // Source, callback and output path cannot change while a job runs; a finished job does not
    // block them.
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
    // Kept as UTF-8 for the file-system calls.
    outputPath_ = toUtf8(path);
    return S_OK;
}

bool KestMediaEncoder::settingsForStart(KestMovieSettings* out) const {
    std::lock_guard lock(mutex_);
    // Resolves the settings as Start would, under the encoder's lock.
    return settingsFrom(state_, out);
}

bool KestMediaEncoder::settingsFrom(const std::shared_ptr<KestTimelineState>& state,
                                    KestMovieSettings* out) const {
    if (!state || !out)
        return false;
    // Read from a copy of the store; a missing key or one of the wrong type reads as 0, which the
    // settings below take as their default.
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
    // Container 0 means MP4; any unknown code refuses the settings.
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
        // ASF takes only WMV2 video and WMA2 audio, with 0 standing for each.
        if ((video != 0 && video != code("WMV2")) || (audio != 0 && audio != code("WMA2")))
            return false;
        s.videoCodec = KestMovieSettings::VideoCodec::Wmv2;
        s.audioCodec = KestMovieSettings::AudioCodec::Wma2;
    } else {
        if (video == 0 || video == code("H264"))
            s.videoCodec = KestMovieSettings::VideoCodec::H264;
        else if (video == code("K264"))
            s.videoCodec = KestMovieSettings::VideoCodec::H264High;
        else
            return false;
        if (audio != 0 && audio != code("AAC "))
            return false;
        s.audioCodec = KestMovieSettings::AudioCodec::Aac;
    }

    KestSize size{intOf(KestKey::Codec::Video::kWidth), intOf(KestKey::Codec::Video::kHeight)};
    // The render size applies only when both sides are 0; one side at 0 fails the minimum below.
    // Odd sides round down: 1281x721 becomes 1280x720.
    if (size.width == 0 && size.height == 0)
        size = state->renderSize();
    s.width = size.width & ~1;
    s.height = size.height & ~1;
    if (s.width < kMinSide || s.height < kMinSide || s.width > kMaxSide || s.height > kMaxSide)
        return false;

    const float fps = floatOf(KestKey::Codec::Video::kFrameRate);
    // 0 means the timeline's render rate; any other float is snapped by frameRateFromFloat.
    s.frameRate = fps == 0.0f ? state->renderFrameRate() : frameRateFromFloat(fps);
    if (!s.frameRate.isValid() || s.frameRate.toDouble() > kMaxFrameRate)
        return false;
    const int vbr = intOf(KestKey::Codec::Video::kBitrate);
    s.videoBitrate = vbr > 0 ? vbr : kDefaultVideoBitrate;

    const KestMediaProbe& probe = state->probe();
    // Audio is written only when it is not disabled and the source has audio; otherwise the audio
    // fields stay at their defaults.
    s.audio = intOf(KestKey::Codec::kAudio_Disable) == 0 && probe.hasAudio();
    if (s.audio) {
        int channels = intOf(KestKey::Codec::Audio::kChannels);
        if (channels <= 0)
            channels = probe.channels().value_or(2);
        // Limited to mono or stereo.
        s.channels = std::clamp(channels, 1, 2);
        int rate = intOf(KestKey::Codec::Audio::kSampleRate);
        if (rate <= 0)
            rate = probe.sampleRate().value_or(48000);
        // An AAC rate outside the list falls back to 48000, e.g. a 47000 Hz source.
        if (s.audioCodec == KestMovieSettings::AudioCodec::Aac &&
            std::find(std::begin(kAacRates), std::end(kAacRates), rate) == std::end(kAacRates))
            rate = 48000;
        s.sampleRate = rate;
        const int abr = intOf(KestKey::Codec::Audio::kBitrate);
        // Bitrates scale with channels: stereo defaults to 128000 and is capped at 320000.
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
    // The settings are copied into the job, so later property changes do not touch a running
    // encoding.
    job_ = std::make_unique<Job>(state_, settings, outputPath_, callback_, context_);
    job_->start();
    return S_OK;
}

HRESULT KestMediaEncoder::Pause() {
    std::lock_guard lock(mutex_);
    // S_FALSE when there is no job, it is finished, or it is already in the asked state.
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
        // The job is taken out under the lock and stopped outside it, so the joins never hold the
        // encoder's mutex while a callback finishes. A finished job is destroyed here too,
        // answering S_FALSE.
        job = std::move(job_);
    }
    if (!job)
        return S_FALSE;
    return job->stop() ? S_OK : S_FALSE;
}

void KestMediaEncoder::endJob() {
    // Stops any running job without a callback, removing its temporary file.
    Stop();
}

}  // namespace kest
