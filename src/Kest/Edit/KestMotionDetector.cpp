#include "Kest/Edit/KestMotionDetector.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

extern "C" {
#include <vid.stab/libvidstab.h>
#include <vid.stab/transformtype_operations.h>
}

#include "Kest/Runtime/KestRuntime.h"

namespace kest {
namespace {

constexpr const char* kModuleName = "kest-motion";

// vid.stab places its measurement fields (and searches around them) outside pictures whose
// shorter side is below this, and reads outside the picture; such a picture is not analysed.
constexpr int kMinAnalysedSide = 96;

// One OpenMP thread in each detection: vid.stab's own threads gain little (under 2x on six at
// 1080p), cannot be seen into by ThreadSanitizer, and would take a frame's allocations out of
// the thread's arena below. The detector runs its own workers instead (see the header).
constexpr int kDetectionThreads = 1;

// Frames of one worker's run, each measured from the frame before the run (its lead): a run costs
// one detection more than it measures, and the errors of its frames' moves do not add up along
// it, only those of the leads along the clip.
constexpr int64_t kRunFrames = 8;
constexpr int kMaxWorkers = 8;

// A measure from an earlier reference is taken only when most of its fields agree with the move
// fitted to them; else the frame is measured from the frame before. Just past its search's edge
// vid.stab takes wrong matches rather than losing the frame, and fits a wrong move to them. A
// field agrees when its own move lies within kAgreeingPixels of the fit's (its match is to the
// whole pixel, and the fit turns). Measured on the shaky test clips at 640 x 360 and
// 1920 x 1080 (shaken, panned, rolled up to 2 degrees): at least 99% of a frame's fields agree
// (90% within one pixel); in frames wrongly matched 55 to 57 pixels from their reference, at
// most 5% (12% within four pixels). Half lies well inside that gap.
constexpr double kAgreeingPixels = 2;
constexpr double kMinAgreeing = 0.5;

// The seed of vid.stab's fit (vsGradientDescent picks each probe's sign with rand()).
constexpr unsigned kFitSeed = 1;
std::mutex& fitMutex() {
    static std::mutex m;
    return m;
}

// vid.stab 1.1 leaks the temporary vectors and arrays of every frame it analyses (about 5 KiB a
// frame at 960 x 540: hundreds of MiB over a long clip). Its allocator hooks collect what is
// allocated on this thread while one frame is analysed; what the frame left behind is freed
// once its motions have been read. Memory allocated outside a frame (the detector's pictures
// and fields) is never collected, even when a frame reallocates it.
thread_local std::unordered_set<void*>* frameArena = nullptr;

void* arenaMalloc(size_t size) {
    void* p = std::malloc(size);
    if (p && frameArena)
        frameArena->insert(p);
    return p;
}
void* arenaZalloc(size_t size) {
    void* p = std::calloc(1, size);
    if (p && frameArena)
        frameArena->insert(p);
    return p;
}
void* arenaRealloc(void* old, size_t size) {
    const bool collected = frameArena && (!old || frameArena->erase(old) > 0);
    void* p = std::realloc(old, size);
    if (collected) {
        if (p)
            frameArena->insert(p);
        else if (old)
            frameArena->insert(old);  // realloc failed: the old block stays
    }
    return p;
}
void arenaFree(void* p) {
    if (frameArena)
        frameArena->erase(p);
    std::free(p);
}

// vid.stab's errors as ours. Its warnings are dropped with its information: the one a frame
// gives is "too low contrast", which every frame of a flat clip would repeat and which the
// analysis already counts as no move.
int logLine(int type, const char* tag, const char* format, ...) {
    if (type != VS_ERROR_TYPE)
        return VS_OK;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    qWarning().noquote() << "KestMotionDetector: vid.stab:" << tag
                         << QString::fromUtf8(line).trimmed();
    return VS_OK;
}

void installHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        vs_malloc = arenaMalloc;
        vs_zalloc = arenaZalloc;
        vs_realloc = arenaRealloc;
        vs_free = arenaFree;
        vs_log = logLine;
    });
}

