/*
 * Computes the main window's geometry from sizes and the ruler without touching any widget.
 * Callers convert its y-up results into Qt coordinates themselves.
 */
#include "OrvaneMainWndCtrl/MainWndGeometry.h"

#include "Modal/KestCommonFunc.h"
#include "Modal/TimelineRuler.h"

namespace MainWndGeometry {

QRectF playerFrame(const QSizeF& playArea, qreal controlRowHeight) {
    const double W = playArea.width();
    const double C = controlRowHeight;
    const double H = playArea.height() - C;
    // This compares aspect ratios without dividing. Example: W 1000 and H 468 give 9000 >= 7488,
    // so the width is 832 and x is 84. W 832 and H 600 give the other branch, a height of 9 x 832
    // / 16 = 468, and y = C + 66.
    if (9.0 * W >= 16.0 * H) {
        const double w = (16.0 * H) / 9.0;
        return QRectF((W - w) * 0.5, C, w, H);
    }
    const double h = 9.0 * W * 0.0625;
    return QRectF(0, C + (H - h) * 0.5, W, h);
}

QPointF centredOrigin(const QRectF& on, const QSizeF& size) {
    return QPointF(on.x() + (on.width() - size.width()) * 0.5,
                   on.y() + (on.height() - size.height()) * 0.5);
}

QPointF clearButtonOrigin(const QRectF& importFrame) {
    return QPointF(importFrame.x() + importFrame.width() + 1, importFrame.y());
}

int32_t newMarkFrameLength(double filmstripWidth, const TimelineRuler& ruler, double frameRate) {
    // Example: width 832 gives 83 px. At zoom 304 that is 5814 ms, which is passed to
    // PTSToFrameNumber as 58140000.
    const int32_t pixels = static_cast<int32_t>(filmstripWidth) / 10;
    const int64_t milliseconds = ruler.pixelToTime(pixels);
    return KestCommonFunc::PTSToFrameNumber(milliseconds * 10000, frameRate);
}

}  // namespace MainWndGeometry
