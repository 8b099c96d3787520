#include "Modal/FilmStripStreamObj.h"

#include <QFileInfo>
#include <mutex>
#include <string>

#include "Kest/Runtime/IDecMgr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Modal/CommonFunc.h"
#include "Modal/FilmStripStreamMgr.h"
#include "Modal/ImageMulti.h"
#include "Platform/Folders.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"

namespace {

// Held while a stream is opened; the decoder manager is made under it.
std::mutex gStreamOpenLock;

// Size of the placeholder for a file that vanished before the stream knew its size.
constexpr double kPlaceholderWidth = 80;
constexpr double kPlaceholderHeight = 60;

// The process's decoder manager, made on first use and kept to the end. Under gStreamOpenLock.
KestComPtr<IDecMgr>& decoderManagerLocked() {
    static KestComPtr<IDecMgr> manager;
    if (!manager)
        CoCreateInstance(CLSID_CDecMgr, IDecMgr::kIID, manager.putVoid());
    return manager;
}

bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

}  // namespace

FilmStripStreamObj::FilmStripStreamObj(const QString& filePath) : _strFile(filePath) {}

FilmStripStreamObj::~FilmStripStreamObj() {
    if (_pSnapshotStrem && _pSnapshotStrem->HasDecoder())
        _pSnapshotStrem->UninitDecoder();
    _pSnapshotStrem.reset();
}

KestComPtr<IMediaInfo> FilmStripStreamObj::fillMediaInfos() {
    KestComPtr<IMediaInfo> info;
    KestComPtr<IDecMgr>& manager = decoderManagerLocked();
    if (!manager)
        return info;
    BSTR path = SysAllocString(_strFile.toStdWString().c_str());
    manager->GetMediaInfo(path, kKestMediaInfoOpen_Default, kKestMediaInfoDetail_All, info.put());
    SysFreeString(path);
    if (!info)
        return info;
    double seconds = 0;
    info->GetDuration(&seconds);
    _mediaLength = int32_t(seconds * 1000);
    for (int32_t p = 0; p < info->GetProgramCount(); ++p) {
        for (int32_t s = 0; s < info->GetStreamCount(p); ++s) {
            if (const KestSize* size = info->GetStreamPictureSize(p, s))
                _resolustion = QSizeF(size->width, size->height);
        }
    }
    return info;
}

QSizeF FilmStripStreamObj::sortSizeWithResoulution(QSizeF size, QSizeF resolution) {
    const double w = size.width();
    const double h = size.height();
    const double rw = resolution.width();
    const double rh = resolution.height();
    if (!(w > 0 && h > 0 && rw > 0 && rh > 0))
        return size;
    if (h * rw > w * rh)
        return QSizeF(w, w * rh / rw);
    return QSizeF(h * rw / rh, h);
}

void FilmStripStreamObj::sortSizeWithResoulution(QSizeF* size) const {
    if (size)
        *size = sortSizeWithResoulution(*size, _resolustion);
}

void FilmStripStreamObj::OpenFileWithThumbSize(QSizeF* size) {
    if (_isInitStream)
        return;
    std::lock_guard lock(gStreamOpenLock);
    if (_isInitStream || !fileExists(_strFile))
        return;  // tried again at the next request
    KestComPtr<IMediaInfo> info = fillMediaInfos();
    CoCreateInstance(CLSID_CSnapshotStream, ISnapshotStream::kIID, _pSnapshotStrem.putVoid());
    if (_pSnapshotStrem) {
        QSizeF fitted = size ? *size : QSizeF();
        sortSizeWithResoulution(&fitted);
        _thumbSize = fitted;
        if (size)
            *size = fitted;
        const std::wstring path = _strFile.toStdWString();
        _pSnapshotStrem->OpenFile(path.c_str());
        // The per-user private temporary folder; without one the engine keeps its pictures in
        // memory only, rather than writing into a shared place.
        const QString temporary = Folders::temporary();
        std::wstring folder;
        if (!temporary.isEmpty()) {
            const QString snapshots = temporary + "/NRSnapshotFilmStrip/";
            if (makeFolderExist(snapshots))
                folder = snapshots.toStdWString();
        }
        _pSnapshotStrem->StartSnapshot(int32_t(fitted.width()), int32_t(fitted.height()),
                                       folder.empty() ? nullptr : folder.c_str(), this,
                                       snapshotThumbnailCallback, info.get());
    }
    _isInitStream = true;
}

QImage FilmStripStreamObj::thumbnailAtTime(int32_t time, QSizeF* thumbSize,
                                           bool startThreadToGetThumb) {
    if (!fileExists(_strFile))
        return {};
    if (!_isInitStream)
        OpenFileWithThumbSize(thumbSize);
    if (!fileExists(_strFile)) {
        if (_thumbSize.width() <= 0 || _thumbSize.height() <= 0)
            _thumbSize = QSizeF(kPlaceholderWidth, kPlaceholderHeight);
        QImage black(int(_thumbSize.width()), int(_thumbSize.height()), QImage::Format_ARGB32);
        black.fill(Qt::black);
        return black;
    }
    if (!_pSnapshotStrem)
        return {};
    KestSnapshotRecord record{};
    _pSnapshotStrem->GetSnapshots(&time, 1, &record, _mediaLength, kKestSnapshotMode_Read);
    const bool hasPicture = record.data && record.status >= 0;
    if (hasPicture) {
        // Only the ready report ends an outstanding extraction: a picture found meanwhile
        // must not let a second one start.
        return ImageMulti::imageWithHeader(&record.header, record.data);
    }
    if (startThreadToGetThumb) {
        const HRESULT hr = _pSnapshotStrem->GetSnapshots(&time, 1, nullptr, _mediaLength,
                                                         kKestSnapshotMode_Extract);
        // A request the engine refused will never be reported ready: it must not hold back
        // every other file's thumbnails.
        if (SUCCEEDED(hr))
            _isFinishedGetThumb = false;
    }
    return {};
}

bool FilmStripStreamObj::hasDecoder() {
    return _pSnapshotStrem && _pSnapshotStrem->HasDecoder();
}

void FilmStripStreamObj::UninitDecoder() {
    if (_pSnapshotStrem)
        _pSnapshotStrem->UninitDecoder();
}

void FilmStripStreamObj::UpdateFilmstripData() {
    _isFinishedGetThumb = true;
    NotificationCenter::defaultCenter().postNotification(
        QString::fromLatin1(NRFilmstripDataChangedNotification), nullptr, QVariant(_strFile));
}

int32_t snapshotThumbnailCallback(void* context, int32_t type, void* /*data*/) {
    if (type != kKestSnapshotCallback_PicturesReady)
        return 0;
    // Asked by identity under the manager's lock before the object is touched; the copy keeps
    // it alive until the main thread has run the report.
    std::shared_ptr<FilmStripStreamObj> stream =
        FilmStripStreamMgr::sharedFilmStripStreamMgr().retainedFilmStreamObj(context);
    if (stream)
        MainQueue::async([stream] { stream->UpdateFilmstripData(); });
    return 0;
}