// Collects vid.stab's allocations on this thread for its life, then frees what is left.
class FrameArena {
  public:
    FrameArena() { frameArena = &blocks_; }
    ~FrameArena() {
        frameArena = nullptr;
        for (void* p : blocks_)
            std::free(p);
    }
    FrameArena(const FrameArena&) = delete;
    FrameArena& operator=(const FrameArena&) = delete;

  private:
    std::unordered_set<void*> blocks_;
};

// One vid.stab detection state, on one worker thread: frames are measured against a reference
// frame it keeps (vid.stab's virtual tripod), not against each one before, so the errors of a
// run's frames do not add up along it.
class VidStab {
  public:
    VidStab() = default;
    VidStab(const VidStab&) = delete;
    VidStab& operator=(const VidStab&) = delete;
    ~VidStab() { release(); }

    // Makes `frame` the reference the next frames are measured against; when vid.stab cannot
    // read a picture of its size, nothing is measured until the next reference.
    void setReference(const KestVideoFrame& frame) {
        release();
        // vsFrameInfoInit answers non-zero on success (not VS_OK), and wants even sides.
        if (std::min(frame.width(), frame.height()) < kMinAnalysedSide || frame.width() % 2 ||
            frame.height() % 2 || !vsFrameInfoInit(&info_, frame.width(), frame.height(), PF_GRAY8))
            return;
        VSMotionDetectConfig detectConfig = vsMotionDetectGetDefaultConfig(kModuleName);
        detectConfig.numThreads = kDetectionThreads;
        detectConfig.virtualTripod = 1;  // the first frame read stays the one compared with
        if (vsMotionDetectInit(&detect_, &detectConfig, &info_) != VS_OK) {
            vsMotionDetectionCleanup(&detect_);
            return;
        }
        const VSTransformConfig transformConfig = vsTransformGetDefaultConfig(kModuleName);
        vsTransformDataInit(&transform_, &transformConfig, &info_, &info_);
        ready_ = true;
        measure(frame);  // read as the reference: nothing to measure yet
    }

    struct Measure {
        KestMotionDetector::Move move;
        double agreeing = 0;  // the share of the fields that agree with the move (kAgreeingPixels)
    };

    // The move of `frame`'s content from the reference, in analysed pixels; nullopt when
    // vid.stab cannot follow it there (no field with contrast, no move that fits its fields: a
    // cut, or a move past its search) or cannot read it.
    std::optional<Measure> measure(const KestVideoFrame& frame) {
        if (!ready_ || frame.width() != info_.width || frame.height() != info_.height)
            return std::nullopt;
        FrameArena arena;
        VSFrame picture;
        vsFrameNull(&picture);
        // Only read: vid.stab draws into the frame only when asked to show its fields.
        picture.data[0] = const_cast<uint8_t*>(frame.plane(0));
        picture.linesize[0] = frame.stride(0);
        LocalMotions motions;
        if (vsMotionDetection(&detect_, &motions, &picture) != VS_OK)
            return std::nullopt;
        VSTransform t;
        {
            std::lock_guard<std::mutex> lock(fitMutex());
            std::srand(kFitSeed);
            t = vsMotionsToTransform(&transform_, &motions, nullptr);
        }
        const double agreeing = agreeingShare(motions, t);
        vs_vector_del(&motions);
        // extra 1: no field, or no move that fits them.
        if (t.extra == 1 || !std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.alpha))
            return std::nullopt;
        // vid.stab's transform takes this frame's points back onto the reference:
        // ref = R(-alpha) (cur - c) + c + t. So the content moved by
        // cur = R(alpha) (ref - c) + c - R(alpha) t.
        Measure m;
        m.move.turn = t.alpha;
        m.move.x = -(std::cos(t.alpha) * t.x - std::sin(t.alpha) * t.y);
        m.move.y = -(std::sin(t.alpha) * t.x + std::cos(t.alpha) * t.y);
        m.agreeing = agreeing;
        return m;
    }

    // How far vid.stab searches around a field for its match, in pixels (0 before a reference).
    int searchRange() const { return ready_ ? detect_.fieldscoarse.maxShift : 0; }

  private:
    // The share of `motions` within kAgreeingPixels of where `t` puts them. A field's local
    // motion is where its content lies in the reference less where it lies now; for a point p
    // from the centre, the transform (zoomed by 1 + zoom / 100) puts that at R(-alpha) p + t - p.
    double agreeingShare(const LocalMotions& motions, const VSTransform& t) const {
        const int n = vs_vector_size(&motions);
        if (n <= 0)
            return 0;
        const double zoom = 1 + t.zoom / 100;
        const double c = zoom * std::cos(t.alpha), s = zoom * std::sin(t.alpha);
        int agree = 0;
        for (int i = 0; i < n; ++i) {
            const LocalMotion* lm = LMGet(&motions, i);
            const double px = lm->f.x - info_.width / 2.0, py = lm->f.y - info_.height / 2.0;
            const double fitX = c * px + s * py + t.x - px;
            const double fitY = -s * px + c * py + t.y - py;
            if (std::hypot(lm->v.x - fitX, lm->v.y - fitY) <= kAgreeingPixels)
                ++agree;
        }
        return double(agree) / n;
    }

    void release() {
        if (ready_) {
            vsMotionDetectionCleanup(&detect_);
            vsTransformDataCleanup(&transform_);
            ready_ = false;
        }
    }

    VSFrameInfo info_{};
    VSMotionDetect detect_{};
    VSTransformData transform_{};
    bool ready_ = false;
};

