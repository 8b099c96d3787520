#pragma once

#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <optional>

// The preview controller's arithmetic, free of widgets.
namespace OVPlayViewLayout {

// The whole-number frame rate of a clip rate: rate + 0.05 in single precision, cut toward zero
// (29.97 gives 30, 23.976 gives 24, 59.94 gives 59).
int64_t wholeFrameRate(float rate);

// Step buttons for a player at `progress` in a clip `length` frames long: next while at least
// 0.02 frames remain, previous from frame 1 on (more than 0.04).
bool nextFrameEnabled(double length, double progress);
bool previousFrameEnabled(double progress);

// Where the two captions go (y-up, in the background view): each centred over one half of the
// picture, which has the proportions of `renderSize` and fills a view `viewSize` large keeping
// them, centred between bars (so the halves are the view's own for a picture of the view's
// proportions); one point above the top of a half-width picture of those proportions. A render
// size with a side of 0 or less falls back to the view's own size; a view with no height gives
// the middle.
struct CaptionOrigins {
    QPointF before;
    QPointF after;
};
CaptionOrigins captionOrigins(const QSizeF& renderSize, const QSizeF& viewSize,
                              double captionFieldWidth);

}  // namespace OVPlayViewLayout
