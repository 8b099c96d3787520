/*
 * Passes thumbnail requests straight to the shared stream manager, where the first request for a
 * path creates that path's stream.
 */
#include "Modal/FilmStripThumbSource.h"

#include "Modal/FilmStripStreamMgr.h"

QImage filmStripThumbImageOfFile(const QString& path, int64_t timeMs, QSizeF* thumbSize,
                                 bool startThreadToGetThumb) {
    return FilmStripStreamMgr::sharedFilmStripStreamMgr().thumbImageOfFile(path, timeMs, thumbSize,
                                                                           startThreadToGetThumb);
}
