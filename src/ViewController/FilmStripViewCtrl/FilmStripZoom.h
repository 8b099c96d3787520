#pragma once

#include <cstdint>
#include <optional>

// The filmstrip controller's zoom arithmetic, free of widgets. The zoom runs from 0 (finest) to
// 780 (coarsest); the zoom slider shows 780 minus the zoom, kept as an exact double.
namespace FilmStripZoom {

inline constexpr double kMaxZoom = 780;

// A clip length in seconds as whole milliseconds (cut toward zero).
int64_t clipMilliseconds(double seconds);

// The zoom at which `clipMs` fill `available` pixels, within 0 .. 780. When no band fits: a
// clip too short for the width even at the finest zoom gets 0, one too long even at the
// coarsest gets 780, and no width at all (0 or less) keeps `currentZoom`.
double fitZoom(int64_t clipMs, int32_t available, double currentZoom);

// The slider's place between its minimum and maximum (0 when they meet), and the value that
// keeps that place after the minimum moved.
double sliderFraction(double value, double minimum, double maximum);
double valueAtFraction(double fraction, double minimum, double maximum);

// Where to scroll so that a playhead at ruler x is seen: none when it is already inside the
// visible span; otherwise the x that puts it in the middle, kept within 0 .. ruler width minus
// the visible width.
std::optional<double> scrollTarget(double vernierX, double visibleX, double visibleWidth,
                                   double rulerWidth);

}  // namespace FilmStripZoom
