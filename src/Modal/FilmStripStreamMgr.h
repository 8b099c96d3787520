#pragma once

// The process's thumbnail streams, one per media file path, counted by references.
//
// The clip's thumbnail request (NRMediaObject) is the only caller:
//
//   QSizeF size(95, 53);  // in: wanted; out: fitted to the video (unchanged for a missing file)
//   QImage image = FilmStripStreamMgr::sharedFilmStripStreamMgr().thumbImageOfFile(
//       filePath, timeMs, &size, startThreadToGetThumb);
//
// A null image means "not extracted yet"; with the flag set, one background extraction is asked
// for, unless one is outstanding for any file. When it is ready,
// NRFilmstripDataChangedNotification is posted on the main thread (object: the file path) and
// the caller asks again. The first request of a file only starts its stream's opening, off the
// main thread (FilmStripStreamObj); the same notification says when the stream is open.
//
// Threads: main thread, except containedFilmStreamObj / retainedFilmStreamObj (any thread; the
// engine's ready report asks them). The list changes only on the main thread, under a lock that
// those two also take.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Modal/FilmStripStreamObj.h"

inline constexpr char NRFilmstripDataChangedNotification[] = "NRFilmstripDataChangedNotification";

class FilmStripStreamMgr {
  public:
    // The one manager of the process, made on first use (thread-safe).
    static FilmStripStreamMgr& sharedFilmStripStreamMgr();

    FilmStripStreamMgr() = default;
    ~FilmStripStreamMgr();
    FilmStripStreamMgr(const FilmStripStreamMgr&) = delete;
    FilmStripStreamMgr& operator=(const FilmStripStreamMgr&) = delete;

    // Adds a reference to the path's stream, making it (one reference) when there is none.
    void addFilmStripTaskWithFile(const QString& file);

    // The thumbnail of `file` at `atTime` milliseconds, or a null image. `withThumbSize` (may
    // be null): in, the wanted size; out, the size fitted to the video once the file's stream
    // knows it (left unchanged otherwise, e.g. for a path with no file).
    QImage thumbImageOfFile(const QString& file, int64_t atTime, QSizeF* withThumbSize,
                            bool startThreadToGetThumb);

    // Takes a reference from the path's stream; at 0 its decoding stops and it leaves the list.
    void releaseFilmStripTaskWithFile(const QString& file);

    // Stops every stream's decoding and empties the list.
    void removeAllObjects();

    // Whether this very object is in the list (false for null or an empty list). Any thread.
    bool containedFilmStreamObj(const FilmStripStreamObj* obj) const;
    // The list's own holder of the object at `context`, or null when it is not in the list.
    // Any thread.
    std::shared_ptr<FilmStripStreamObj> retainedFilmStreamObj(const void* context) const;

  private:
    std::shared_ptr<FilmStripStreamObj> findLocked(const QString& file) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<FilmStripStreamObj>> _arrSnapshotStream;  // in the order made
};
