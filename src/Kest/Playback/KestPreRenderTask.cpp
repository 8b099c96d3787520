/*
 * Builds a disk preview copy of a timeline and, when stabilisation is on, its motion analysis, on
 * a worker thread. Start launches run(), which reads frames once, writes the copy, feeds the
 * detector, reports progress to the delegate, and stores the results back into the timeline state.
 * Pause and Stop set an atomic cancel flag and join. `phase` under the mutex records the outcome.
 * GetState and Start also ask the state whether the copy and analysis are already current, so a
 * finished task reads as Done.
 */
#include "Kest/Playback/KestPreRenderTask.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "Kest/Edit/KestMotionDetector.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Playback/KestPreviewWriter.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestOutputFiles.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"

namespace kest {
namespace {

// Shared by all tasks, so each task in the process gets its own id, starting at 1.
std::atomic<uint32_t> nextTaskId{1};

// Estimated bytes of a preview copy (KestPreviewCopy.h).
int64_t estimatedBytes(KestSize size, int64_t frames) {
    // A quarter byte per pixel per frame. For example, 1920×1080 for 100 frames gives
    // 1920·1080/4·100 = 51,840,000 bytes.
    return int64_t(size.width) * size.height / 4 * frames;
}

std::string temporaryFolder() {
    // Falls back to the system temporary folder when the configured folder is empty, missing or
    // not writable.
    QString folder = QString::fromStdWString(directory(kKestDirectory_Temporary));
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
        folder = QDir::tempPath();
    return QDir(folder).absolutePath().toStdString();
}

}  // namespace

struct KestPreRenderTask::Core {
    std::shared_ptr<KestTimelineState> state;
    const uint32_t id = nextTaskId++;

    std::mutex mutex;  // guards everything below but the atomics
    KestComPtr<IKestTaskDelegate> delegate;
    void* context = nullptr;
    std::thread worker;
    int32_t phase = kKestTaskState_NotStarted;  // Running, Paused, Stopped, Failed or NotStarted
    // The size for which the copy was refused as too large: counts as done for that size.
    KestSize refusedSize;

    std::atomic<bool> cancel{false};
    // Read by run() once it sees `cancel`, to decide whether to end as Paused or Stopped.
    std::atomic<int32_t> cancelAs{kKestTaskState_Stopped};

    // The delegate and context are copied under the lock, so report() calls the delegate without
    // holding the mutex.
    KestComPtr<IKestTaskDelegate> currentDelegate(void** ctx) {
        std::lock_guard<std::mutex> lock(mutex);
        *ctx = context;
        return delegate;
    }
    void report(enumTaskState s, uint32_t value) {
        void* ctx = nullptr;
        if (auto d = currentDelegate(&ctx))
            d->OnStatus(s, value, ctx);
    }

    bool stabilisationWanted(const KestEffectSettings& e) const {
        return e.repair.stabilizationEnabled;
    }
    bool analysisCurrent() const {
        const KestEffectSettings e = state->effects();
        // The analysis is current when stabilisation is off, or when it has exactly one motion
        // entry per probed frame.
        return !stabilisationWanted(e) ||
               (e.motion && int64_t(e.motion->frames.size()) == state->probe().frameCount());
    }
    bool previewCurrent(KestSize size) {
        auto copy = state->previewCopy();
        if (copy && copy->size.width == size.width && copy->size.height == size.height)
            return true;
        std::lock_guard<std::mutex> lock(mutex);
        return refusedSize.width == size.width && refusedSize.height == size.height;
    }
    // Locks the mutex inside previewCurrent(), so it must not be called with the mutex held.
    bool current() { return previewCurrent(state->renderPictureSize()) && analysisCurrent(); }

