/*
 * Maps speeds to slider values with two linear pieces that meet at m = (maximum - minimum) / 2.
 * The exact bounds and speed 1.0 are tested by equality, so they map to the exact ends and to m.
 */
#include "ViewController/SpeedViewCtrl/SpeedSliderMapping.h"

#include <algorithm>

namespace {
constexpr double kSlowest = 0.1;
constexpr double kNormal = 1.0;
constexpr double kFastest = 20.0;
}  // namespace

double SpeedSliderMapping::sliderValueFromSpeed(double s, double minimum, double maximum) {
    const double m = (maximum - minimum) / 2;
    double r = m;
    if (s == kSlowest)
        r = minimum;
    else if (s > kSlowest && s < kNormal)
        r = minimum + (m - minimum) * (s - kSlowest) / (kNormal - kSlowest);
    else if (s == kNormal)
        r = m;
    else if (s > kNormal && s < kFastest)
        r = m + (maximum - m) * (s - kNormal) / (kFastest - kNormal);
    else if (s == kFastest)
        r = maximum;
    return r >= kSlowest ? std::min(r, maximum) : std::min(maximum, kSlowest);
}

double SpeedSliderMapping::speedFromSliderValue(double v, double minimum, double maximum) {
    const double m = (maximum - minimum) / 2;
    double s = kNormal;
    if (v == minimum)
        return kSlowest;
    if (v > minimum && v < m)
        s = kSlowest + (kNormal - kSlowest) * (v - minimum) / (m - minimum);
    else if (v == m)
        return kNormal;
    else if (v > m && v < maximum)
        s = kNormal + (kFastest - kNormal) * (v - m) / (maximum - m);
    else if (v == maximum)
        return kFastest;
    else
        return kNormal;
    if (s <= kSlowest)
        return kSlowest;
    return std::min(s, kFastest);
}
