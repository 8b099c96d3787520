#pragma once

// One media file's thumbnail stream: the engine's snapshot stream for the file, opened on the
// first request at the fitted thumbnail size. Made and kept by FilmStripStreamMgr.
//
// Threads: every operation runs on the main thread, except that the engine's ready report
// (snapshotThumbnailCallback) arrives on an engine thread and moves to the main thread.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <cstdint>

#include "Kest/Runtime/IMediaInfo.h"
#include "Kest/Runtime/ISnapshotStream.h"
#include "Kest/Runtime/KestComPtr.h"

class FilmStripStreamObj {
  public:
    // A stream for `filePath`, not opened yet, one reference.
    explicit FilmStripStreamObj(const QString& filePath);
    // Stops the engine stream's decoding when it has a decoder, then releases it.
    ~FilmStripStreamObj();
    FilmStripStreamObj(const FilmStripStreamObj&) = delete;
    FilmStripStreamObj& operator=(const FilmStripStreamObj&) = delete;

    // The engine stream, or null (not opened, or the engine made none). Borrowed.
    ISnapshotStream* snapshotStreamPointer() const { return _pSnapshotStrem.get(); }

    // Reads the file's duration (milliseconds, truncated) and picture size (the last stream
    // with a picture wins) from the process's decoder manager. Answers the media information
    // (empty when the file cannot be read) for the caller to hand to the engine stream.
    KestComPtr<IMediaInfo> fillMediaInfos();

    // `size` (in: wanted; out: fitted to `resolution`'s aspect, inside the wanted box); left
    // unchanged unless all four values are above 0. Pure.
    static QSizeF sortSizeWithResoulution(QSizeF size, QSizeF resolution);
    void sortSizeWithResoulution(QSizeF* size) const;

    // Opens the engine stream once, under the process-wide stream lock, when a file exists at
    // the path; `size` (in: wanted, out: fitted) becomes the thumbnail size.
    void OpenFileWithThumbSize(QSizeF* size);

    // The thumbnail at `time` (milliseconds) when the engine has it, else a null image; with
    // `startThreadToGetThumb` a missing thumbnail asks the engine for background extraction,
    // and this stream counts as extracting until the ready report. A file that vanished after
    // the stream was made gives a black image of the thumbnail size.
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
    KestComPtr<ISnapshotStream> _pSnapshotStrem;
    QString _strFile;
    QSizeF _resolustion;
    int32_t _mediaLength = 0;
    QSizeF _thumbSize;
    int32_t _fileRefCount = 1;
    bool _isInitStream = false;
    bool _isFinishedGetThumb = true;
};

// The engine's ready report for a stream (context: the FilmStripStreamObj). Engine thread.
int32_t snapshotThumbnailCallback(void* context, int32_t type, void* data);
