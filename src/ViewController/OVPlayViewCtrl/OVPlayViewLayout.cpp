/*
 * Pure arithmetic for the preview controller, with no widget state: whole frame rates, whether the
 * frame-step buttons are enabled, and where the two captions sit. Each function works only from
 * its arguments, so callers may use them in any order.
 */
#include "ViewController/OVPlayViewCtrl/OVPlayViewLayout.h"

#include <algorithm>
#include <cmath>

namespace OVPlayViewLayout {

namespace {
// Slack for the step buttons: next stays on until fewer than 0.02 frames remain; previous needs
// more than 0.04.
constexpr double kNextFrameSlack = 0.02;
constexpr double kPreviousFrameSlack = 0.04;
}  // namespace

int64_t wholeFrameRate(float rate) {
    // Example: 29.97f + 0.05f is 30.02, which truncates to 30.
    const float sum = rate + 0.05f;
    // Converting a NaN or infinite float to an integer is undefined behaviour, so such a rate
    // gives 0.
    if (!std::isfinite(sum))
        return 0;
    return int64_t(std::trunc(sum));
}

bool nextFrameEnabled(double length, double progress) {
    return length - progress >= kNextFrameSlack;
}

bool previousFrameEnabled(double progress) {
    return progress > kPreviousFrameSlack;
}

CaptionOrigins captionOrigins(const QSizeF& renderSize, const QSizeF& viewSize,
                              double captionFieldWidth) {
    QSizeF size = renderSize;
    if (size.width() <= 0 || size.height() <= 0)
        size = viewSize;
    double pictureWidth = viewSize.width();
    double h = 0;
    if (size.width() > 0 && size.height() > 0) {
        const double aspect = size.width() / size.height();
        if (viewSize.height() > 0)
            pictureWidth = std::min(pictureWidth, viewSize.height() * aspect);
        // Example: render 1920x1080 in a view of 800x600 gives an aspect of 1.78, a picture width
        // of 800 and h = min(1920, 400) / 1.78 = 225.
        h = std::min(size.width(), pictureWidth / 2) / aspect;
    }
    const double left = (viewSize.width() - pictureWidth) / 2;
    const double half = pictureWidth / 2;
    // Continuing the example: y = (600 - 225) / 2 + 225 + 1 = 413.5.
    const double y = (viewSize.height() - h) / 2 + h + 1;
    const double x = left + (half - captionFieldWidth) / 2;
    return {QPointF(x, y), QPointF(half + x, y)};
}

}  // namespace OVPlayViewLayout
