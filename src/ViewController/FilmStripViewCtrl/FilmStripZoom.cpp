/*
 * Implements the filmstrip's zoom arithmetic as pure functions. It turns clip seconds into
 * milliseconds, picks the ruler zoom that fits a clip into a width, maps the zoom slider between
 * place and value, and chooses the scroll x that brings the playhead into view.
 */
#include "ViewController/FilmStripViewCtrl/FilmStripZoom.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Modal/TimelineRuler.h"

namespace FilmStripZoom {

namespace {

// The finest band draws 150 pixels for 200 ms: no fit can be finer than this.
constexpr double kFinestPixelsPerMs = 150.0 / 200.0;

}  // namespace

// Infinite or NaN products give 0, and the rest are clamped to ±9e18 so that the int64 cast holds;
// 2.5 s gives 2500.
int64_t clipMilliseconds(double seconds) {
    const double ms = seconds * 1000;
    if (!std::isfinite(ms))
        return 0;
    return int64_t(std::clamp(ms, -9.0e18, 9.0e18));
}

// A negative ruler answer means no band fits. Then 1000 px for 500 ms (2.0 px/ms, above 0.75)
// gives zoom 0, and 100 px for an hour gives 780.
double fitZoom(int64_t clipMs, int32_t available, double currentZoom) {
    if (available <= 0 || clipMs < 1)
        return currentZoom;
    const double fitted = TimelineRuler::findZoomWithTime(clipMs, available);
    if (fitted >= 0)
        return std::clamp(fitted, 0.0, kMaxZoom);
    return double(available) / double(clipMs) > kFinestPixelsPerMs ? 0.0 : kMaxZoom;
}

double sliderFraction(double value, double minimum, double maximum) {
    return maximum > minimum ? (value - minimum) / (maximum - minimum) : 0.0;
}

double valueAtFraction(double fraction, double minimum, double maximum) {
    return minimum + fraction * (maximum - minimum);
}

// With the playhead at 900, visible 0..400 and a ruler of 1000, the target is min(600, 900 - 200)
// = 600.
std::optional<double> scrollTarget(double vernierX, double visibleX, double visibleWidth,
                                   double rulerWidth) {
    if (vernierX >= visibleX && vernierX <= visibleX + visibleWidth)
        return std::nullopt;
    return std::max(0.0, std::min(rulerWidth - visibleWidth, vernierX - visibleWidth / 2));
}

}  // namespace FilmStripZoom
