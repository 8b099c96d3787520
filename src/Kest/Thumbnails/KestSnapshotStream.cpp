/*
 * Makes thumbnail tiles of a probed video for a strip, decoding on one worker thread and answering
 * look-ups from a memory-bounded cache. OpenFile sets the probe. StartSnapshot fixes the tile
 * size, may create a private picture file, and starts the worker. GetSnapshots then either queues
 * times for decoding (Extract) or answers cached tiles (Read), noting misses as wanted. Each
 * worker pass decodes a keyframe tile where that keyframe serves only one frame in view and the
 * exact frame otherwise, and calls the callback as tiles arrive. One mutex guards the shared
 * state; the decoder, picture file and disk slots belong to the worker while it runs.
 */
#include "Kest/Thumbnails/KestSnapshotStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Media/KestProbeCache.h"
#include "Kest/Runtime/KestStrings.h"
#include "Kest/Thumbnails/KestThumbnailDecoder.h"

namespace {

// Largest thumbnail side accepted by StartSnapshot.
constexpr int32_t kMaxSide = 4096;
// Frames remembered from look-ups: enough for every tile of a wide strip.
constexpr size_t kRecentReads = 128;
// Missing frames remembered for the next pass.
constexpr size_t kMaxWanted = 256;
// Asked-for frames remembered with the keyframe tile that serves them.
constexpr size_t kMaxServed = 65536;
// A long pass reports after this many new tiles, so the strip fills while it runs.
constexpr int kReadyBatch = 16;

// Numbers picture files within the process; with the pid in the name, it keeps names apart across
// processes.
std::atomic<uint32_t> gPictureFileSerial{0};

}  // namespace

KestSnapshotStream::KestSnapshotStream() = default;

// The worker must be joined before its picture file descriptor is closed.
KestSnapshotStream::~KestSnapshotStream() {
    stopWorker();
    removePictureFile();
}

HRESULT KestSnapshotStream::OpenFile(const wchar_t* path) {
    if (!path)
        return E_POINTER;
    // Probing runs before the lock is taken; the started check comes after it, so a refused call
    // has still probed the file.
    std::shared_ptr<const KestMediaProbe> probe = KestProbeCache::probe(kest::toUtf8(path));
    if (!probe)
        return KEST_E_CANNOTOPEN;
    std::lock_guard lock(mutex_);
    if (started_)
        return KEST_E_WRONGSTATE;
    probe_ = std::move(probe);
    return S_OK;
}

HRESULT KestSnapshotStream::StartSnapshot(int32_t width, int32_t height, const wchar_t* folder,
                                          void* context, SnapshotCallback callback,
                                          IMediaInfo* /*info: the probe already knows the file*/) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (!probe_ || started_ || stopping_)
        return KEST_E_WRONGSTATE;
    width_ = width;
    height_ = height;
    context_ = context;
    callback_ = callback;
    // Without a folder no picture file is made, and tiles live in memory only.
    std::string dir = kest::toUtf8(folder);
    if (!dir.empty()) {
        if (dir.back() != '/')
            dir += '/';
        // A fresh private file; never one that is already there (nor a link).
        for (int attempt = 0; attempt < 16 && pictureFd_ < 0; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof(name), "kest-thumbs-%d-%u.bgra", int(::getpid()),
                          unsigned(gPictureFileSerial.fetch_add(1)));
            const std::string path = dir + name;
            const int fd =
                ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                pictureFd_ = fd;
                picturePath_ = path;
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    started_ = true;
    // The worker blocks on the mutex until this call returns and releases it.
    worker_ = std::thread([this] { run(); });
    return S_OK;
}

