#include "Modal/FilmStripThumbSource.h"

// Stand-in until the thumbnail streams exist: becomes a call of
// FilmStripStreamMgr::sharedFilmStripStreamMgr().thumbImageOfFile(...) with the same arguments.
QImage filmStripThumbImageOfFile(const QString&, int64_t, QSizeF*, bool) {
    return {};
}
