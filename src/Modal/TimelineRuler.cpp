/*
 * Builds the ruler's arithmetic from a table of zoom bands. bandFor picks the first band whose
 * upper zoom holds the current zoom. timeUnit and rulerUnit read that band, and both conversions
 * divide by one of them, so every method gives 0 once the zoom passes the last band.
 * findZoomWithTime works the other way: it searches the bands in order for a pixel unit in range.
 */
#include "Modal/TimelineRuler.h"

#include <cmath>

namespace {

struct Band {
    double upperZoom;     // the band holds zoom <= upperZoom (and above the previous band's)
    int64_t timeUnit;     // ms per ruler unit
    double base;          // pixel unit = base - zoom
    double maxPixelUnit;  // pixel unit just above the previous band's limit
};

// Neighbouring bands meet at the same scale. At zoom 120 the first band gives 30 px per 200 ms,
// and just above it the second gives about 150 px per 1000 ms; both are 0.15 px/ms.
constexpr Band kBands[] = {
    {120, 200, 150, 150},   {240, 1000, 270, 150},   {360, 5000, 390, 150},
    {510, 30000, 540, 180}, {630, 150000, 660, 150}, {780, 900000, 810, 180},
};
constexpr double kMinPixelUnit = 30;

// The bands are checked in ascending order, so a negative zoom falls in the first band, with pixel
// units above 150.
const Band* bandFor(double zoom) {
    for (const Band& b : kBands) {
        if (zoom <= b.upperZoom)
            return &b;
    }
    return nullptr;
}

}  // namespace

TimelineRuler& TimelineRuler::timelineRuler() {
    static TimelineRuler ruler;
    return ruler;
}

int64_t TimelineRuler::timeUnit() const {
    const Band* b = bandFor(zoom_);
    return b ? b->timeUnit : 0;
}

double TimelineRuler::rulerUnit() const {
    const Band* b = bandFor(zoom_);
    return b ? b->base - zoom_ : 0;
}

int64_t TimelineRuler::pixelToTime(int32_t pixels) const {
    const double unit = rulerUnit();
    if (unit == 0)
        return 0;
    // The product is taken in 64-bit integers before dividing. At zoom 304 (5000 ms, pixel unit
    // 390 - 304 = 86), 100 px gives 500000 / 86 = 5813.95, which rounds to 5814 ms.
    const double ms = static_cast<double>(timeUnit() * static_cast<int64_t>(pixels)) / unit;
    return static_cast<int64_t>(std::round(ms));  // halves away from zero
}

int32_t TimelineRuler::timeToPixel(int64_t milliseconds) const {
    const int64_t unit = timeUnit();
    if (unit == 0)
        return 0;
    const double px = rulerUnit() * static_cast<double>(milliseconds) / static_cast<double>(unit);
    return static_cast<int32_t>(std::nearbyint(px));  // current mode: halves to even
}

// The first band whose needed pixel unit lies in [30, maxPixelUnit] wins. For 10000 ms on 500 px,
// the first band needs 10 px per 200 ms, which is too small. The second needs 50 px per 1000 ms,
// so the zoom is 270 - 50 = 220. Negative pixels never fit.
double TimelineRuler::findZoomWithTime(int64_t milliseconds, int32_t pixels) {
    if (milliseconds < 1)
        return -1;
    for (const Band& b : kBands) {
        const double p = static_cast<double>(pixels) /
                         (static_cast<double>(milliseconds) / static_cast<double>(b.timeUnit));
        if (p >= kMinPixelUnit && p <= b.maxPixelUnit)
            return b.base - p;
    }
    return -1;
}