HRESULT KestSnapshotStream::GetSnapshots(const int32_t* times, int32_t count,
                                         KestSnapshotRecord* records, int32_t /*durationMs*/,
                                         int32_t mode) {
    if (!times)
        return E_POINTER;
    if (count <= 0)
        return E_INVALIDARG;
    if (mode == kKestSnapshotMode_Read && !records)
        return E_POINTER;
    if (mode != kKestSnapshotMode_Read && mode != kKestSnapshotMode_Extract)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (!started_ || stopping_)
        return KEST_E_WRONGSTATE;
    // The stream stops holding the previous answer's tiles. Their pixel pointers stay valid only
    // while the cache still has them.
    lastAnswered_.clear();
    // Extract only queues frames and wakes the worker; `records` is not touched.
    if (mode == kKestSnapshotMode_Extract) {
        for (int32_t i = 0; i < count; ++i)
            requested_.push_back(frameOfTime(times[i]));
        wake_.notify_one();
        return S_OK;
    }
    // Every asked frame is remembered before any look-up, so the keyframe-sharing check sees the
    // whole strip as in view.
    for (int32_t i = 0; i < count; ++i)
        rememberReadLocked(frameOfTime(times[i]));
    // This fits 32 bits because each side is at most 4096: 4096 x 4096 x 4 = 67108864.
    const uint32_t bytes = uint32_t(width_) * uint32_t(height_) * 4;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t frame = frameOfTime(times[i]);
        KestSnapshotRecord& r = records[i];
        r = KestSnapshotRecord{};
        TilePtr tile = lookUpLocked(frame);
        // A miss answers status -1 and queues the frame as wanted. That does not wake the worker;
        // the frame joins the next pass.
        if (!tile) {
            r.status = -1;
            rememberWantedLocked(frame);
            continue;
        }
        r.header.width = width_;
        r.header.height = height_;  // positive: bottom-up rows
        r.header.bitCount = 32;
        r.header.sizeImage = bytes;
        const KestRational rate = probe_->frameRate();
        // This is the time of the tile's own frame in ms, which may be a keyframe's rather than
        // the asked time. Frame 30 at 30000 / 1001 gives 30 x 1000 x 1001 / 30000 = 1001.
        r.time = rate.num > 0 ? tile->frame * 1000 * rate.den / rate.num : 0;
        r.data = tile->pixels.data();
        r.status = 0;
        lastAnswered_.push_back(std::move(tile));
    }
    return S_OK;
}

// The probe is kept, so StartSnapshot may be called again after this.
HRESULT KestSnapshotStream::UninitDecoder() {
    if (worker_.joinable() && std::this_thread::get_id() == worker_.get_id())
        return KEST_E_WRONGSTATE;  // from inside the callback: the worker cannot wait for itself
    {
        std::lock_guard lock(mutex_);
        if (!started_)
            return S_FALSE;
    }
    stopWorker();
    std::lock_guard lock(mutex_);
    tiles_.clear();
    lru_.clear();
    servedBy_.clear();
    onDisk_.clear();
    recentReads_.clear();
    wanted_.clear();
    requested_.clear();
    memoryInUse_ = 0;
    started_ = false;
    removePictureFile();
    return S_OK;
}

bool KestSnapshotStream::HasDecoder() {
    std::lock_guard lock(mutex_);
    return started_ && !stopping_;
}

void KestSnapshotStream::setMemoryLimit(size_t bytes) {
    std::lock_guard lock(mutex_);
    memoryLimit_ = bytes;
    evictLocked();
}

std::string KestSnapshotStream::pictureFilePath() const {
    std::lock_guard lock(mutex_);
    return picturePath_;
}

size_t KestSnapshotStream::memoryInUse() const {
    std::lock_guard lock(mutex_);
    return memoryInUse_;
}

// ---- Look-up ------------------------------------------------------------------------------

int64_t KestSnapshotStream::frameOfTime(int32_t ms) const {
    // Truncates to the frame on screen. 1000 ms at 30000 / 1001 is 29.97, giving frame 29; later
    // times are clamped to the last frame.
    const KestRational rate = probe_->frameRate();
    if (ms <= 0 || rate.num <= 0 || rate.den <= 0)
        return 0;
    // The frame shown at `ms`: frame n starts at n / rate seconds.
    const int64_t frame = int64_t(ms) * rate.num / (int64_t(1000) * rate.den);
    return std::min(frame, probe_->frameCount() - 1);
}

// Ties go to the earlier keyframe. With keys {0, 48, 96}, frame 72 is 24 from both 48 and 96 and
// gets 48. Frames before the first key get the first key, and frames after the last get the last.
int64_t KestSnapshotStream::nearestKeyframe(int64_t frame) const {
    const std::vector<int64_t>& keys = probe_->keyframes();
    if (keys.empty())
        return 0;
    auto it = std::upper_bound(keys.begin(), keys.end(), frame);
    if (it == keys.begin())
        return keys.front();
    const int64_t before = *(it - 1);
    if (it == keys.end())
        return before;
    return (*it - frame) < (frame - before) ? *it : before;
}

bool KestSnapshotStream::sharesKeyframeLocked(int64_t frame,
                                              const std::vector<int64_t>& others) const {
    const int64_t key = nearestKeyframe(frame);
    for (int64_t other : others) {
        if (other != frame && nearestKeyframe(other) == key)
            return true;
    }
    return false;
}

