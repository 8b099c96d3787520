#pragma once

// Recording fakes of the decoder manager, media information and snapshot stream. The stream
// extracts nothing: a test puts pictures in (putPicture) and reports them ready (reportReady).

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Kest/Runtime/IDecMgr.h"
#include "Kest/Runtime/IMediaInfo.h"
#include "Kest/Runtime/ISnapshotStream.h"
#include "Kest/Runtime/KestComPtr.h"
#include "support/FakeKestCallLog.h"
#include "support/FakeKestObject.h"

class FakeMediaInfo : public FakeKestObject<IMediaInfo> {
  public:
    HRESULT GetDuration(double* seconds) override;
    int32_t GetProgramCount() override;
    int32_t GetStreamCount(int32_t program) override;
    const KestSize* GetStreamPictureSize(int32_t program, int32_t stream) override;

    double duration = 0;
    // programs[p][s]: the picture size of stream s, or nothing for a stream without pictures.
    std::vector<std::vector<std::optional<KestSize>>> programs;
};

// Lines: "DecMgr.GetMediaInfo(<path>, <openFlags>, <detail>)".
class FakeDecMgr : public FakeKestObject<IDecMgr> {
  public:
    explicit FakeDecMgr(FakeKestLogPtr log = nullptr);

    HRESULT GetMediaInfo(BSTR path, int32_t openFlags, int32_t detail, IMediaInfo** info) override;

    // Test side: the information answered for a path (UTF-8); other paths: KEST_E_CANNOTOPEN.
    void putMediaInfo(const std::string& path, KestComPtr<FakeMediaInfo> info);

    const FakeKestLogPtr log;

  private:
    std::mutex mutex_;
    std::map<std::string, KestComPtr<FakeMediaInfo>> infos_;
};

// One recorded GetSnapshots call.
struct FakeSnapshotRequest {
    std::vector<int32_t> times;
    bool withRecords = false;
    int32_t durationMs = 0;
    int32_t mode = 0;
};

// Lines: "SnapshotStream.OpenFile(<path>)", "SnapshotStream.StartSnapshot(<w>, <h>, <folder>)",
// "SnapshotStream.GetSnapshots(<time>[,...], records|null, <duration>, <mode>)",
// "SnapshotStream.UninitDecoder()".
class FakeSnapshotStream : public FakeKestObject<ISnapshotStream> {
  public:
    explicit FakeSnapshotStream(FakeKestLogPtr log = nullptr);

    HRESULT OpenFile(const wchar_t* path) override;
    HRESULT StartSnapshot(int32_t width, int32_t height, const wchar_t* folder, void* context,
                          SnapshotCallback callback, IMediaInfo* info) override;
    HRESULT GetSnapshots(const int32_t* times, int32_t count, KestSnapshotRecord* records,
                         int32_t durationMs, int32_t mode) override;
    HRESULT UninitDecoder() override;
    bool HasDecoder() override;

    // Test side: a picture of width x height (32-bit B, G, R, A words, rows bottom-up) filled
    // with one colour given as 0xBBGGRRAA (bytes in memory B, G, R, A), answered for `timeMs` in
    // read mode.
    void putPicture(int32_t timeMs, int32_t width, int32_t height, uint32_t bgra);
    // Calls the callback with type 1 on the calling thread; -1 without a callback.
    int32_t reportReady(int32_t type = kKestSnapshotCallback_PicturesReady);

    const FakeKestLogPtr log;
    std::wstring openedFile;
    int32_t width = 0, height = 0;
    std::wstring folder;
    void* context = nullptr;
    SnapshotCallback callback = nullptr;
    bool gotMediaInfo = false;
    bool hasDecoder = false;
    std::vector<FakeSnapshotRequest> requests;

  private:
    struct Picture {
        KestBitmapInfoHeader header;
        std::vector<uint8_t> pixels;
    };
    std::map<int32_t, Picture> pictures_;
};
