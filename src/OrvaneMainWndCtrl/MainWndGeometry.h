#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstdint>

class TimelineRuler;

// The main window's arithmetic, y-up like the rest of the design's geometry. Pure; any thread.
namespace MainWndGeometry {

// The player rectangle: the largest 16:9 rectangle of the space above the control row of a play
// area `playArea` big, centred in that space, in the play area's y-up coordinates. A space that is
// exactly 16:9 is filled.
QRectF playerFrame(const QSizeF& playArea, qreal controlRowHeight);

// The origin that centres a `size` window on `on` (a screen or another window), keeping its size:
// on.origin + (on.size - size) x 0.5 in each axis. The rule is the same y-up or y-down.
QPointF centredOrigin(const QRectF& on, const QSizeF& size);

// Where Clear goes after Import has been sized to its title: 1 point right of Import, same y.
QPointF clearButtonOrigin(const QRectF& importFrame);

// The length in frames of a new speed mark: one tenth of the filmstrip's width (whole points,
// truncated), turned into milliseconds by the ruler at its zoom, then into frames at `frameRate`.
int32_t newMarkFrameLength(double filmstripWidth, const TimelineRuler& ruler, double frameRate);

}  // namespace MainWndGeometry