// An exact tile wins; otherwise a keyframe tile recorded in servedBy_ is used. A hit moves the
// tile to the front of the LRU list.
KestSnapshotStream::TilePtr KestSnapshotStream::lookUpLocked(int64_t frame) {
    auto found = tiles_.find(frame);
    if (found == tiles_.end()) {
        // A keyframe tile serves a frame only while no other frame in view has that keyframe
        // nearest: then the tiles would repeat and the exact frames are wanted instead.
        auto served = servedBy_.find(frame);
        if (served == servedBy_.end())
            return nullptr;
        found = tiles_.find(served->second);
        if (found == tiles_.end())
            return nullptr;
        const std::vector<int64_t> inView(recentReads_.begin(), recentReads_.end());
        if (sharesKeyframeLocked(frame, inView))
            return nullptr;
    }
    lru_.splice(lru_.begin(), lru_, found->second.lru);
    return found->second.tile;
}

// Moves a repeated frame to the newest end; past 128 entries the oldest is dropped.
void KestSnapshotStream::rememberReadLocked(int64_t frame) {
    auto it = std::find(recentReads_.begin(), recentReads_.end(), frame);
    if (it != recentReads_.end())
        recentReads_.erase(it);
    recentReads_.push_back(frame);
    if (recentReads_.size() > kRecentReads)
        recentReads_.pop_front();
}

// Duplicates are ignored; past 256 entries the oldest wanted frame is dropped.
void KestSnapshotStream::rememberWantedLocked(int64_t frame) {
    if (std::find(wanted_.begin(), wanted_.end(), frame) != wanted_.end())
        return;
    wanted_.push_back(frame);
    if (wanted_.size() > kMaxWanted)
        wanted_.pop_front();
}

// Replacing a tile for the same frame first takes its bytes off memoryInUse_, so the count stays
// exact. With a limit below one tile, the eviction that follows leaves the cache empty.
void KestSnapshotStream::insertLocked(TilePtr tile) {
    const int64_t frame = tile->frame;
    auto found = tiles_.find(frame);
    if (found != tiles_.end()) {
        memoryInUse_ -= found->second.tile->pixels.size();
        lru_.erase(found->second.lru);
        tiles_.erase(found);
    }
    memoryInUse_ += tile->pixels.size();
    lru_.push_front(frame);
    tiles_.emplace(frame, Held{std::move(tile), lru_.begin()});
    evictLocked();
}

// Evicts from the least-recently-used end. servedBy_ and onDisk_ entries stay, so a later pass can
// reload an evicted tile from the picture file.
void KestSnapshotStream::evictLocked() {
    while (memoryInUse_ > memoryLimit_ && !lru_.empty()) {
        const int64_t frame = lru_.back();
        lru_.pop_back();
        auto found = tiles_.find(frame);
        if (found != tiles_.end()) {
            memoryInUse_ -= found->second.tile->pixels.size();
            tiles_.erase(found);
        }
    }
}

// ---- Worker -------------------------------------------------------------------------------

void KestSnapshotStream::run() {
    for (;;) {
        std::vector<int64_t> frames;
        {
            std::unique_lock lock(mutex_);
            // Only queued Extract frames or a stop wake the worker; wanted frames from Read misses
            // ride along with the next wake.
            wake_.wait(lock, [this] { return stopping_ || !requested_.empty(); });
            if (stopping_)
                return;
            frames.assign(requested_.begin(), requested_.end());
            frames.insert(frames.end(), wanted_.begin(), wanted_.end());
            requested_.clear();
            wanted_.clear();
        }
        // runPass answers false only when a stop was asked, which ends the thread.
        if (!runPass(std::move(frames)))
            return;
        reportReady();
    }
}

