#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <cstdint>

// Where a media object's thumbnail requests go: the process-wide thumbnail streams,
// FilmStripStreamMgr::sharedFilmStripStreamMgr().thumbImageOfFile with the same arguments. A null
// image means "not extracted yet"; *thumbSize receives the fitted size once the file's stream
// knows it. Main thread.
QImage filmStripThumbImageOfFile(const QString& path, int64_t timeMs, QSizeF* thumbSize,
                                 bool startThreadToGetThumb);
