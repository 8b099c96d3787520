#pragma once

#include <cstddef>

#include "Kest/Runtime/IMediaInfo.h"
#include "Kest/Runtime/KestUnknown.h"

// The bitmap header of a snapshot, in the layout of the published 40-byte device-independent
// bitmap header (little-endian).
struct KestBitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 0;     // 32: B, G, R, A bytes per pixel
    uint32_t compression = 0;  // 0: uncompressed
    uint32_t sizeImage = 0;    // bytes of pixel data
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(KestBitmapInfoHeader) == 40);

// One snapshot per requested time, 64 bytes. The caller zeroes the records before each request.
// Pixels: 32-bit words B, G, R, A in memory (alpha not premultiplied), rows bottom-up without
// gaps, header.sizeImage bytes. `data` is owned by the stream and stays valid until the next
// GetSnapshots call on the stream or its release.
struct KestSnapshotRecord {
    KestBitmapInfoHeader header;
    int64_t time = 0;               // milliseconds of the picture found (not used by callers)
    const uint8_t* data = nullptr;  // null when there is no picture
    int32_t status = 0;             // 0 a picture; -1 no picture (yet)
    int32_t reserved = 0;
};
static_assert(sizeof(KestSnapshotRecord) == 64);
static_assert(offsetof(KestSnapshotRecord, data) == 48);
static_assert(offsetof(KestSnapshotRecord, status) == 56);

// Callback types of a snapshot stream.
inline constexpr int32_t kKestSnapshotCallback_PicturesReady = 1;

// Called on an engine thread with (context given to StartSnapshot, type, data). Type 1: new
// pictures are ready; `data` is not used. Return 0. Not called after UninitDecoder returns.
using SnapshotCallback = int32_t (*)(void* context, int32_t type, void* data);

// GetSnapshots modes.
inline constexpr int32_t kKestSnapshotMode_Extract = 0;  // ask for background extraction
inline constexpr int32_t kKestSnapshotMode_Read = 1;     // fill records from what is extracted

// Thumbnails of one media file (CoCreateInstance of CLSID_CSnapshotStream), extracted in the
// background and kept in a folder of picture files. Operations: one thread at a time (the tool
// opens and starts a stream on a worker, since OpenFile reads the file, then uses it on the main
// thread); the callback comes from the stream's own thread.
class ISnapshotStream : public IUnknown {
  public:
    static constexpr IID kIID = IID_ISnapshotStream;

    // The file to read. KEST_E_CANNOTOPEN when it cannot be read as media.
    virtual HRESULT OpenFile(const wchar_t* path) = 0;
    // Sets up extraction at width x height pixels, keeping picture files in `folder` (which
    // exists; null: pictures are kept in memory only), and the callback with its context (held
    // without a reference: the caller keeps it alive until UninitDecoder or release). `info`:
    // the file's media information (read during the call only). KEST_E_WRONGSTATE before
    // OpenFile; E_INVALIDARG for a size of 0.
    virtual HRESULT StartSnapshot(int32_t width, int32_t height, const wchar_t* folder,
                                  void* context, SnapshotCallback callback, IMediaInfo* info) = 0;
    // `times`: `count` times in milliseconds; `durationMs`: the file's duration.
    // Mode kKestSnapshotMode_Read with `records` (count records): fills a record for each time
    // whose picture (its own frame, or a keyframe within one keyframe interval of it) is
    // available, status -1 for the others; never waits for extraction. Mode
    // kKestSnapshotMode_Extract with null `records`: queues background extraction around those
    // times; every accepted request is followed by a type 1 callback, also when extraction
    // fails (a time that cannot be decoded then reads as a black picture).
    // KEST_E_WRONGSTATE before StartSnapshot.
    virtual HRESULT GetSnapshots(const int32_t* times, int32_t count, KestSnapshotRecord* records,
                                 int32_t durationMs, int32_t mode) = 0;
    // Stops decoding and extraction; waits for the stream's thread; no callback follows.
    virtual HRESULT UninitDecoder() = 0;
    // Whether the stream has a decoder open (between StartSnapshot and UninitDecoder).
    virtual bool HasDecoder() = 0;
};