    // The task's thread.
    void run() {
        void* ctx = nullptr;
        if (auto d = currentDelegate(&ctx))
            d->OnRuning(ctx);
        const KestSize size = state->renderPictureSize();
        const bool wantCopy = !previewCurrent(size);
        const bool wantAnalysis = !analysisCurrent();
        const int64_t frames = state->probe().frameCount();
        // An oversized copy is not written. The run still does any analysis and then records the
        // size as refused.
        bool tooLarge = wantCopy && estimatedBytes(size, frames) > kKestPreviewMaxBytes;
        if (tooLarge)
            qWarning() << "KestPreRenderTask: preview copy would exceed its disk bound; playing"
                          " from the source";

        std::unique_ptr<KestPreviewWriter> writer;
        std::string path;
        if (wantCopy && !tooLarge) {
            path = temporaryFolder() + "/kest-preview-" +
                   QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".mov";
            // The path is registered before the file exists.
            registerPreviewCopyPath(path);
            ignoreFileSizeSignal();
            writer = KestPreviewWriter::open(path, size, state->renderFrameRate());
            if (!writer)
                return fail(writer, path, TaskFailure_Write);
        }
        // The copy's frames, and the analysis's at its own size (the export analyses at the
        // same size, so the preview and the file are steadied alike); one reader when the two
        // sizes agree.
        std::unique_ptr<KestFrameSource> source;
        if (writer) {
            KestFrameSource::Options o;
            o.format = KestPixelFormat::Yuv420p;
            o.width = size.width;
            o.height = size.height;
            if (!(source = KestFrameSource::open(state->sharedProbe(), o)))
                return fail(writer, path, TaskFailure_Read);
        }
        std::unique_ptr<KestFrameSource> analysisSource;
        if (wantAnalysis) {
            const KestSize at =
                KestMotionDetector::analysisSize(state->probe().width(), state->probe().height());
            // A second reader is opened only when there is no copy reader or the analysis size
            // differs. Otherwise the copy's frames feed the detector as well.
            if (!source || at.width != size.width || at.height != size.height) {
                if (!(analysisSource = KestMotionDetector::openFrames(state->sharedProbe())))
                    return fail(writer, path, TaskFailure_Read);
            }
        }

        // Its workers start only when an analysis is wanted.
        std::optional<KestMotionDetector> motion;
        if (wantAnalysis)
            motion.emplace();
        uint32_t reported = 0;
        report(TaskState_Progress, 0);
        // The loop runs only when some reader exists. With nothing wanted, or with only an
        // oversized copy wanted, it skips straight to the final reports.
        for (int64_t i = 0; (source || analysisSource) && i < frames; ++i) {
            if (cancel) {
                writer.reset();
                // On cancel the partial copy is deleted. A Pause reports the last percent sent and
                // a Stop reports 0. The next Start begins again from frame 0.
                std::remove(path.c_str());
                const int32_t as = cancelAs;
                return finish(as,
                              as == kKestTaskState_Paused ? TaskState_Paused : TaskState_Stopped,
                              as == kKestTaskState_Paused ? reported : 0);
            }
            KestVideoFramePtr frame = source ? source->frameAt(i) : nullptr;
            if (source && !frame)
                return fail(writer, path, TaskFailure_Read);
            if (writer && (!writer->write(*frame) || writer->bytesWritten() > kKestPreviewMaxBytes))
                return fail(writer, path, TaskFailure_Write);
            if (wantAnalysis) {
                KestVideoFramePtr analysed = analysisSource ? analysisSource->frameAt(i) : frame;
                if (!analysed)
                    return fail(writer, path, TaskFailure_Read);
                motion->addFrame(std::move(analysed));
            }
            // Integer percent after this frame. With 200 frames, frame 0 gives 0, which matches
            // `reported`, so nothing is sent; frame 1 gives 1. 100 is held back for the final
            // report.
            const uint32_t percent = uint32_t((i + 1) * 100 / frames);
            if (percent != reported && percent < 100) {
                reported = percent;
                report(TaskState_Progress, percent);
            }
        }
        if (writer) {
            if (!writer->finish())
                return fail(writer, path, TaskFailure_Write);
            writer.reset();
            auto copy = std::make_shared<KestPreviewCopy>();
            copy->path = path;
            copy->size = size;
            copy->frameCount = frames;
            // Published only after finish() succeeds, so a partial file never becomes the preview
            // copy.
            state->setPreviewCopy(std::move(copy));
        }
        if (tooLarge) {
            std::lock_guard<std::mutex> lock(mutex);
            refusedSize = size;
        }
        if (wantAnalysis) {
            auto analysis = std::make_shared<const KestMotionAnalysis>(
                motion->take(state->probe().frameRate()));
            // The analysis goes in through editEffects on the timeline state. A later
            // analysisCurrent() then sees it.
            state->editEffects([&](KestEffectSettings& e) {
                e.motion = analysis;
                return 0;
            });
        }
        report(TaskState_Progress, 100);
        // Phase returns to NotStarted, and GetState reports Done by asking current().
        finish(kKestTaskState_NotStarted, TaskState_Finished, 100);
    }

