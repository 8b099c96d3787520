#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <cstdint>

// Where a media object's thumbnail requests go: the process-wide thumbnail streams
// (FilmStripStreamMgr::thumbImageOfFile). Until those streams are built this is a stand-in that
// answers no picture and leaves *thumbSize as it is, which callers already handle as "not
// extracted yet". Main thread.
QImage filmStripThumbImageOfFile(const QString& path, int64_t timeMs, QSizeF* thumbSize,
                                 bool startThreadToGetThumb);
