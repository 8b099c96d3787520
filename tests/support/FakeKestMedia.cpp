/*
 * Implements the fake media information, decoder manager and snapshot stream, which tests fill
 * directly. putMediaInfo maps a UTF-8 path to an info object, putPicture maps a time in
 * milliseconds to a one-colour 32-bit picture, and reportReady calls the callback that
 * StartSnapshot stored. GetSnapshots logs and records every request before checking it, and in
 * read mode fills each record from the picture map.
 */
#include "support/FakeKestMedia.h"

#include <QString>

namespace {

// Shared by both constructors: a null log is replaced with a private one, so later calls can log
// without a null check.
FakeKestLogPtr orNew(FakeKestLogPtr log) {
    return log ? std::move(log) : std::make_shared<FakeKestCallLog>();
}

}  // namespace

HRESULT FakeMediaInfo::GetDuration(double* seconds) {
    if (!seconds)
        return E_POINTER;
    *seconds = duration;
    return S_OK;
}

int32_t FakeMediaInfo::GetProgramCount() {
    return static_cast<int32_t>(programs.size());
}

int32_t FakeMediaInfo::GetStreamCount(int32_t program) {
    // An out-of-range program counts as having no streams, which also makes GetStreamPictureSize
    // answer null for it.
    if (program < 0 || program >= GetProgramCount())
        return 0;
    return static_cast<int32_t>(programs[static_cast<size_t>(program)].size());
}

const KestSize* FakeMediaInfo::GetStreamPictureSize(int32_t program, int32_t stream) {
    // GetStreamCount checks the program as well, so a bad program or a bad stream both answer null
    // before any indexing.
    if (stream < 0 || stream >= GetStreamCount(program))
        return nullptr;
    auto& s = programs[static_cast<size_t>(program)][static_cast<size_t>(stream)];
    // A stream stored as nothing, a stream without pictures, answers null; otherwise the pointer
    // aims into programs and holds only while that vector is unchanged.
    return s ? &*s : nullptr;
}

FakeDecMgr::FakeDecMgr(FakeKestLogPtr log) : log(orNew(std::move(log))) {}

HRESULT FakeDecMgr::GetMediaInfo(BSTR path, int32_t openFlags, int32_t detail, IMediaInfo** info) {
    log->add("DecMgr.GetMediaInfo(" + fakeKestText(path) +
             fakeKestFormat(", %d, %d)", openFlags, detail));
    if (!info || !path)
        return E_POINTER;
    *info = nullptr;
    std::lock_guard lock(mutex_);
    // Lookup is by exact UTF-8 path; the info handed back carries an added reference for the
    // caller.
    auto it = infos_.find(QString::fromWCharArray(path).toStdString());
    if (it == infos_.end())
        return KEST_E_CANNOTOPEN;
    it->second->AddRef();
    *info = it->second.get();
    return S_OK;
}

void FakeDecMgr::putMediaInfo(const std::string& path, KestComPtr<FakeMediaInfo> info) {
    std::lock_guard lock(mutex_);
    infos_[path] = std::move(info);
}

FakeSnapshotStream::FakeSnapshotStream(FakeKestLogPtr log) : log(orNew(std::move(log))) {}

HRESULT FakeSnapshotStream::OpenFile(const wchar_t* path) {
    log->add("SnapshotStream.OpenFile(" + fakeKestText(path) + ")");
    if (!path)
        return E_POINTER;
    openedFile = path;
    return S_OK;
}

HRESULT FakeSnapshotStream::StartSnapshot(int32_t w, int32_t h, const wchar_t* f, void* ctx,
                                          SnapshotCallback cb, IMediaInfo* info) {
    log->add(fakeKestFormat("SnapshotStream.StartSnapshot(%d, %d, ", w, h) + fakeKestText(f) + ")");
    width = w;
    height = h;
    // A null folder is kept as an empty string.
    folder = f ? f : L"";
    context = ctx;
    callback = cb;
    // Only whether an info object was passed is kept; the object itself is not held.
    gotMediaInfo = info != nullptr;
    hasDecoder = true;
    return S_OK;
}

HRESULT FakeSnapshotStream::GetSnapshots(const int32_t* times, int32_t count,
                                         KestSnapshotRecord* records, int32_t durationMs,
                                         int32_t mode) {
    FakeSnapshotRequest request;
    // A negative count records no times. Null times still records and logs the request before
    // answering E_POINTER.
    if (times)
        request.times.assign(times, times + std::max(count, 0));
    request.withRecords = records != nullptr;
    request.durationMs = durationMs;
    request.mode = mode;
    std::string list;
    for (int32_t t : request.times)
        list += (list.empty() ? "" : ",") + std::to_string(t);
    log->add("SnapshotStream.GetSnapshots(" + list +
             fakeKestFormat(", %s, %d, %d)", records ? "records" : "null", durationMs, mode));
    requests.push_back(request);
    if (!times)
        return E_POINTER;
    // Records are filled only in read mode. Each data pointer aims into pictures_, so it holds
    // until putPicture replaces that time's picture.
    if (mode == kKestSnapshotMode_Read && records) {
        for (int32_t i = 0; i < count; ++i) {
            auto it = pictures_.find(times[i]);
            if (it == pictures_.end()) {
                // A time with no picture is marked with status -1, and its header and data are
                // left as they were.
                records[i].status = -1;
                continue;
            }
            records[i].header = it->second.header;
            records[i].data = it->second.pixels.data();
            records[i].status = 0;
        }
    }
    return S_OK;
}

HRESULT FakeSnapshotStream::UninitDecoder() {
    log->add("SnapshotStream.UninitDecoder()");
    hasDecoder = false;
    // With the callback cleared, reportReady answers -1 from then on.
    callback = nullptr;
    return S_OK;
}

bool FakeSnapshotStream::HasDecoder() {
    return hasDecoder;
}

void FakeSnapshotStream::putPicture(int32_t timeMs, int32_t w, int32_t h, uint32_t bgra) {
    Picture p;
    p.header.width = w;
    p.header.height = h;
    p.header.bitCount = 32;
    // w * h * 4 is worked out in int and must fit there; 320x180 gives 230400 bytes.
    p.header.sizeImage = static_cast<uint32_t>(w * h * 4);
    p.pixels.resize(p.header.sizeImage);
    // Each 4-byte pixel takes the value's top byte first: 0x112233FF writes 0x11, 0x22, 0x33,
    // 0xFF.
    for (size_t i = 0; i + 3 < p.pixels.size(); i += 4) {
        p.pixels[i] = static_cast<uint8_t>(bgra >> 24);
        p.pixels[i + 1] = static_cast<uint8_t>(bgra >> 16);
        p.pixels[i + 2] = static_cast<uint8_t>(bgra >> 8);
        p.pixels[i + 3] = static_cast<uint8_t>(bgra);
    }
    // A second picture for the same time replaces the first.
    pictures_[timeMs] = std::move(p);
}

int32_t FakeSnapshotStream::reportReady(int32_t type) {
    if (!callback)
        return -1;
    // The context stored by StartSnapshot goes back along with a null data pointer.
    return callback(context, type, nullptr);
}