// `second` after `first`.
KestMotionDetector::Move then(const KestMotionDetector::Move& first,
                              const KestMotionDetector::Move& second) {
    const double c = std::cos(second.turn), s = std::sin(second.turn);
    return {first.turn + second.turn, c * first.x - s * first.y + second.x,
            s * first.x + c * first.y + second.y};
}

}  // namespace

// A worker: runs of frames in order, each run led by the frame before it.
struct KestMotionDetector::Worker {
    struct Item {
        KestVideoFramePtr frame;
        int64_t index;  // in the order given
        bool measured;  // false: only read, to compare the next frame with
    };
    std::deque<Item> queue;  // guarded by the detector's mutex_
    std::thread thread;
};

KestSize KestMotionDetector::analysisSize(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    const double scale = std::min(1.0, double(kAnalysisLongSide) / std::max(width, height));
    const int w = std::max(2, int(std::lround(width * scale)) & ~1);
    const int h = std::max(2, int(std::lround(height * scale)) & ~1);
    return {w, h};
}

std::unique_ptr<KestFrameSource> KestMotionDetector::openFrames(
    std::shared_ptr<const KestMediaProbe> probe) {
    if (!probe)
        return nullptr;
    const KestSize size = analysisSize(probe->width(), probe->height());
    KestFrameSource::Options o;
    o.format = KestPixelFormat::Yuv420p;
    o.width = size.width;
    o.height = size.height;
    return KestFrameSource::open(std::move(probe), o);
}

KestMotionDetector::KestMotionDetector(int workers) {
    installHooks();
    if (workers <= 0)
        workers = std::clamp(usableCores() - 1, 1, kMaxWorkers);
    workers_.resize(size_t(std::min(workers, kMaxWorkers)));
    for (auto& w : workers_) {
        w = std::make_unique<Worker>();
        w->thread = std::thread([this, worker = w.get()] { work(*worker); });
    }
}

KestMotionDetector::~KestMotionDetector() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (auto& w : workers_)
            w->queue.clear();
    }
    changed_.notify_all();
    for (auto& w : workers_)
        w->thread.join();
}

