#include "Modal/FilmStripStreamMgr.h"

#include <algorithm>

FilmStripStreamMgr& FilmStripStreamMgr::sharedFilmStripStreamMgr() {
    static FilmStripStreamMgr manager;
    return manager;
}

FilmStripStreamMgr::~FilmStripStreamMgr() {
    removeAllObjects();
}

std::shared_ptr<FilmStripStreamObj> FilmStripStreamMgr::findLocked(const QString& file) const {
    for (const auto& stream : _arrSnapshotStream) {
        if (stream->filePath() == file)
            return stream;
    }
    return nullptr;
}

void FilmStripStreamMgr::addFilmStripTaskWithFile(const QString& file) {
    std::lock_guard lock(mutex_);
    if (auto stream = findLocked(file)) {
        stream->addFileRef();
        return;
    }
    _arrSnapshotStream.push_back(std::make_shared<FilmStripStreamObj>(file));
}

QImage FilmStripStreamMgr::thumbImageOfFile(const QString& file, int64_t atTime,
                                            QSizeF* withThumbSize, bool startThreadToGetThumb) {
    std::shared_ptr<FilmStripStreamObj> stream;
    {
        std::lock_guard lock(mutex_);
        stream = findLocked(file);
        // One background extraction at a time across all files.
        if (startThreadToGetThumb) {
            for (const auto& other : _arrSnapshotStream) {
                if (!other->isFinishedGetThumb())
                    startThreadToGetThumb = false;
            }
        }
    }
    if (!stream) {
        addFilmStripTaskWithFile(file);
        std::lock_guard lock(mutex_);
        stream = _arrSnapshotStream.back();
    }
    QSizeF size = withThumbSize ? *withThumbSize : QSizeF();
    QImage image = stream->thumbnailAtTime(int32_t(atTime), &size, startThreadToGetThumb);
    const QSizeF fitted = stream->thumbSize();
    if (withThumbSize && fitted.width() > 0 && fitted.height() > 0)
        *withThumbSize = fitted;
    return image;
}

void FilmStripStreamMgr::releaseFilmStripTaskWithFile(const QString& file) {
    std::shared_ptr<FilmStripStreamObj> stream;
    {
        std::lock_guard lock(mutex_);
        stream = findLocked(file);
    }
    if (!stream)
        return;
    stream->releaseFileRef();
    if (stream->fileRefCount() > 0)
        return;
    {
        std::lock_guard lock(mutex_);
        _arrSnapshotStream.erase(
            std::remove(_arrSnapshotStream.begin(), _arrSnapshotStream.end(), stream),
            _arrSnapshotStream.end());
    }
    // Out of the list first, so a ready report in flight finds nothing to post; the engine then
    // joins its thread, and the last holder is never the engine thread.
    stream->UninitDecoder();
}

void FilmStripStreamMgr::removeAllObjects() {
    std::vector<std::shared_ptr<FilmStripStreamObj>> streams;
    {
        std::lock_guard lock(mutex_);
        streams.swap(_arrSnapshotStream);
    }
    // As in releaseFilmStripTaskWithFile: out of the list, then stopped without the lock held
    // (a ready report in flight needs it to finish). Also safe while the process exits: no
    // report reaches the main queue once the list is empty.
    for (const auto& stream : streams)
        stream->UninitDecoder();
}

bool FilmStripStreamMgr::containedFilmStreamObj(const FilmStripStreamObj* obj) const {
    return obj && retainedFilmStreamObj(obj) != nullptr;
}

std::shared_ptr<FilmStripStreamObj> FilmStripStreamMgr::retainedFilmStreamObj(
    const void* context) const {
    std::lock_guard lock(mutex_);
    if (!context || _arrSnapshotStream.empty())
        return nullptr;
    for (const auto& stream : _arrSnapshotStream) {
        if (static_cast<const void*>(stream.get()) == context)
            return stream;
    }
    return nullptr;
}
