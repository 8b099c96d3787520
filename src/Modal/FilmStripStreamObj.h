#pragma once

// One media file's thumbnail stream: the engine's snapshot stream for the file, opened at the
// fitted thumbnail size after the first request. Made and kept by FilmStripStreamMgr.
//
// Opening reads the file (its media information, the engine stream's probe and decoder), so it
// never runs on the main thread: the first request hands it to the streams' opening worker and
// answers a null image; when the stream is open, the main thread takes it over and posts
// NRFilmstripDataChangedNotification with the path, and the filmstrip asks again.
//
// Threads: every operation runs on the main thread, except that opening runs on the opening
// worker, and the engine's ready report (snapshotThumbnailCallback) arrives on an engine thread
// and moves to the main thread.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>

#include "Kest/Runtime/IMediaInfo.h"
#include "Kest/Runtime/ISnapshotStream.h"
#include "Kest/Runtime/KestComPtr.h"

class FilmStripStreamObj : public std::enable_shared_from_this<FilmStripStreamObj> {
  public:
    // A stream for `filePath`, not opened yet, one reference.
    explicit FilmStripStreamObj(const QString& filePath);
    // Stops the engine stream's decoding when it has a decoder, then releases it.
    ~FilmStripStreamObj();
    FilmStripStreamObj(const FilmStripStreamObj&) = delete;
    FilmStripStreamObj& operator=(const FilmStripStreamObj&) = delete;

    // The engine stream, or null (not opened, or the engine made none). Borrowed.
    ISnapshotStream* snapshotStreamPointer() const { return _pSnapshotStrem.get(); }

    // The file's media information from the process's decoder manager (empty when the file
    // cannot be read), with its duration (milliseconds, truncated) and picture size (the last
    // stream with a picture wins) in `durationMs` and `resolution`. Reads the file: opening
    // worker only.
    static KestComPtr<IMediaInfo> fillMediaInfos(const QString& path, int32_t* durationMs,
                                                 QSizeF* resolution);

    // `size` (in: wanted; out: fitted to `resolution`'s aspect, inside the wanted box); left
    // unchanged unless all four values are above 0. Pure.
    static QSizeF sortSizeWithResoulution(QSizeF size, QSizeF resolution);
    void sortSizeWithResoulution(QSizeF* size) const;

    // Asks the opening worker, once, to open the engine stream for a file at the path; `size`
    // (the wanted size) is fitted to the video there and becomes the thumbnail size. Opened or
    // not, the request is over when the main thread takes the result; a file that could not be
    // opened is tried again at the next request. Held by a shared pointer (the manager's).
    void OpenFileWithThumbSize(QSizeF* size);
    // Tests: waits until the opening worker has run every opening asked for so far (their
    // results then wait on the main queue). Any thread but the worker.
    static void waitForOpeningWorker();

    // The thumbnail at `time` (milliseconds) when the engine has it, else a null image (also
    // while the stream is not open yet); with `startThreadToGetThumb` a missing thumbnail of an
    // open stream asks the engine for background extraction, and this stream counts as
    // extracting until the ready report. A file that vanished after the stream was made gives a
    // black image of the thumbnail size.
    QImage thumbnailAtTime(int32_t time, QSizeF* thumbSize, bool startThreadToGetThumb);

    bool hasDecoder();
    void UninitDecoder();

    void addFileRef() { ++_fileRefCount; }
    void releaseFileRef() { --_fileRefCount; }

    // Main thread: the engine reported new pictures. Marks the stream idle and posts
    // NRFilmstripDataChangedNotification with the file path.
    void UpdateFilmstripData();

    const QString& filePath() const { return _strFile; }
    QSizeF thumbSize() const { return _thumbSize; }
    int32_t fileRefCount() const { return _fileRefCount; }
    bool isFinishedGetThumb() const { return _isFinishedGetThumb; }

  private:
    struct Opened;
    // Main thread: takes over what the opening worker made.
    void finishOpening(const Opened& opened);

    KestComPtr<ISnapshotStream> _pSnapshotStrem;
    QString _strFile;
    QSizeF _resolustion;
    int32_t _mediaLength = 0;
    QSizeF _thumbSize;
    int32_t _fileRefCount = 1;
    bool _isInitStream = false;
    bool _isOpening = false;
    bool _isFinishedGetThumb = true;
};

// The engine's ready report for a stream (context: the FilmStripStreamObj). Engine thread.
int32_t snapshotThumbnailCallback(void* context, int32_t type, void* data);