void KestMotionDetector::work(Worker& worker) {
    VidStab vidstab;
    // Within a run: the reference and its move from the run's lead frame, the frame before and
    // its move, and the move of the one before that.
    KestVideoFramePtr reference, previous;
    Move atReference, atPrevious, beforePrevious;
    auto lead = [&](const KestVideoFramePtr& frame, const Move& at) {
        vidstab.setReference(*frame);
        reference = frame;
        atReference = at;
    };
    for (;;) {
        Worker::Item item;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !worker.queue.empty(); });
            if (worker.queue.empty())
                return;
            item = std::move(worker.queue.front());
            worker.queue.pop_front();
        }
        changed_.notify_all();  // room in the queue
        if (!item.measured) {   // a run's lead frame
            lead(item.frame, Move{});
            previous = item.frame;
            atPrevious = beforePrevious = Move{};
            continue;
        }
        // A frame that the pace so far would carry past half of vid.stab's search from the
        // reference is measured from the frame before, which then leads the rest of the run:
        // near the search's edge vid.stab can take a like field one pattern further for the
        // match (a lattice, a fence), and a move past it is lost or mistaken.
        const double expectX = atPrevious.x - atReference.x + (atPrevious.x - beforePrevious.x);
        const double expectY = atPrevious.y - atReference.y + (atPrevious.y - beforePrevious.y);
        const double half = vidstab.searchRange() / 2.0;
        if (previous != reference && (std::abs(expectX) > half || std::abs(expectY) > half))
            lead(previous, atPrevious);
        std::optional<VidStab::Measure> measured = vidstab.measure(*item.frame);
        // Lost from the reference (a move past vid.stab's search, a cut), or a match that its
        // fields do not agree on (just past the search's edge): measured from the frame before
        // instead, which then leads the rest of the run. A measure from the frame before is
        // taken whatever its fields' agreement: there is no nearer frame to measure from.
        if ((!measured || measured->agreeing < kMinAgreeing) && previous != reference) {
            lead(previous, atPrevious);
            measured = vidstab.measure(*item.frame);
        }
        const std::optional<Move> move =
            measured ? std::optional<Move>(measured->move) : std::nullopt;
        // Still nothing to follow: no move.
        beforePrevious = atPrevious;
        atPrevious = move ? then(atReference, *move) : atPrevious;
        previous = item.frame;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            moves_[size_t(item.index)] = atPrevious;
            --pending_;
        }
        changed_.notify_all();
    }
}

void KestMotionDetector::push(size_t worker, KestVideoFramePtr frame, int64_t index,
                              bool measured) {
    std::unique_lock<std::mutex> lock(mutex_);
    Worker& w = *workers_[worker];
    changed_.wait(lock, [&] { return w.queue.size() < size_t(kRunFrames) + 1; });
    if (measured)
        ++pending_;
    w.queue.push_back({std::move(frame), index, measured});
    lock.unlock();
    changed_.notify_all();
}

void KestMotionDetector::addFrame(KestVideoFramePtr frame) {
    if (!frame)
        return;
    const int64_t i = count_++;
    if (width_ == 0) {
        width_ = frame->width();
        height_ = frame->height();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        moves_.resize(size_t(count_));
    }
    // Frame i (i >= 1) is measured in run (i - 1) / kRunFrames, from that run's lead frame; a
    // run's last frame also leads the next run. Runs go to the workers in turn.
    const size_t n = workers_.size();
    if (i >= 1)
        push(size_t((i - 1) / kRunFrames) % n, frame, i, true);
    if (i % kRunFrames == 0)
        push(size_t(i / kRunFrames) % n, std::move(frame), i, false);
}

KestMotionAnalysis KestMotionDetector::take(KestRational rate) {
    std::vector<Move> moves;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return pending_ == 0; });
        moves = moves_;
    }
    // Each frame's move is from its run's lead frame, whose place is known by then.
    std::vector<Move> places(moves.size());
    for (size_t i = 1; i < moves.size(); ++i) {
        const size_t lead = (i - 1) / size_t(kRunFrames) * size_t(kRunFrames);
        places[i] = then(places[lead], moves[i]);
    }
    KestMotionAnalysis analysis;
    analysis.width = width_;
    analysis.height = height_;
    analysis.framesPerSecond = rate.toDouble();
    analysis.frames.reserve(places.size());
    for (const Move& p : places) {
        KestMotionSample sample;
        if (width_ > 0 && height_ > 0) {
            sample.dx = p.x / width_;
            sample.dy = p.y / height_;
        }
        sample.angle = p.turn;
        analysis.frames.push_back(sample);
    }
    return analysis;
}

}  // namespace kest
