#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class TimelineRuler;

// The height of the playhead's head, of the ruler's clickable top strip and of the gap between
// the ruler's top and the filmstrip, in points.
inline constexpr double vernerHeadHeight = 7.0;

// The ruler's mouse mode; the order is the value.
enum class TimeScaleMoveMoveType : int32_t {
    MoveNone = 0,     // no press of the ruler's own
    MoveScale = 1,    // drag-to-zoom (only with enableScale)
    MoveVernier = 2,  // the playhead is held by its head
    MovePostion = 3,  // the top strip was pressed away from the head; moves on release
};

// The time ruler's arithmetic, free of widgets. Rectangles are y-up in ruler coordinates; the
// ruler's x of a pixel p (from the strip's time zero) is p + startPosOfZeroTime.
namespace TimeScaleModel {

// The playhead's head: the top vernerHeadHeight points of its frame.
QRectF headRect(const QRectF& vernierFrame);
// The ruler's clickable top strip.
QRectF topStrip(const QRectF& bounds);
// Point in rectangle with every edge included.
bool containsInclusive(const QRectF& rect, const QPointF& point);

// A press: on the head (tested first) holds the playhead; elsewhere in the top strip moves it at
// the release; anywhere else is not the ruler's.
TimeScaleMoveMoveType classifyPress(const QPointF& point, const std::optional<QRectF>& vernierFrame,
                                    const QRectF& bounds);

// The playhead's origin x at pixel p: its middle column (for a 9-point playhead, its fifth) on
// the pixel.
double vernierOriginX(int32_t pixel, double startPosOfZeroTime, double vernierWidth);

// The time in milliseconds under ruler x, x clamped to time zero .. the clip's end pixel.
int64_t timeUnderX(double x, const TimelineRuler& ruler, double startPosOfZeroTime,
                   double maxWidthOfMaxTime);

// The extension a dropped path is judged by: after its last ".", or the whole path without one;
// lower case.
QString dropExtension(const QString& path);

// Whether a drag of files may be dropped (copy) or not. `paths` is none when the drag carries no
// file names. A delegate that refuses several files accepts exactly one path of a supported
// extension.
bool acceptsDrop(bool hasDelegate, bool canOperation, bool canAddMultiFiles,
                 const std::optional<QStringList>& paths, const QStringList& supportedTypes);

}  // namespace TimeScaleModel