bool KestSnapshotStream::runPass(std::vector<int64_t> frames) {
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    std::vector<Job> jobs;
    {
        std::lock_guard lock(mutex_);
        // Frames in this pass and recently read frames together decide whether a keyframe is
        // shared.
        std::vector<int64_t> inView(frames);
        inView.insert(inView.end(), recentReads_.begin(), recentReads_.end());
        // For example, with keys {0, 48}, frames 10 and 20 share keyframe 0 and are both decoded
        // exactly, while frame 40, alone nearest to 48, is served by keyframe 48's tile.
        for (int64_t frame : frames) {
            if (tiles_.count(frame))
                continue;
            const int64_t key = nearestKeyframe(frame);
            if (key == frame) {
                jobs.push_back({frame, frame, true});
            } else if (!sharesKeyframeLocked(frame, inView)) {
                jobs.push_back({frame, key, true});
            } else {
                jobs.push_back({frame, frame, false});
            }
        }
    }
    // Ascending source frames: exact frames of one interval decode in one forward run.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const Job& a, const Job& b) { return a.source < b.source; });
    const size_t tileBytes = size_t(width_) * size_t(height_) * 4;
    int made = 0;
    for (const Job& job : jobs) {
        {
            std::lock_guard lock(mutex_);
            // Checked before each job, so a stop waits for at most one decode.
            if (stopping_)
                return false;
            // A keyframe tile already cached only needs its mapping recorded; nothing is decoded.
            if (job.keyframeOnly && tiles_.count(job.source)) {
                if (job.source != job.wanted)
                    servedBy_[job.wanted] = job.source;
                continue;
            }
        }
        TilePtr tile;
        bool fresh = false;
        // onDisk_, nextSlot_ and the file are used without the lock; only the worker touches them
        // while it runs. A short read falls back to decoding.
        if (auto slot = onDisk_.find(job.source); slot != onDisk_.end()) {
            auto t = std::make_shared<Tile>();
            t->frame = job.source;
            t->pixels.resize(tileBytes);
            if (::pread(pictureFd_, t->pixels.data(), tileBytes,
                        off_t(slot->second) * off_t(tileBytes)) == ssize_t(tileBytes)) {
                tile = std::move(t);
            }
        }
        if (!tile) {
            tile = makeTile(job);
            fresh = true;
        }
        // Keep a copy on disk for when memory pushes it out.
        if (fresh && pictureFd_ >= 0 && !onDisk_.count(tile->frame) &&
            (nextSlot_ + 1) * int64_t(tileBytes) <= kMaxPictureFileBytes) {
            if (::pwrite(pictureFd_, tile->pixels.data(), tileBytes,
                         off_t(nextSlot_) * off_t(tileBytes)) == ssize_t(tileBytes)) {
                onDisk_[tile->frame] = nextSlot_++;
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (tile->frame != job.wanted) {
                // At the cap the whole map is dropped rather than trimmed.
                if (servedBy_.size() >= kMaxServed)
                    servedBy_.clear();
                servedBy_[job.wanted] = tile->frame;
            }
            insertLocked(std::move(tile));
        }
        // Reports every 16 tiles; run reports again when the pass ends.
        if (++made % kReadyBatch == 0)
            reportReady();
    }
    return true;
}

// The decoder is opened on the worker at the first tile. A failed open is remembered, so later
// tiles go straight to black.
KestSnapshotStream::TilePtr KestSnapshotStream::makeTile(const Job& job) {
    if (!decoder_ && !decoderFailed_) {
        decoder_ = KestThumbnailDecoder::open(probe_, width_, height_);
        decoderFailed_ = !decoder_;
    }
    std::optional<KestThumbnailDecoder::Picture> picture;
    if (decoder_) {
        picture =
            job.keyframeOnly ? decoder_->keyframe(job.source) : decoder_->exactFrame(job.source);
    }
    auto tile = std::make_shared<Tile>();
    if (picture) {
        // The tile is keyed by the frame the decoder reports; runPass compares that with
        // job.wanted to record servedBy_.
        tile->frame = picture->frame;
        tile->pixels = std::move(picture->pixels);
        return tile;
    }
    // Black, opaque: this time is answered from now on instead of being asked for again.
    tile->frame = job.wanted;
    tile->pixels.assign(size_t(width_) * size_t(height_) * 4, 0);
    // Sets every fourth byte, from index 3, to 0xFF.
    for (size_t i = 3; i < tile->pixels.size(); i += 4)
        tile->pixels[i] = 0xFF;
    return tile;
}

// Called on the worker thread with no lock held, so the callback may call GetSnapshots.
void KestSnapshotStream::reportReady() {
    if (callback_)
        callback_(context_, kKestSnapshotCallback_PicturesReady, nullptr);
}

// GetSnapshots and HasDecoder refuse while stopping_ is set. The decoder is dropped only after the
// join, and stopping_ is cleared so the stream can start again.
void KestSnapshotStream::stopWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    decoder_.reset();
    std::lock_guard lock(mutex_);
    stopping_ = false;
}

// nextSlot_ is reset so a later picture file starts at slot 0; onDisk_ is cleared by
// UninitDecoder.
void KestSnapshotStream::removePictureFile() {
    if (pictureFd_ >= 0) {
        ::close(pictureFd_);
        pictureFd_ = -1;
    }
    if (!picturePath_.empty()) {
        ::unlink(picturePath_.c_str());
        picturePath_.clear();
    }
    nextSlot_ = 0;
}
