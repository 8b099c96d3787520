/*
 * Implements the time ruler's widget-free geometry and drop rules. It places the playhead's head
 * and the clickable top strip in y-up coordinates and classifies a press against them. It also
 * puts the playhead's middle column on a pixel, turns a ruler x back into milliseconds, and
 * decides whether dragged files may be dropped.
 */
#include "ViewController/FilmStripViewCtrl/TimeScaleModel.h"

#include <algorithm>
#include <limits>

#include "Modal/TimelineRuler.h"

namespace TimeScaleModel {

// In y-up coordinates the top edge is y + height, so the head starts vernerHeadHeight below it.
QRectF headRect(const QRectF& vernierFrame) {
    return QRectF(vernierFrame.x(), vernierFrame.y() + vernierFrame.height() - vernerHeadHeight,
                  vernierFrame.width(), vernerHeadHeight);
}

QRectF topStrip(const QRectF& bounds) {
    return QRectF(bounds.x(), bounds.y() + bounds.height() - vernerHeadHeight, bounds.width(),
                  vernerHeadHeight);
}

bool containsInclusive(const QRectF& rect, const QPointF& point) {
    return point.x() >= rect.x() && point.x() <= rect.x() + rect.width() && point.y() >= rect.y() &&
           point.y() <= rect.y() + rect.height();
}

// The head is tested before the strip, so a press on a head lying inside the top strip holds the
// playhead.
TimeScaleMoveMoveType classifyPress(const QPointF& point, const std::optional<QRectF>& vernierFrame,
                                    const QRectF& bounds) {
    if (vernierFrame && containsInclusive(headRect(*vernierFrame), point))
        return TimeScaleMoveMoveType::MoveVernier;
    if (containsInclusive(topStrip(bounds), point))
        return TimeScaleMoveMoveType::MovePostion;
    return TimeScaleMoveMoveType::MoveNone;
}

// At pixel 40, zero offset 10 and width 9, the origin is 40 + 10 - 4 = 46, so columns 46..54 are
// centred on 50.
double vernierOriginX(int32_t pixel, double startPosOfZeroTime, double vernierWidth) {
    return double(pixel) + startPosOfZeroTime - (vernierWidth - 1) / 2;
}

// x is held inside the clip's span, and a negative end width counts as 0. The pixel is then kept
// within int32 before the ruler converts it.
int64_t timeUnderX(double x, const TimelineRuler& ruler, double startPosOfZeroTime,
                   double maxWidthOfMaxTime) {
    const double clamped =
        std::clamp(x, startPosOfZeroTime, startPosOfZeroTime + std::max(0.0, maxWidthOfMaxTime));
    const double p =
        std::clamp(clamped - startPosOfZeroTime, 0.0, double(std::numeric_limits<int32_t>::max()));
    return ruler.pixelToTime(int32_t(p));
}

// "Clip.MOV" gives "mov", "a.tar.gz" gives "gz", and a path without a dot is used whole,
// lower-cased.
QString dropExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.mid(dot + 1)).toLower();
}

// Without a delegate, any drag that carries file names is accepted. A delegate that refuses
// operation refuses every drop.
bool acceptsDrop(bool hasDelegate, bool canOperation, bool canAddMultiFiles,
                 const std::optional<QStringList>& paths, const QStringList& supportedTypes) {
    if (hasDelegate && !canOperation)
        return false;
    if (!paths)
        return false;
    if (hasDelegate && !canAddMultiFiles) {
        if (paths->size() != 1)
            return false;
        return supportedTypes.contains(dropExtension(paths->first()));
    }
    return true;
}

}  // namespace TimeScaleModel