    // Ends the run as failed: the unfinished file goes, nothing else of the state changes, and
    // the next Start begins again from the first frame.
    void fail(std::unique_ptr<KestPreviewWriter>& writer, const std::string& path,
              enumTaskFailure why) {
        writer.reset();
        // The path is empty when no copy was being written.
        if (!path.empty())
            std::remove(path.c_str());
        qWarning() << "KestPreRenderTask: failed;"
                   << (why == TaskFailure_Read ? "a frame of the clip could not be read"
                                               : "the preview copy could not be written")
                   << QString::fromStdString(path);
        finish(kKestTaskState_Failed, TaskState_Failed, why);
    }

    // The phase changes before the last report, so that GetState asked on receiving it
    // answers the outcome; Stop and Pause still join the thread, so the report is out before
    // they return.
    void finish(int32_t newPhase, enumTaskState s, uint32_t value) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            phase = newPhase;
        }
        report(s, value);
    }

    // Ends the running work, reporting `as` (Stopped or Paused); joins. Main thread.
    HRESULT end(int32_t as) {
        // Only a running task is cancelled. The thread handle is taken under the lock and joined
        // after unlocking, because run() needs the mutex to report. A task that is not running
        // returns S_FALSE after collecting any finished thread.
        std::unique_lock<std::mutex> lock(mutex);
        const bool running = phase == kKestTaskState_Running;
        if (running) {
            cancelAs = as;
            cancel = true;
        }
        std::thread t = std::move(worker);
        lock.unlock();
        if (t.joinable())
            t.join();
        return running ? S_OK : S_FALSE;
    }
};

KestPreRenderTask::KestPreRenderTask(std::shared_ptr<KestTimelineState> state)
    : core_(std::make_shared<Core>()) {
    core_->state = std::move(state);
}

KestPreRenderTask::~KestPreRenderTask() {
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        // The flag and the cleared delegate stop the worker early and keep any further report from
        // reaching the delegate.
        core_->cancel = true;
        core_->delegate = {};
        t = std::move(core_->worker);
    }
    if (t.joinable()) {
        // When the last release happens inside a delegate callback on the worker, that thread
        // cannot join itself. It is detached, and its shared_ptr keeps Core alive until run()
        // returns.
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

HRESULT KestPreRenderTask::SetTaskDelegate(uint32_t id, IKestTaskDelegate* delegate,
                                           void* context) {
    if (id != core_->id)
        return E_INVALIDARG;
    // The old delegate is moved out and released when the function returns, after the mutex is let
    // go.
    KestComPtr<IKestTaskDelegate> old;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        old = std::move(core_->delegate);
        core_->delegate = KestComPtr<IKestTaskDelegate>(delegate);
        core_->context = context;
    }
    return S_OK;
}

uint32_t KestPreRenderTask::GetTaskID() {
    return core_->id;
}

HRESULT KestPreRenderTask::Start() {
    std::unique_lock<std::mutex> lock(core_->mutex);
    if (core_->phase == kKestTaskState_Running)
        return S_FALSE;
    // A run that ended by itself still leaves its thread joinable. It is joined without the lock,
    // so that run's final report can take the mutex.
    if (core_->worker.joinable()) {
        // The previous run has ended (it set the phase, a failure too); collect its thread.
        std::thread t = std::move(core_->worker);
        lock.unlock();
        t.join();
        lock.lock();
    }
    lock.unlock();
    // Nothing to do: the run only reports finished again, on the task's thread as ever.
    const bool done = core_->current();
    lock.lock();
    core_->cancel = false;
    core_->phase = kKestTaskState_Running;
    std::shared_ptr<Core> core = core_;
    core_->worker = std::thread([core] { core->run(); });
    return done ? S_FALSE : S_OK;
}

HRESULT KestPreRenderTask::Pause() {
    return core_->end(kKestTaskState_Paused);
}

HRESULT KestPreRenderTask::Stop() {
    return core_->end(kKestTaskState_Stopped);
}

int32_t KestPreRenderTask::GetState() {
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        // Running and Failed are reported as they are. A failure stays visible until the next
        // Start.
        if (core_->phase == kKestTaskState_Running || core_->phase == kKestTaskState_Failed)
            return core_->phase;
    }
    // Done is computed from the state, not stored. An edit that changes the render size or the
    // effects turns a finished task back into NotStarted.
    if (core_->current())
        return kKestTaskState_Done;
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->phase;
}

HRESULT KestPreRenderTask::Discard() {
    core_->end(kKestTaskState_Stopped);
    // Stops any run, drops the preview copy and forgets a refused size, so the next Start builds a
    // copy again. Returns S_FALSE when no copy was held.
    const bool held = core_->state->previewCopy() != nullptr;
    core_->state->setPreviewCopy(nullptr);
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->refusedSize = KestSize{};
    }
    return held ? S_OK : S_FALSE;
}

}  // namespace kest
