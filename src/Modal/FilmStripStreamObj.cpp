#include "Modal/FilmStripStreamObj.h"

#include <QFileInfo>
#include <string>

#include "Kest/Runtime/IDecMgr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Modal/CommonFunc.h"
#include "Modal/FilmStripStreamMgr.h"
#include "Modal/ImageMulti.h"
#include "Platform/Folders.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SerialQueue.h"

namespace {

// Size of the placeholder for a file that vanished before the stream knew its size.
constexpr double kPlaceholderWidth = 80;
constexpr double kPlaceholderHeight = 60;

// Opens the streams, one after another, off the main thread.
SerialQueue& openingWorker() {
    static SerialQueue worker("FilmStripStreamOpen");
    return worker;
}

// The process's decoder manager, made on first use and kept to the end. Opening worker only.
KestComPtr<IDecMgr>& decoderManager() {
    static KestComPtr<IDecMgr> manager;
    if (!manager)
        CoCreateInstance(CLSID_CDecMgr, IDecMgr::kIID, manager.putVoid());
    return manager;
}

bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

}  // namespace

// What the opening worker hands to the main thread; a null stream when the file could not be
// opened.
struct FilmStripStreamObj::Opened {
    KestComPtr<ISnapshotStream> stream;
    QSizeF resolution;
    int32_t mediaLength = 0;
    QSizeF thumbSize;
};

FilmStripStreamObj::FilmStripStreamObj(const QString& filePath) : _strFile(filePath) {}

FilmStripStreamObj::~FilmStripStreamObj() {
    if (_pSnapshotStrem && _pSnapshotStrem->HasDecoder())
        _pSnapshotStrem->UninitDecoder();
    _pSnapshotStrem.reset();
}

KestComPtr<IMediaInfo> FilmStripStreamObj::fillMediaInfos(const QString& path, int32_t* durationMs,
                                                          QSizeF* resolution) {
    KestComPtr<IMediaInfo> info;
    KestComPtr<IDecMgr>& manager = decoderManager();
    if (!manager)
        return info;
    BSTR name = SysAllocString(path.toStdWString().c_str());
    manager->GetMediaInfo(name, kKestMediaInfoOpen_Default, kKestMediaInfoDetail_All, info.put());
    SysFreeString(name);
    if (!info)
        return info;
    double seconds = 0;
    info->GetDuration(&seconds);
    *durationMs = int32_t(seconds * 1000);
    for (int32_t p = 0; p < info->GetProgramCount(); ++p) {
        for (int32_t s = 0; s < info->GetStreamCount(p); ++s) {
            if (const KestSize* size = info->GetStreamPictureSize(p, s))
                *resolution = QSizeF(size->width, size->height);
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
    if (_isInitStream || _isOpening || !fileExists(_strFile))
        return;  // a missing file is tried again at the next request
    _isOpening = true;
    const QSizeF wanted = size ? *size : QSizeF();
    const QString path = _strFile;
    // The engine's callback context; it is looked up in the manager's list before any use.
    void* const context = this;
    std::weak_ptr<FilmStripStreamObj> weak = weak_from_this();
    openingWorker().async([weak, path, wanted, context] {
        // This process's private temporary folder; without one the engine keeps its pictures in
        // memory only, rather than writing into a shared place.
        const QString temporary = Folders::processTemporary();
        std::wstring pictures;
        if (!temporary.isEmpty()) {
            const QString snapshots = temporary + "/NRSnapshotFilmStrip/";
            if (makeFolderExist(snapshots))
                pictures = snapshots.toStdWString();
        }
        Opened opened;
        KestComPtr<IMediaInfo> info = fillMediaInfos(path, &opened.mediaLength, &opened.resolution);
        KestComPtr<ISnapshotStream> stream;
        if (fileExists(path))
            CoCreateInstance(CLSID_CSnapshotStream, ISnapshotStream::kIID, stream.putVoid());
        if (stream) {
            opened.thumbSize = sortSizeWithResoulution(wanted, opened.resolution);
            const std::wstring file = path.toStdWString();
            stream->OpenFile(file.c_str());
            stream->StartSnapshot(int32_t(opened.thumbSize.width()),
                                  int32_t(opened.thumbSize.height()),
                                  pictures.empty() ? nullptr : pictures.c_str(), context,
                                  snapshotThumbnailCallback, info.get());
            opened.stream = std::move(stream);
        }
        MainQueue::async([weak, opened] {
            if (std::shared_ptr<FilmStripStreamObj> self = weak.lock()) {
                self->finishOpening(opened);
            } else if (opened.stream && opened.stream->HasDecoder()) {
                opened.stream->UninitDecoder();  // its file's thumbnails were let go meanwhile
            }
        });
    });
}

void FilmStripStreamObj::finishOpening(const Opened& opened) {
    _isOpening = false;
    if (!opened.stream)
        return;  // tried again at the next request
    _pSnapshotStrem = opened.stream;
    _resolustion = opened.resolution;
    _mediaLength = opened.mediaLength;
    _thumbSize = opened.thumbSize;
    _isInitStream = true;
    NotificationCenter::defaultCenter().postNotification(
        QString::fromLatin1(NRFilmstripDataChangedNotification), nullptr, QVariant(_strFile));
}

void FilmStripStreamObj::waitForOpeningWorker() {
    openingWorker().waitUntilIdle();
}

QImage FilmStripStreamObj::thumbnailAtTime(int32_t time, QSizeF* thumbSize,
                                           bool startThreadToGetThumb) {
    if (!fileExists(_strFile))
        return {};
    if (!_isInitStream) {
        OpenFileWithThumbSize(thumbSize);
        return {};  // nothing before the stream is open
    }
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
