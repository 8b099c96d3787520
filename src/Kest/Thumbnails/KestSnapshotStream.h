#pragma once

// The engine's snapshot stream (class CLSID_CSnapshotStream): thumbnails of one media file at
// one size, extracted on the stream's own worker thread and kept for quick look-up.
//
// A thumbnail for a time shows the frame at that time, or the keyframe nearest to it (always
// within one keyframe interval). A keyframe alone is decoded where it stands for no other
// thumbnail in view; where several asked-for times share their nearest keyframe (the strip is
// zoomed in closer than the keyframe interval), their exact frames are decoded in one forward
// pass. The times asked for in look-up mode and not found are remembered and extracted together
// with the next extraction request, so one pass fills every missing tile in view.
//
// Ready thumbnails are held in memory up to a byte limit, least recently used first out; the
// ones pushed out stay in a picture file in the folder given to StartSnapshot and are read back
// by the worker, not decoded again. UninitDecoder removes that file. A time whose picture cannot
// be decoded (a damaged file, a file gone before the worker opened it) gets a black tile, so the
// caller's ask-again loop ends.
//
// Threads: the interface's operations run on the caller's thread, one at a time (OpenFile probes
// the file, so the tool calls it off the main thread; look-up runs on the main thread); look-up
// never waits for the worker. The callback comes from the worker thread once per pass that
// served one or more extraction requests (and after every batch of tiles in long passes).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kest/Runtime/ISnapshotStream.h"
#include "Kest/Runtime/KestObject.h"

class KestMediaProbe;
class KestThumbnailDecoder;

class KestSnapshotStream final : public KestObject<ISnapshotStream> {
  public:
    // Memory for ready thumbnails of one stream.
    static constexpr size_t kDefaultMemoryLimit = 32u << 20;
    // Largest picture file of one stream; beyond it pushed-out tiles are decoded again.
    static constexpr int64_t kMaxPictureFileBytes = int64_t(256) << 20;

    KestSnapshotStream();

    HRESULT OpenFile(const wchar_t* path) override;
    HRESULT StartSnapshot(int32_t width, int32_t height, const wchar_t* folder, void* context,
                          SnapshotCallback callback, IMediaInfo* info) override;
    HRESULT GetSnapshots(const int32_t* times, int32_t count, KestSnapshotRecord* records,
                         int32_t durationMs, int32_t mode) override;
    HRESULT UninitDecoder() override;
    bool HasDecoder() override;

    // Engine-internal (tests, bench): the memory limit for ready thumbnails. Any thread.
    void setMemoryLimit(size_t bytes);
    // Engine-internal: path of the picture file, empty when there is none. Any thread.
    std::string pictureFilePath() const;
    // Engine-internal: bytes of ready thumbnails held in memory. Any thread.
    size_t memoryInUse() const;

  private:
    struct Tile {
        int64_t frame = -1;
        std::vector<uint8_t> pixels;
    };
    using TilePtr = std::shared_ptr<const Tile>;
    struct Held {
        TilePtr tile;
        std::list<int64_t>::iterator lru;
    };
    // One tile to make in a pass: the frame it serves and the frame it shows.
    struct Job {
        int64_t wanted = -1;
        int64_t source = -1;  // a keyframe, or `wanted` itself for an exact frame
        bool keyframeOnly = false;
    };

    ~KestSnapshotStream() override;

    int64_t frameOfTime(int32_t ms) const;
    int64_t nearestKeyframe(int64_t frame) const;
    TilePtr lookUpLocked(int64_t frame);
    bool sharesKeyframeLocked(int64_t frame, const std::vector<int64_t>& others) const;
    void rememberReadLocked(int64_t frame);
    void rememberWantedLocked(int64_t frame);
    void insertLocked(TilePtr tile);
    void evictLocked();

    void run();
    bool runPass(std::vector<int64_t> frames);
    TilePtr makeTile(const Job& job);
    void reportReady();
    void stopWorker();
    void removePictureFile();

    mutable std::mutex mutex_;
    std::condition_variable wake_;

    // Set by OpenFile / StartSnapshot, read-only while the worker runs.
    std::shared_ptr<const KestMediaProbe> probe_;
    int width_ = 0;
    int height_ = 0;
    void* context_ = nullptr;
    SnapshotCallback callback_ = nullptr;

    // Guarded by mutex_.
    bool started_ = false;
    bool stopping_ = false;
    size_t memoryLimit_ = kDefaultMemoryLimit;
    size_t memoryInUse_ = 0;
    std::map<int64_t, Held> tiles_;        // by the frame they show
    std::list<int64_t> lru_;               // most recently used first
    std::map<int64_t, int64_t> servedBy_;  // asked-for frame -> keyframe tile that serves it
    int pictureFd_ = -1;
    std::string picturePath_;
    std::deque<int64_t> recentReads_;    // frames looked up lately, newest last, distinct
    std::deque<int64_t> wanted_;         // frames looked up and missing, oldest first
    std::vector<int64_t> requested_;     // frames of extraction requests not yet taken
    std::vector<TilePtr> lastAnswered_;  // keeps the records' pixels valid until the next call

    std::unique_ptr<KestThumbnailDecoder> decoder_;  // worker thread only
    bool decoderFailed_ = false;                     // worker thread only
    std::map<int64_t, int64_t> onDisk_;  // worker thread only: frame -> slot in the picture file
    int64_t nextSlot_ = 0;               // worker thread only
    std::thread worker_;
};
